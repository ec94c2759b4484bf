# bash completion for quillmark and qmcl (installed under both names).

_qmcl() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  # After "--" every word is a file.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      COMPREPLY=($(compgen -f -- "$cur"))
      return
    fi
  done
  case $prev in
    -d|-P)
      COMPREPLY=($(compgen -W "$(lpstat -e 2>/dev/null)" -- "$cur"))
      return ;;
    -m)
      COMPREPLY=($(compgen -W "0 1 2 3" -- "$cur"))
      return ;;
    -n|-t|-o|-\#)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "-d -P -r --raw -n -t -o -m --header --no-header --line-numbers
                             --pages= --help --version --" -- "$cur"))
    [[ ${COMPREPLY[0]} == --pages= ]] && compopt -o nospace
    return
  fi
  COMPREPLY=($(compgen -f -- "$cur"))
}

_quillmark() {
  local cur
  cur=${COMP_WORDS[COMP_CWORD]}
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--help --version --" -- "$cur"))
    return
  fi
  # One place to start: a directory or a file.
  ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[1]} != -- ]] && return
  COMPREPLY=($(compgen -f -- "$cur"))
}

complete -o filenames -F _qmcl qmcl
complete -o filenames -F _quillmark quillmark
