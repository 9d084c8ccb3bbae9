#!/usr/bin/env bash
# The Debian package, made by cpack from this build and unpacked into an empty folder (dpkg -x):
# its control fields (dependencies from dpkg-shlibdeps, the release lotteryStudy --version names),
# then everything it installs, used from there as a user would: both programs, a shipped game by
# name and by its example file, the manual pages through man, and the completion loaded by
# bash-completion from the package's share/ folder.
# Usage: debian_package_check.sh CPACK BUILD_DIR GAMES_FOLDER
# Exits 77 (skipped) when dpkg-dev is missing; man and bash-completion are checked when present.
set -uo pipefail
cpack=$1 build=$(realpath "$2") games_folder=$(realpath "$3")

command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null || {
    echo "SKIPPED: the Debian package needs dpkg-dev (dpkg-shlibdeps; scripts/setup.sh installs it)"
    exit 77
}
fail() {
    echo "FAILED: $*"
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/log" 2>&1 ||
    fail "cpack -G DEB: $(cat "$work/log")"
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: $(ls "$work/out")"
deb=${debs[0]}

release=$("$build/lotteryStudy" --version | head -n 1)
[[ "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)" == "lottery-roi ${release#lotteryStudy }" ]] ||
    fail "the package is $(dpkg-deb -f "$deb" Package Version), the program says $release"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *"libc6 (>= "* && $depends == *"libstdc++6 (>= "* ]] ||
    fail "Depends is not what dpkg-shlibdeps finds for the programs: $depends"
[[ -n $(dpkg-deb -f "$deb" Description | sed -n 2p) ]] || fail "the description has no long text"

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
bin=$root/usr/bin share=$root/usr/share
for file in "$bin/lotteryStudy" "$bin/lotteryROI1a" "$share/man/man1/lotteryStudy.1" \
    "$share/man/man1/lotteryROI1a.1" "$share/bash-completion/completions/lotteryStudy"; do
    [[ -f $file ]] || fail "the package has no ${file#"$root"}"
done

# Each shipped game by its name, and its example file, give the same report.
count=0
for source in "$games_folder"/*.toml; do
    name=$(basename "$source" .toml)
    example=$share/lotteryStudy/games/$name.toml
    [[ -f $example ]] || fail "the package has no example file of the game $name"
    by_name=$("$bin/lotteryStudy" --game "$name" --tickets 10 --runs 0 </dev/null) ||
        fail "lotteryStudy --game $name: status $?"
    [[ $by_name == *"Every exact probability in this report lies within"* ]] ||
        fail "lotteryStudy --game $name gave no whole report: $by_name"
    [[ "$("$bin/lotteryStudy" --game "$example" --tickets 10 --runs 0 </dev/null)" == "$by_name" ]] ||
        fail "the example file of $name does not give the report of the game it names"
    count=$((count + 1))
done
[[ $count -ge 2 ]] || fail "only $count shipped games in $games_folder"
simulated=$("$bin/lotteryStudy" --game powerball --tickets 2 --runs 1000 --seed 1 2>&1 </dev/null) ||
    fail "a simulation of a shipped game: status $?: $simulated"

roi=$("$bin/lotteryROI1a" </dev/null) || fail "lotteryROI1a: status $?"
[[ $roi == *"Press any key to continue"* && ($roi == *"Total returns = "* ||
    $roi == *"cannot be used with this set of random data"*) ]] || fail "lotteryROI1a printed: $roi"

checked="both programs, $count games by name and example file"
if command -v man >/dev/null; then
    for page in "$share"/man/man1/*.1; do
        warnings=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)
        [[ -z $warnings ]] || fail "man ${page#"$root"}: $warnings"
    done
    checked+=", the manual pages"
fi
loader=/usr/share/bash-completion/bash_completion
if [[ -f $loader ]]; then
    mkdir "$work/home"
    offered=$(env -i HOME="$work/home" PATH="$PATH" XDG_DATA_DIRS="$share" \
        BASH_COMPLETION_USER_DIR="$work/home" bash --norc -c '
        source "$1" && __load_completion lotteryStudy || exit 1
        COMP_WORDS=("$2" --gam); COMP_CWORD=1
        $(complete -p lotteryStudy | sed -E "s/.* -F ([^ ]+) .*/\1/")
        echo "${COMPREPLY[*]}"' _ "$loader" "$bin/lotteryStudy")
    [[ $offered == "--game" ]] || fail "bash-completion's loader and --gam offered: '$offered'"
    checked+=", the completion as bash-completion loads it"
fi
echo "PASSED: $(basename "$deb") ($depends): $checked"
