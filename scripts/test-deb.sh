#!/usr/bin/env bash
# Makes the Debian package from the build in build/, installs it on this machine with apt-get, checks
# what dpkg says it installed, and starts the installed rovanta offscreen from an empty folder: it
# must settle in ~/rovanta-work with adbtool/ pointing at the system's tools and start its console
# there. Then an ordinary user (nobody) runs it on an X display and closes it through Device, Exit:
# the settings must land in ~/.config/Rovanta. The package is removed again at the end. Needs root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

fail() {
  echo "test-deb: $*" >&2
  exit 1
}

# The second part, run by the first under xvfb-run: <scratch folder> holds home/ and empty/, both
# the user's.
if [ "${1:-}" = --as-user ]; then
  scratch=$2
  cd "$scratch/empty"
  runuser -u nobody -- env HOME="$scratch/home" rovanta >"$scratch/user-output" 2>&1 &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Rovanta' | head -n 1) ||
    fail "no window for the user within 60 s: $(cat "$scratch/user-output")"
  xdotool windowfocus --sync "$window"
  # Exit is the last item of the Device menu.
  xdotool key alt+d
  sleep 1
  xdotool key Up Return
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && fail "Device, Exit did not end rovanta"
  wait "$pid" || fail "rovanta ended with an error: $(cat "$scratch/user-output")"
  [ -s "$scratch/home/.config/Rovanta/rovanta.ini" ] ||
    fail "the settings are not in ~/.config/Rovanta/rovanta.ini: $(cat "$scratch/user-output")"
  [ -z "$(ls -A "$scratch/empty")" ] || fail "rovanta left files in the folder it was started from"
  exit 0
fi

scratch=$(mktemp -d)
rovanta_pid=""
finish() {
  [ -z "$rovanta_pid" ] || kill "$rovanta_pid" 2>/dev/null || true
  # The installed program starts the system's adb server to follow the receivers.
  adb kill-server >/dev/null 2>&1 || true
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq rovanta >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap finish EXIT

rm -f "$build"/rovanta_*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || fail "cpack failed: $(cat "$scratch/cpack.log")"
package=$(ls "$build"/rovanta_*.deb)

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >"$scratch/apt.log" 2>&1 ||
  fail "apt-get could not install $package: $(cat "$scratch/apt.log")"
files=$(dpkg -L rovanta)
for expected in /usr/bin/rovanta /usr/share/applications/rovanta.desktop \
  /usr/share/icons/hicolor/scalable/apps/rovanta.svg /usr/lib/udev/rules.d/70-rovanta.rules; do
  grep -qx "$expected" <<<"$files" || fail "dpkg -L rovanta does not list $expected"
done
dpkg-query -W -f='${Depends}' rovanta | grep -q 'adb, fastboot' || fail "the package does not depend on adb and fastboot"

# The interpreter notes the folder it was started in, then is an ordinary shell.
mkdir -p "$scratch/home" "$scratch/empty"
cat >"$scratch/interpreter" <<'EOF'
#!/bin/sh
pwd >"$ROVANTA_CONSOLE_FOLDER"
exec /bin/sh
EOF
chmod +x "$scratch/interpreter"
(
  cd "$scratch/empty"
  export HOME="$scratch/home" COMSPEC="$scratch/interpreter" QT_QPA_PLATFORM=offscreen
  export ROVANTA_CONSOLE_FOLDER="$scratch/console-folder"
  exec rovanta >"$scratch/output" 2>&1
) &
rovanta_pid=$!

for _ in $(seq 100); do
  [ -s "$scratch/console-folder" ] && break
  kill -0 "$rovanta_pid" 2>/dev/null || fail "rovanta ended at start: $(cat "$scratch/output")"
  sleep 0.2
done
[ -s "$scratch/console-folder" ] || fail "rovanta started no console within 20 s: $(cat "$scratch/output")"
[ "$(cat "$scratch/console-folder")" = "$scratch/home/rovanta-work" ] ||
  fail "the console runs in $(cat "$scratch/console-folder"), not in ~/rovanta-work"
for tool in adb fastboot; do
  [ "$(readlink "$scratch/home/rovanta-work/adbtool/$tool")" = "$(command -v $tool)" ] ||
    fail "adbtool/$tool does not point at the system's $tool"
done
[ -z "$(ls -A "$scratch/empty")" ] || fail "rovanta left files in the folder it was started from"
kill -0 "$rovanta_pid" 2>/dev/null || fail "rovanta ended: $(cat "$scratch/output")"
kill "$rovanta_pid"
rovanta_pid=""

rm -rf "$scratch/home" "$scratch/empty"
mkdir -p "$scratch/home" "$scratch/empty"
chown nobody "$scratch/home" "$scratch/empty"
chmod 755 "$scratch"
# -ac: the user may use the display without the root's authority file.
xvfb-run -a -s "-ac -screen 0 1280x800x24" "$0" --as-user "$scratch"
echo "test-deb: $(basename "$package") installs, lists its desktop entry and udev rule, starts, and keeps a user's settings"
