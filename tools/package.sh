#!/usr/bin/env bash
# Makes the packages of the release:
#   deb: build/release/packages/vop_<version>_<arch>.deb, the POSIX build
#   zip: build/windows/packages/vop-<version>-windows-x86_64.zip, the Windows build
# Both by default, or those named: tools/package.sh [deb] [zip]
# The .deb needs dpkg-shlibdeps (Debian: dpkg-dev) and gzip; the .zip needs
# the mingw-w64 cross compiler and groff, which renders the manual as text.
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb zip)
for kind in "${kinds[@]}"; do
  case $kind in
    deb | zip) ;;
    *)
      echo "usage: tools/package.sh [deb] [zip]"
      exit 2
      ;;
  esac
done
for kind in "${kinds[@]}"; do
  echo "-- $kind package"
  cmake --workflow --preset "package-$kind"
done
