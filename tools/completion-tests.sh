#!/usr/bin/env bash
# Drives the completion machinery of bash, zsh and fish over the completion
# files installed under a prefix, found where each shell looks for them:
#
#   bash tools/completion-tests.sh <prefix>     (a cmake --install prefix, or <root>/usr)
#
# bash: bash-completion's loader finds the file with the prefix's share/ in
# XDG_DATA_DIRS, complete -p names the function, which runs as for a Tab
# (the second Tab, which lists the candidates); zsh: compinit
# finds _vop on fpath and a Tab is typed into an interactive zsh
# (tools/complete-zsh.zsh); fish: complete -C with the prefix's share/ in
# XDG_DATA_DIRS. A shell that is not installed is skipped, and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(cd "${1:?usage: tools/completion-tests.sh <prefix>}" && pwd)
share=$prefix/share

have() { command -v "$1" >/dev/null 2>&1; }
fail() {
  echo "Completion tests failed: $1"
  exit 1
}
for f in bash-completion/completions/vop zsh/vendor-completions/_vop fish/vendor_completions.d/vop.fish; do
  [ -f "$share/$f" ] || fail "no share/$f under $prefix"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The shells' own settings go to home/; the Tab is typed in files/.
mkdir "$work/home" "$work/files"
cd "$work/files"
touch in.txt input.dat

all_options="-A -S -a -b -c -e -h -i -l -o -p -v A S a b c e h i l o p v"
# The command line typed before the Tab, and the words offered, sorted.
cases=(
  "vop |$all_options -s in.txt input.dat"
  "vop -|-A -S -a -b -c -e -h -i -l -o -p -s -v"
  "vop i|i in.txt input.dat"
  "vop -c S|S"
  "vop -c -S |"
  "vop -i l \$10 in|in.txt input.dat"
  "vop in.txt |-s in.txt input.dat"
  "vop in.txt -|-s"
  "vop -i -s inp|input.dat"
  "vop in.txt out.txt |"
  "vop -i in.txt out.txt fin|"
  "vop in.txt out.txt find |"
  "vop in.txt out.txt find replace |"
  "vop -s -s find replace in|"
)
# What a listing shows beside some of the words.
described=(
  "vop -|-i -- ignore case"
  "vop -|-S -- start at byte n of the input (n follows)"
  "vop |a -- append the output to the end of the outfile"
  "vop |-s -- read standard input"
  "vop in.txt |-s -- write standard output"
)

# Runs every case through a shell's completion: the function given prints
# the candidates of one command line, "word -- description" or the word.
check_shell() {
  local shell=$1 complete=$2 entry line expected got
  for entry in "${cases[@]}"; do
    line=${entry%%|*}
    expected=${entry#*|}
    got=$("$complete" "$line" | sed 's/ -- .*//' | LC_ALL=C sort | tr '\n' ' ')
    [ "${got% }" = "$(tr ' ' '\n' <<<"$expected" | LC_ALL=C sort | tr '\n' ' ' | sed 's/^ *//; s/ $//')" ] ||
      fail "$shell offers [${got% }] for '$line' instead of [$expected]"
  done
  for entry in "${described[@]}"; do
    line=${entry%%|*}
    expected=${entry#*|}
    "$complete" "$line" | grep -xF -- "$expected" >/dev/null || fail "$shell does not list '$expected' for '$line'"
  done
  echo "-- $shell completion: ${#cases[@]} command lines"
}

# bash: a listing (COMP_TYPE 63, the second Tab) shows the descriptions.
bash_complete() {
  HOME="$work/home" XDG_DATA_DIRS="$share" \
    bash --norc --noprofile -c '
      line=$1
      if [ -f /usr/share/bash-completion/bash_completion ]; then
        source /usr/share/bash-completion/bash_completion
        __load_completion vop || exit 3
      else
        source "$2"
      fi
      registered=$(complete -p vop) || exit 4
      [[ $registered == *" -F "* ]] || exit 5
      function=${registered#* -F }
      function=${function%% *}
      read -ra COMP_WORDS <<<"$line"
      [[ $line == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
      COMP_TYPE=63
      COMPREPLY=()
      "$function" vop "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sed "s/  -- / -- /"
    ' bash "$1" "$share/bash-completion/completions/vop"
}
# Completions that are inserted are the words alone.
bash_inserted() {
  bash --norc --noprofile -c '
    source "$2"
    COMP_WORDS=(vop "$1") COMP_CWORD=1 COMP_TYPE=9
    _vop vop "$1" vop
    printf "%s\n" "${COMPREPLY[@]}"' bash "$1" "$share/bash-completion/completions/vop"
}
zsh_complete() { HOME="$work/home" timeout 60 zsh -f "$root/tools/complete-zsh.zsh" "$share/zsh/vendor-completions" "$1"; }
fish_complete() {
  HOME="$work/home" XDG_DATA_DIRS="$share" PATH="$prefix/bin:$PATH" timeout 60 fish -c 'complete -C $argv[1]' "$1" |
    sed 's/\t/ -- /'
}

[ -f /usr/share/bash-completion/bash_completion ] ||
  echo "-- bash-completion is not installed: the bash completion file is sourced directly"
check_shell bash bash_complete
[ "$(bash_inserted -i)" = "-i" ] || fail "bash inserts '$(bash_inserted -i)' for 'vop -i' instead of -i"
if have zsh; then check_shell zsh zsh_complete; else echo "-- zsh completion skipped: zsh is not installed"; fi
if have fish; then check_shell fish fish_complete; else echo "-- fish completion skipped: fish is not installed"; fi
