#!/usr/bin/env bash
# Makes the packages of the release:
#   deb: build/release/packages/vop_<version>_<arch>.deb, the POSIX build
#   deb-arm64: build/arm64/packages/vop_<version>_arm64.deb, the ARM64 cross build
#   zip: build/windows/packages/vop-<version>-windows-x86_64.zip, the Windows build
# deb and zip by default, or those named: tools/package.sh [deb] [deb-arm64] [zip]
# The .deb needs dpkg-shlibdeps (Debian: dpkg-dev), file and gzip; the .zip
# needs the mingw-w64 cross compiler and groff, which renders the manual as
# text; the ARM64 .deb needs g++-aarch64-linux-gnu. tools/setup.sh installs
# those that are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb zip)
for kind in "${kinds[@]}"; do
  case $kind in
    deb | deb-arm64 | zip) ;;
    *)
      echo "usage: tools/package.sh [deb] [deb-arm64] [zip]"
      exit 2
      ;;
  esac
done
tasks=()
for kind in "${kinds[@]}"; do
  case $kind in
    deb-arm64) tasks+=(deb arm64) ;;
    *) tasks+=("$kind") ;;
  esac
done
bash tools/setup.sh "${tasks[@]}"
for kind in "${kinds[@]}"; do
  echo "-- $kind package"
  cmake --workflow --preset "package-$kind"
done
