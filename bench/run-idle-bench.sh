#!/usr/bin/env bash
# Builds the idle benchmark and the program, runs it several times (each starts the program
# offscreen with a waiting /bin/sh and a fake adb server) and prints each run and then the
# medians of the totals.
#
#   bench/run-idle-bench.sh [seconds] [runs] [program]      (default 30, 3 and the built program)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
runs=${2:-3}
program=${3:-}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target idle_bench

out=$(mktemp -d)
for run in $(seq "$runs"); do
  echo "run $run of $runs:"
  build/bench/idle_bench "$seconds" $program | tee "$out/$run.full"
  # The per-thread lines differ between runs; the medians are taken of the totals.
  grep -v '^  woken in' "$out/$run.full" >"$out/$run.txt"
done
echo "medians of $runs runs:"
/usr/bin/python3 bench/medians.py "$out"/*.txt
rm -r "$out"
