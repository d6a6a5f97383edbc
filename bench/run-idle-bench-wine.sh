#!/bin/sh
# The idle benchmark on the Windows build under Wine: Rovanta.exe as scripts/test-wine.sh program
# builds it (build-win-qt/), Wine's cmd.exe as the console's interpreter, the Qt and MinGW DLLs
# through WINEPATH. Counts the wake-ups of the Wine process that runs Rovanta.exe (not of the
# wineserver, which every Wine process shares). Prints each run and the medians.
#
#   bench/run-idle-bench-wine.sh [seconds] [runs] [windows build folder]   (default 30, 3, build-win-qt)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
runs=${2:-3}
build_qt=${3:-$root/build-win-qt}
. "$root/scripts/windows-env.sh"

export WINEPREFIX="$root/build-win/wineprefix"
export WINEDEBUG=-all
export LC_ALL=C
export COMSPEC='C:\windows\system32\cmd.exe'
winepath=""
for dir in "$qt_windows/bin" $mingw_dll_dirs; do
  winepath="$winepath;Z:$(echo "$dir" | tr / '\\')"
done
export WINEPATH=${winepath#;}

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j2 --target idle_bench

out=$(mktemp -d)
for run in $(seq "$runs"); do
  echo "run $run of $runs:"
  "$root/build/bench/idle_bench" "$seconds" "$wine" "$build_qt/Rovanta.exe" | tee "$out/$run.full"
  grep -v '^  woken in' "$out/$run.full" >"$out/$run.txt"
done
echo "medians of $runs runs:"
/usr/bin/python3 "$root/bench/medians.py" "$out"/*.txt
rm -r "$out"
