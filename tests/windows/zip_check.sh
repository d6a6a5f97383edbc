#!/usr/bin/env bash
# Unpacks the Windows zip into a fresh folder and starts its Rovanta.exe there under Wine, on the X
# display this runs on (xvfb-run), with nothing on WINEPATH: the zip alone must be enough. Waits for
# the main window, saves a screenshot of it, types two command lines into it ("ver > ver.txt" must
# reach cmd.exe), then "EXIT", which must end the program.
# Usage: zip_check.sh <zip> <screenshot.png>
set -euo pipefail
zip=$1
screenshot=$(realpath -m "$2")
. "$(dirname "$0")/../../scripts/windows-env.sh"

fail() {
  echo "zip_check: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
rovanta_pid=""
finish() {
  [ -z "$rovanta_pid" ] || kill "$rovanta_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT

unzip -q "$zip" -d "$scratch"
folder=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d)
[ -f "$folder/adbtool/README.txt" ] || fail "the zip has no adbtool/README.txt"
[ -f "$folder/README-Windows.txt" ] || fail "the zip has no README-Windows.txt"

cd "$folder"
unset WINEPATH QT_QPA_PLATFORM QT_PLUGIN_PATH
"$wine" Rovanta.exe >"$scratch/output" 2>&1 &
rovanta_pid=$!

window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Rovanta' | head -n 1) ||
  fail "no Rovanta window within 120 s: $(cat "$scratch/output")"
# Let the first paint settle before the picture.
sleep 2
import -window root "$screenshot"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool type --delay 50 'ver > ver.txt'
xdotool key Return
for _ in $(seq 100); do
  grep -q 'Windows' ver.txt 2>/dev/null && break
  sleep 0.2
done
grep -q 'Windows' ver.txt 2>/dev/null || fail "the typed command did not reach cmd.exe: $(cat "$scratch/output")"
xdotool type --delay 50 'EXIT'
xdotool key Return
for _ in $(seq 150); do
  kill -0 "$rovanta_pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$rovanta_pid" 2>/dev/null; then
  fail "EXIT did not end Rovanta.exe"
fi
wait "$rovanta_pid" || true
rovanta_pid=""
echo "zip_check: Rovanta.exe from $(basename "$zip") starts under Wine, runs typed commands in cmd.exe, and EXIT ends it"
