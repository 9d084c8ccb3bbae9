# Bash completion for lotteryStudy, installed as share/bash-completion/completions/lotteryStudy:
# its options, the shipped games' names and game files after --game, and file names after the
# options that write one. The options and the games are asked of the program being completed
# (--help, --list-games), so that a new option or game needs no edit here.

_lotteryStudy() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # Bash splits --game=pow into --game, = and pow.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    # The program as typed, its tilde not expanded yet.
    local program=${COMP_WORDS[0]}
    # shellcheck disable=SC2088
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}

    case $prev in
    --game)
        compopt -o filenames 2>/dev/null
        local games
        games=$("$program" --list-games 2>/dev/null | while read -r name _; do echo "$name"; done)
        mapfile -t COMPREPLY < <(compgen -W "$games" -- "$cur"
            compgen -d -- "$cur"
            compgen -f -X '!*.toml' -- "$cur")
        return
        ;;
    --csv | --svg | --json | --lines)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    esac

    # --help's first column: "  --runs INT=100000  ...", and a flag alone, "  --budgets  ...".
    local line options=() takesValue=" "
    while IFS= read -r line; do
        if [[ $line =~ ^\ +(-[[:alnum:]],)?(--[[:alnum:]-]+)(\ [A-Z])? ]]; then
            options+=("${BASH_REMATCH[2]}")
            [[ -n ${BASH_REMATCH[3]} ]] && takesValue+="${BASH_REMATCH[2]} "
        fi
    done < <("$program" --help 2>/dev/null)
    # A number or an amount: nothing to offer.
    if [[ $takesValue == *" $prev "* ]]; then
        COMPREPLY=()
        return
    fi
    mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
}
complete -F _lotteryStudy lotteryStudy
