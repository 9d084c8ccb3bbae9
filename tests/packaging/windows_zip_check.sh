#!/usr/bin/env bash
# The Windows zip, made by cpack from the mingw-w64 build and unpacked into an empty folder: its
# folder holds both programs, the text on how to run them (CRLF) and the shipped games' files; the
# programs need no DLL that Windows lacks and the zip lacks; and run from that folder under wine,
# as its text says, lotteryStudy.exe gives the Linux build's --version and report for a shipped
# game, by name and by its file, and lotteryROI1a.exe its report and the pause.
# Usage: windows_zip_check.sh CPACK LOTTERY_STUDY GAMES_FOLDER (LOTTERY_STUDY: the Linux build)
# Exits 77 (skipped) when mingw-w64 or wine is missing.
set -uo pipefail
cpack=$1 study=$(realpath "$2") games_folder=$(realpath "$3")
cd "$(dirname "$0")/../.." || exit 1

scripts/build_windows.sh || exit $?
fail() {
    echo "FAILED: $*"
    exit 1
}

work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
"$cpack" --config build-windows/CPackConfig.cmake -G ZIP -B "$work/out" >"$work/log" 2>&1 ||
    fail "cpack -G ZIP: $(cat "$work/log")"
zips=("$work"/out/*.zip)
[[ ${#zips[@]} -eq 1 && -f ${zips[0]} ]] || fail "cpack made no single .zip: $(ls "$work/out")"
mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "${zips[0]}") || fail "the zip does not unpack"
folder=$work/unzipped/$(basename "${zips[0]}" .zip)
[[ -d $folder ]] || fail "the zip does not hold the folder $(basename "$folder")"
for file in lotteryStudy.exe lotteryROI1a.exe README.txt; do
    [[ -f $folder/$file ]] || fail "the zip has no $file"
done
grep -q $'\r$' "$folder/README.txt" && ! grep -q $'[^\r]$' "$folder/README.txt" ||
    fail "README.txt does not have CRLF line ends"
for source in "$games_folder"/*.toml; do
    [[ -f $folder/games/$(basename "$source") ]] || fail "the zip has no games/$(basename "$source")"
done

# Every DLL a program imports is one that Windows ships or one beside it in the zip.
for exe in "$folder"/*.exe; do
    while read -r dll; do
        [[ ${dll,,} == kernel32.dll || ${dll,,} == msvcrt.dll || -n $(find "$folder" -maxdepth 1 -iname "$dll") ]] ||
            fail "$(basename "$exe") needs $dll, which the zip lacks"
    done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done

cd "$folder" || exit 1
# wine_run PROGRAM ARGUMENT...: the program's stdout without its CRs, and its status.
wine_run() {
    timeout 300 wine "$@" </dev/null >"$work/stdout" 2>"$work/err"
    local status=$?
    tr -d '\r' <"$work/stdout"
    return $status
}
version=$(wine_run lotteryStudy.exe --version) || fail "lotteryStudy.exe --version: status $?"
[[ $version == "$("$study" --version)" ]] ||
    fail "lotteryStudy.exe --version says '$version'; $(cat "$work/err")"
expected=$("$study" --game powerball --tickets 10 --runs 0)
[[ "$(wine_run lotteryStudy.exe --game powerball --tickets 10 --runs 0)" == "$expected" ]] ||
    fail "lotteryStudy.exe --game powerball is not the Linux build's report; $(cat "$work/err")"
[[ "$(wine_run lotteryStudy.exe --game 'games\powerball.toml' --tickets 10 --runs 0)" == "$expected" ]] ||
    fail "lotteryStudy.exe --game games\\powerball.toml is not the report of Powerball; $(cat "$work/err")"
roi=$(wine_run lotteryROI1a.exe) || fail "lotteryROI1a.exe: status $?"
[[ $roi == *"Press any key to continue"* && ($roi == *"Total returns = "* ||
    $roi == *"cannot be used with this set of random data"*) ]] || fail "lotteryROI1a.exe printed: $roi"
echo "PASSED: $(basename "${zips[0]}") under wine: $(ls "$folder" | tr '\n' ' ')"
