#!/usr/bin/env bash
# Cross-builds vop.exe with mingw-w64 (the windows preset) and runs the whole
# end-to-end suite against it under Wine (the tests labelled wine): every
# case that is not for POSIX alone, plus the Windows-only cases, and the
# torture sweep over vop_seam.exe, the build with the fault seam. Without
# the cross compiler or Wine it says so and succeeds, so that machines
# without them can still run the native suites.
set -euo pipefail
cd "$(dirname "$0")/.."

skip() {
  echo "Windows tests skipped: $1"
  exit 0
}
have() { command -v "$1" >/dev/null 2>&1; }

have x86_64-w64-mingw32-g++ || skip "the mingw-w64 cross compiler (x86_64-w64-mingw32-g++) is not installed"
have x86_64-w64-mingw32-windres || skip "the mingw-w64 resource compiler (x86_64-w64-mingw32-windres) is not installed"
have wine || skip "wine is not installed"
have wineboot || skip "wineboot is not installed"
have wineserver || skip "wineserver is not installed"

jobs=$(nproc 2>/dev/null || echo 2)
root=$PWD

echo "-- cross build (windows preset, with the fault-seam build beside)"
cmake --preset windows -DVOP_WERROR=ON -DVOP_FAULT_SEAM=ON >/dev/null
cmake --build --preset windows -j "$jobs"
exe=$root/build/windows/vop.exe
seam_exe=$root/build/windows/vop_seam.exe

# The suite itself is a native program that starts vop.exe through wine.
native=$root/build/windows-e2e
echo "-- native end-to-end suite"
cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOP_WERROR=ON \
  -DVOP_WINDOWS_EXE="$exe" -DVOP_WINDOWS_SEAM_EXE="$seam_exe" >/dev/null
cmake --build "$native" -j "$jobs" --target test_e2e test_reliability

# The prefix is made once, before the suite: its first start prints to
# standard error and starts background processes that would hold the
# suite's pipes open.
export WINEPREFIX=$native/wineprefix
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all
echo "-- Wine prefix $WINEPREFIX"
# One server for the whole suite instead of one per case. A server still
# running for this prefix (from an earlier run) is stopped first, since it
# would not stay.
if ! wineserver -p 2>/dev/null; then
  wineserver -k >/dev/null 2>&1 || true
  timeout 60 wineserver -w || true
  wineserver -p
fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
if ! timeout 300 wineboot -i >"$native/wineboot.log" 2>&1; then
  cat "$native/wineboot.log"
  echo "Windows tests failed: wineboot could not set up the Wine prefix"
  exit 1
fi

# The torture sweep starts vop_seam.exe some 1500 times; Wine starts a
# process in about a tenth of a second on a fast machine. On a small one
# every other call is failed and fewer pairs are tried, unless asked
# otherwise.
if [ "$jobs" -lt 4 ]; then
  export VOP_TORTURE_STRIDE=${VOP_TORTURE_STRIDE:-2}
  export VOP_TORTURE_PAIRS=${VOP_TORTURE_PAIRS:-20}
fi

ctest --test-dir "$native" -L '^wine$' -j "$jobs" --output-on-failure --timeout 600
