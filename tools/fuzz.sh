#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz) and runs each for a bounded time
# from its seed corpus, failing on any crash, leak, sanitizer report,
# divergence from its reference, timeout or runaway memory.
#
#   bash tools/fuzz.sh [seconds] [processes] [target[=processes]...]
#
# seconds: how long each target runs (default 30); processes: how many
# processes fuzz each target side by side, sharing its corpus (default 1);
# targets: a subset (default all), each with its own number of processes
# when one is given (search_fuzz=6). At most as many processes run at once as
# the machine has cores. New inputs are kept in build/fuzz/corpus/<target>,
# so a later run goes on from there; crash inputs land in
# build/fuzz/artifacts/. The last lines give the executions each target ran.
# VOP_FUZZ_BUILD names another build folder than build/fuzz, so that a long
# run can go on while the test command runs its short one.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
processes=${2:-1}
shift $(($# < 2 ? $# : 2))
all_targets=(split_fuzz parse_number_fuzz byte_list_fuzz paths_fuzz search_fuzz pass_fuzz)
[ $# -gt 0 ] || set -- "${all_targets[@]}"
targets=()
declare -A processes_of
for entry in "$@"; do
  target=${entry%%=*}
  targets+=("$target")
  processes_of[$target]=$([ "$entry" = "$target" ] && echo "$processes" || echo "${entry#*=}")
done

bash tools/setup.sh fuzz
cores=$(nproc 2>/dev/null || echo 2)
echo "== fuzz targets: $* ($seconds s each, $processes process(es) per target unless given)"
build=${VOP_FUZZ_BUILD:-build/fuzz}
cmake --preset fuzz -B "$build" -DVOP_WERROR=ON >/dev/null
cmake --build "$build" -j "$cores"

logs=$build/logs
rm -rf "$logs"
mkdir -p "$logs" "$build/artifacts"
export UBSAN_OPTIONS=print_stacktrace=1

run_one() {
  local target=$1 index=$2
  local work=$build/corpus/$target
  mkdir -p "$work"
  # The seed corpus comes second: libFuzzer writes new inputs to the first
  # folder only, so the repository stays as it is.
  local status=0
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$work" "tests/fuzz/corpus/$target" \
    >"$logs/$target.$index.log" 2>&1 </dev/null || status=$?
  echo "$status" >"$logs/$target.$index.status"
}

for target in "${targets[@]}"; do
  for ((i = 0; i < processes_of[$target]; i++)); do
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
    run_one "$target" "$i" &
  done
done
wait

failed=0
for target in "${targets[@]}"; do
  for ((i = 0; i < processes_of[$target]; i++)); do
    if [ "$(cat "$logs/$target.$i.status" 2>/dev/null)" != 0 ]; then
      failed=1
      echo "== $target (process $i) FAILED; the end of its log ($logs/$target.$i.log):"
      tail -n 40 "$logs/$target.$i.log"
    fi
  done
done

echo "== executions per target in $seconds s"
for target in "${targets[@]}"; do
  total=$(cat "$logs/$target".*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  printf '%-20s %14s executions (%s process(es))\n' "$target" "$total" "${processes_of[$target]}"
done
if [ "$failed" -ne 0 ]; then
  echo "== fuzzing found a fault (inputs in $build/artifacts/)"
  exit 1
fi
echo "== fuzz targets passed"
