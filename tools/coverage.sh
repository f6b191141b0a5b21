#!/usr/bin/env bash
# Builds the coverage preset (gcc --coverage), runs every test suite on it
# and prints the line and branch figures of platform/, job/ and replace/,
# with the lines no test reaches in the outfile, append and read paths.
#   bash tools/coverage.sh            build, test, report
#   bash tools/coverage.sh --report   report on the counters already there
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/coverage
if [ "${1:-}" != "--report" ]; then
  bash tools/setup.sh coverage
  cmake --preset coverage >/dev/null
  cmake --build --preset coverage -j "$(nproc 2>/dev/null || echo 2)"
  find "$build" -name '*.gcda' -delete
  # Some cases run the programs as an unprivileged user, who may not reach
  # the build folder (a checkout under /root): every run writes its counters
  # under a folder in /tmp instead, where they are made first, writable by
  # everyone, so those runs count too, and they are copied back at the end.
  counters=$(mktemp -d)
  trap 'rm -rf "$counters"' EXIT
  chmod 755 "$counters"
  export GCOV_PREFIX=$counters
  umask 000
  "$build/vop" -v >/dev/null
  "$build/vop_seam" -v >/dev/null
  "$build/tests/platform_probe" line x >/dev/null
  "$build/tests/engine_probe" >/dev/null 2>&1 || true
  # The cases that run under a file size limit are left out: that limit
  # also cuts the counter files short, which spoils them for every later run.
  ctest --preset coverage -j "$(nproc 2>/dev/null || echo 2)" -E 'WriteFailure' >"$build/ctest.log" || {
    tail -30 "$build/ctest.log"
    echo "coverage: some tests failed"
    exit 1
  }
  cp -R "$counters$PWD/$build/." "$build/"
fi
python3 tools/coverage_summary.py "$build" platform job replace
