#!/usr/bin/env bash
# Cross-builds Vop for 64-bit ARM Linux (the arm64 preset, Debian's
# g++-aarch64-linux-gnu) and runs its tests under qemu-user: the unit tests,
# the end-to-end suite, the fuzz targets replaying their corpus and variants
# of it, and the torture sweep over vop_seam; every program the tests start
# runs through the emulator too. Without the cross compiler, the emulator or
# GoogleTest's sources it says so and succeeds, so that machines without
# them can still run the native suites.
#
# VOP_ARM64_JOBS sets how many tests run at once (default: every core), for
# when the native suites run beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

skip() {
  echo "ARM64 tests skipped: $1"
  exit 0
}
have() { command -v "$1" >/dev/null 2>&1; }

have aarch64-linux-gnu-g++ || skip "the cross compiler (aarch64-linux-gnu-g++) is not installed"
have qemu-aarch64 || skip "the emulator (qemu-aarch64, Debian's qemu-user) is not installed"
[ -f /usr/aarch64-linux-gnu/lib/libc.so.6 ] || skip "the ARM64 C library (libc6-arm64-cross) is not installed"
[ -f /usr/src/googletest/CMakeLists.txt ] || skip "GoogleTest's sources (/usr/src/googletest, libgtest-dev) are missing"

jobs=${VOP_ARM64_JOBS:-$(nproc 2>/dev/null || echo 2)}

echo "-- cross build (arm64 preset)"
cmake --preset arm64 -DVOP_WERROR=ON >/dev/null
cmake --build --preset arm64 -j "$jobs"

# The emulator starts a program in some 50 ms where a native start takes 1;
# on a small machine the torture sweep fails every other call and tries
# fewer pairs, as it does under Wine, unless asked otherwise.
if [ "$(nproc 2>/dev/null || echo 2)" -lt 4 ]; then
  export VOP_TORTURE_STRIDE=${VOP_TORTURE_STRIDE:-2}
  export VOP_TORTURE_PAIRS=${VOP_TORTURE_PAIRS:-20}
fi

echo "-- the tests under qemu-aarch64"
ctest --preset arm64 -j "$jobs" --timeout 600
