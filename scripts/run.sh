#!/usr/bin/env bash
# Installs what is missing, builds and starts Rovanta. The program works in the current folder and
# expects the device tools in its adbtool/ folder: when there is none, it works in ~/rovanta-work,
# whose adbtool/ points at the system's adb and fastboot.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

"$source_dir/scripts/install-deps.sh"
cmake -S "$source_dir" -B "$source_dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$source_dir/build" -j2 --target rovanta

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$source_dir/build/src/main/rovanta"
fi
exec "$source_dir/build/src/main/rovanta"
