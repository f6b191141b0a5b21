#!/usr/bin/env bash
# Builds Vop every way it ships and runs every test suite:
#   gcc debug, gcc release, clang debug, gcc with AddressSanitizer + UndefinedBehaviorSanitizer,
#   and the Windows build (mingw-w64) under Wine when those are on the machine;
#   then the manual page, cmake --install and the .deb and .zip packages.
# Warnings are errors here, so a warning under either compiler fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
export CTEST_PARALLEL_LEVEL=$jobs
export CTEST_OUTPUT_ON_FAILURE=1

run_preset() {
  local preset=$1
  shift
  echo "== $preset build and tests"
  cmake --preset "$preset" -DVOP_WERROR=ON "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

run_preset debug
run_preset release
run_preset clang
run_preset sanitize

echo "== Windows build and tests under Wine"
if [ -f tools/win32-tests.sh ]; then
  bash tools/win32-tests.sh
else
  echo "Windows tests skipped: tools/win32-tests.sh is missing"
fi
echo "== manual page, install and packages"
bash tools/package-tests.sh
echo "== all test suites passed"
