# zsh -f tools/complete-zsh.zsh <folder with _vop> <command line>
# Types the command line and a Tab into an interactive zsh whose completion
# system (compinit) finds _vop in the folder given, and prints every
# candidate offered, one a line: "word -- description", or the word alone.
# compadd is wrapped so that each match it adds is also printed.
zmodload zsh/zpty || exit 2
local folder=$1 line=$2
local setup=$(mktemp)
trap 'rm -f $setup' EXIT
cat >$setup <<'SETUP'
PS1='' RPROMPT=''
autoload -U compinit
compinit -u -D
bindkey '^I' complete-word
zstyle ':completion:*' list-grouped false
# A mark line before and after the candidates, then the shell ends.
__mark() { print -r -- '@@@'candidates'@@@' }
compprefuncs=(__mark)
comppostfuncs=(__mark exit)
compadd() {
  # The calls that only ask for matches are passed on as they are.
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a __hits __dscr
  if (( $@[(I)-d] )); then
    local __names=${@[$[${@[(i)-d]}+1]]}
    if [[ $__names == \(* ]]; then eval "__dscr=$__names"; else __dscr=("${(@P)__names}"); fi
  fi
  builtin compadd -A __hits -D __dscr "$@"
  (( $#__hits )) || return 1
  local i
  for i in {1..$#__hits}; do
    if (( $#__dscr >= i )); then
      print -r -- "$__hits[i] -- ${${${__dscr[i]}##$__hits[i] #}#-- }"
    else
      print -r -- "$__hits[i]"
    fi
  done
}
SETUP
zpty z zsh -f -i
zpty -w z "fpath=(${(q)folder} \$fpath); source ${(q)setup}"
zpty -w -n z "$line"$'\t'
local out marks=0
while zpty -r z out; do
  out=${${out%$'\n'}%$'\r'}
  if [[ $out == *@@@candidates@@@* ]]; then
    (( marks++ )) && break
    continue
  fi
  (( marks )) && [[ -n $out ]] && print -r -- "$out"
done
zpty -d z
