#!/usr/bin/env bash
# Installs what the console benchmark needs (the st and urxvt terminals as peers, a display, the
# accessibility bus), builds it, runs it several times under Xvfb with a session bus and an
# unlocked keychain, and prints each run and then every figure's median.
#
#   bench/run-console-bench.sh [megabytes] [runs]      (default 100 and 3)
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-100}
runs=${2:-3}

scripts/install-deps.sh stterm rxvt-unicode
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target console_bench

out=$(mktemp -d)
for run in $(seq "$runs"); do
  echo "run $run of $runs:"
  dbus-run-session -- scripts/with-keyring.sh \
    xvfb-run -a -s "-screen 0 1280x800x24" build/bench/console_bench "$megabytes" 2>/dev/null | tee "$out/$run.txt"
done
echo "medians of $runs runs:"
/usr/bin/python3 bench/medians.py "$out"/*.txt
rm -r "$out"
