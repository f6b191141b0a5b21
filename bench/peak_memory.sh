#!/usr/bin/env bash
# Peak resident memory of whole runs of vop on generated text, next to what
# the run has to hold: the data, the output and 4 bytes per occurrence.
#   bash bench/peak_memory.sh <build dir with -DVOP_BUILD_BENCHMARKS=ON> [MiB]
set -euo pipefail
build=${1:?build directory}
bash "$(dirname "$0")/../tools/setup.sh" time
mib=${2:-256}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_text" "$work/in.txt" "$mib" >/dev/null
data=$(stat -c %s "$work/in.txt")

printf '%-28s %11s %8s %8s %8s %8s %9s %7s\n' case occurrences data_MiB out_MiB list_MiB peak_MiB extra_MiB wall_s
measure() {
  local label=$1
  shift
  rm -f "$work/out.txt"
  /usr/bin/time -f "%M %e" -o "$work/rss" "$build/vop" -c "$@" >"$work/stdout"
  local count out peak_kib wall
  count=$(tr -d '\r' <"$work/stdout" | sed -n 's/^Found: \([0-9]*\) occurence(s)\.$/\1/p')
  out=$(stat -c %s "$work/out.txt")
  read -r peak_kib wall <"$work/rss"
  awk -v l="$label" -v c="$count" -v d="$data" -v o="$out" -v p="$peak_kib" -v w="$wall" 'BEGIN {
    m = 1048576; list = 4 * c
    printf "%-28s %11d %8.1f %8.1f %8.1f %8.1f %9.1f %7.2f\n", l, c, d / m, o / m, list / m, p * 1024 / m, (p * 1024 - d - o - list) / m, w }'
}

measure "e -> E" "$work/in.txt" "$work/out.txt" e E
measure "e -> (deleted)" "$work/in.txt" "$work/out.txt" e ""
measure "e -> ee" "$work/in.txt" "$work/out.txt" e ee
measure "' with ' -> ' WITH '" "$work/in.txt" "$work/out.txt" " with " " WITH "
measure "responsibility -> duty" "$work/in.txt" "$work/out.txt" "responsibility " "duty "
measure "-i responsibility -> duty" -i "$work/in.txt" "$work/out.txt" "RESPONSIBILITY " "duty "
measure "-i e -> E" -i "$work/in.txt" "$work/out.txt" e E
