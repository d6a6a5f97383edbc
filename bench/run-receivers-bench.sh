#!/usr/bin/env bash
# Builds the bench flashing benchmark, runs it several times offscreen and prints each run and
# then every figure's median.
#
#   bench/run-receivers-bench.sh [seconds per partition] [runs]      (default 1.0 and 3)
set -euo pipefail
cd "$(dirname "$0")/.."
per_partition=${1:-1.0}
runs=${2:-3}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target receivers_bench

out=$(mktemp -d)
for run in $(seq "$runs"); do
  echo "run $run of $runs:"
  QT_QPA_PLATFORM=offscreen build/bench/receivers_bench "$per_partition" 2>/dev/null | tee "$out/$run.txt"
done
echo "medians of $runs runs:"
/usr/bin/python3 bench/medians.py "$out"/*.txt
rm -r "$out"
