# bash completion for vop                                  -*- shell-script -*-
#
#   vop [-options] <infile|-s> <outfile|-s> <find_string> <replace_string>
#
# Offers the options (each with and without its minus, as vop takes them)
# while no infile has been given, -s and file names for the infile and the
# outfile, and nothing for the strings, for the number after -S and -l, or
# after the fourth parameter. Listing the candidates (the second Tab) shows
# each option with what it does.

_vop_option_descriptions=(
  "a:append the output to the end of the outfile"
  "A:the find and replace strings are comma-separated byte values"
  "b:accept binary data (zero bytes)"
  "c:print the number of occurrences after the output"
  "e:show examples"
  "h:show the usage screen"
  "i:ignore case"
  "l:work on at most n bytes of the input (n follows)"
  "o:overwrite an existing outfile"
  "p:print the 0-based position of every occurrence after the output"
  "S:start at byte n of the input (n follows)"
  "v:show the version"
)

# The description of an option word (with or without its minus); fails for
# a word that is no option.
_vop_description() {
  local entry
  for entry in "${_vop_option_descriptions[@]}"; do
    if [[ $1 == "${entry%%:*}" || $1 == "-${entry%%:*}" ]]; then
      printf '%s' "${entry#*:}"
      return 0
    fi
  done
  return 1
}

_vop() {
  local cur=${COMP_WORDS[COMP_CWORD]} word i positional=0
  # Options count only before the infile, and -S and -l take the next word.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((positional == 0)) && _vop_description "$word" >/dev/null; then
      case $word in
        S | -S | l | -l)
          ((++i < COMP_CWORD)) || return 0
          ;;
      esac
    else
      ((positional++))
    fi
  done

  local -a words=()
  case $positional in
    0)
      local entry
      for entry in "${_vop_option_descriptions[@]}"; do words+=("${entry%%:*}" "-${entry%%:*}"); done
      words+=(-s)
      ;;
    1) words=(-s) ;;
    *) return 0 ;;
  esac
  local -a options files
  mapfile -t options < <(compgen -W "${words[*]}" -- "$cur")
  mapfile -t files < <(compgen -f -- "$cur")
  if ((${#files[@]} > 0)); then
    compopt -o filenames 2>/dev/null
  fi
  # Only a listing shows the descriptions: a candidate that is inserted is
  # the word alone.
  if [[ ${COMP_TYPE:-} == 63 ]] && ((${#options[@]} + ${#files[@]} > 1)); then
    local described
    for i in "${!options[@]}"; do
      if described=$(_vop_description "${options[i]}"); then
        options[i]="${options[i]}  -- $described"
      elif ((positional == 0)); then
        options[i]="-s  -- read standard input"
      else
        options[i]="-s  -- write standard output"
      fi
    done
  fi
  COMPREPLY=("${options[@]}" "${files[@]}")
}
complete -F _vop vop
