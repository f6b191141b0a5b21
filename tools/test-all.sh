#!/usr/bin/env bash
# The test command, which CI runs too. Installs what the tests need when it
# is missing (tools/setup.sh test), checks the house format, builds Vop
# every way it ships and runs every test suite:
#   gcc debug, gcc release, clang debug, gcc with AddressSanitizer + UndefinedBehaviorSanitizer,
#   gcc debug on plain POSIX calls only (no Linux-only calls),
#   the benchmarks (built, not run) when Google Benchmark is on the machine,
#   the output check of the benchmark script against the peer tools installed,
#   the fuzz targets for 30 s each (clang, libFuzzer),
#   the Windows build (mingw-w64) under Wine when those are on the machine,
#   the ARM64 build (g++-aarch64-linux-gnu) under qemu-user when those are;
#   then the manual page, cmake --install, the shell completions and the
#   .deb and .zip packages.
# Warnings are errors here, so a warning under either compiler fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
export CTEST_PARALLEL_LEVEL=$jobs
export CTEST_OUTPUT_ON_FAILURE=1

echo "== what the tests need"
bash tools/setup.sh test

run_preset() {
  local preset=$1
  shift
  echo "== $preset build and tests"
  cmake --preset "$preset" -DVOP_WERROR=ON "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

echo "== format check"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "the format check needs clang-format"
  exit 1
fi
git -c safe.directory="$PWD" ls-files -z '*.cpp' '*.h' '*.inc' | xargs -0 clang-format --dry-run -Werror
echo "all C++ files are formatted"

# The ARM64 build and its suites under the emulator take cores of their own
# beside the native stages where the machine has enough; on a small one they
# run after the native suites. Either way they finish before the packages,
# which take the ARM64 build's folder as well.
arm64_pid=
if [ "$jobs" -ge 4 ]; then
  arm64_log=$(mktemp)
  echo "== ARM64 build and tests under qemu-user, beside the native stages (log in $arm64_log)"
  set -m
  VOP_ARM64_JOBS=$((jobs / 2)) bash tools/arm64-tests.sh >"$arm64_log" 2>&1 </dev/null &
  arm64_pid=$!
  set +m
  trap '[ -z "$arm64_pid" ] || kill -- "-$arm64_pid" 2>/dev/null || true' EXIT
fi

run_preset debug
run_preset release
run_preset clang
run_preset sanitize
# The POSIX backend on plain POSIX calls alone, as it builds where the Linux
# ones are missing: unit tests, the end-to-end suite and the torture sweep.
run_preset portable

echo "== benchmarks build"
if echo '#include <benchmark/benchmark.h>' | c++ -fsyntax-only -x c++ - >/dev/null 2>&1; then
  cmake --preset bench -DVOP_WERROR=ON >/dev/null
  cmake --build --preset bench -j "$jobs"
else
  echo "benchmarks build skipped: Google Benchmark (benchmark/benchmark.h) is not installed"
fi

echo "== the peer tools on the benchmark corpora write the release build's bytes"
# Only the output check of bench/compare, on 1 MiB corpora, with the peers
# that are installed; nothing is timed.
compare_dir=$(mktemp -d)
python3 bench/compare --check --size 1 --timeout 30 --cpus none --dir "$compare_dir" build/release/vop
rm -rf "$compare_dir"

# Each fuzz target for a bounded time from its seed corpus; any crash, leak,
# sanitizer report or divergence from its reference fails the run.
bash tools/fuzz.sh 30

echo "== Windows build and tests under Wine"
if [ -f tools/win32-tests.sh ]; then
  bash tools/win32-tests.sh
else
  echo "Windows tests skipped: tools/win32-tests.sh is missing"
fi
echo "== ARM64 build and tests under qemu-user"
if [ -n "$arm64_pid" ]; then
  arm64_status=0
  wait "$arm64_pid" || arm64_status=$?
  arm64_pid=
  cat "$arm64_log"
  rm -f "$arm64_log"
  [ "$arm64_status" -eq 0 ] || {
    echo "the ARM64 tests failed"
    exit 1
  }
else
  bash tools/arm64-tests.sh
fi
echo "== manual page, install and packages"
bash tools/package-tests.sh
echo "== all test suites passed"
