#!/usr/bin/env bash
# lotteryStudy's bash completion, sourced in bash and called as bash calls it, with COMP_WORDS and
# COMP_CWORD set, in a folder of a few files: each case's words give exactly the words expected.
# The shipped games expected are the game files of src/lottery/games, so a game added there must
# be offered without any edit to the completion.
# Usage: completion_test.sh LOTTERY_STUDY COMPLETION_SCRIPT GAMES_FOLDER
set -uo pipefail
study=$(realpath "$1") script=$(realpath "$2") games_folder=$(realpath "$3")

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir results
touch my.toml notes.txt runs.csv
games=$(for file in "$games_folder"/*.toml; do basename "$file" .toml; done | sort)
options=$("$study" --help | grep -oE '^ +(-[a-z],)?--[a-z-]+' | sed -E 's/^ +(-[a-z],)?//' | sort)

# completions WORD...: what completing the last word offers, sorted, one a line.
completions() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
             _lotteryStudy; printf "%s\n" "${COMPREPLY[@]}"' _ "$script" "$study" "$@" |
        sed '/^$/d' | sort
}

failed=0
check() {
    local expected=$1
    shift
    local got
    got=$(completions "$@")
    if [[ "$got" != "$expected" ]]; then
        echo "FAILED: completing '$*': expected"
        echo "$expected" | sed 's/^/    /'
        echo "  got"
        echo "$got" | sed 's/^/    /'
        failed=1
    fi
}

check "--game" --gam
check "$(printf '%s\n' --list-games)" --list
check "$options" --
check "$options" ""
check "$(printf '%s\nmy.toml\nresults\n' "$games" | sort)" --game ""
check "powerball" --game pow
check "powerball" --game = pow
check "$(printf 'megamillions\nmy.toml\n' | sort)" --tickets 5 --game m
check "$(printf 'my.toml\nnotes.txt\nresults\nruns.csv\n' | sort)" --json ""
check "$(printf 'results\nruns.csv\n')" --runs 10 --csv r
check "" --runs ""
check "" --prize ""
# Not an empty list matching an empty completion.
if [[ $(grep -c . <<<"$games") -lt 2 ]] || ! grep -qx -- --version <<<"$options"; then
    echo "FAILED: too few games ($games), or no --version among the options of --help"
    failed=1
fi
[[ $failed -eq 0 ]] && echo "PASSED: $(grep -c . <<<"$games") games and $(grep -c . <<<"$options") options completed"
exit $failed
