#!/usr/bin/env bash
# Installs Rovanta-<version>-setup.exe silently into a fresh Wine prefix, on the X display this runs
# on (xvfb-run), and checks the installation as Apps & features and the Start menu see it; starts the
# installed Rovanta.exe from its shortcut's folder, which is not the user's to write, types "ver" into
# its cmd.exe and closes its window; checks that the settings went to the user's folder and that a caster
# password from the settings file went to Credential Manager, where the next run finds it; installs
# again over the installation, as a newer version does, and checks the settings kept; then
# uninstalls silently and checks that the program, its shortcut and its registration are gone while
# the settings file and the stored password stay.
# Usage: installer_check.sh <setup.exe> <credential_reader.exe>
set -euo pipefail
setup=$(realpath "$1")
reader=$(realpath "$2")
. "$(dirname "$0")/../../scripts/windows-env.sh"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

fail() {
  echo "installer_check: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix"
rovanta_pid=""
finish() {
  [ -z "$rovanta_pid" ] || kill "$rovanta_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT
unset WINEPATH QT_QPA_PLATFORM QT_PLUGIN_PATH

"$wine" wineboot --init
"$wineserver" -w
"$wine" "$setup" /S
"$wineserver" -w

drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Rovanta"
for file in Rovanta.exe srctblbrows.exe Qt6Core.dll platforms/qwindows.dll adbtool/README.txt README-Windows.txt Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "no $file in Program Files\\Rovanta"
done
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Rovanta.lnk"
[ -f "$shortcut" ] || fail "no Start menu shortcut"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Rovanta'
registration=$("$wine" reg query "$key" 2>/dev/null | tr -d '\r') || fail "no uninstall registration"
for value in DisplayName DisplayVersion Publisher EstimatedSize DisplayIcon UninstallString; do
  grep -q "^ *$value " <<<"$registration" || fail "the registration has no $value: $registration"
done
grep -q 'UninstallString *REG_SZ *"C:\\Program Files\\Rovanta\\Uninstall.exe" /AllUsers' <<<"$registration" ||
  fail "the registration's UninstallString is wrong: $registration"

# A standard user cannot write to Program Files; here it is the folder's permissions that say so.
chmod -R a-w "$folder"

start_rovanta() {
  (cd "$folder" && exec "$wine" Rovanta.exe >"$scratch/output" 2>&1) &
  rovanta_pid=$!
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Rovanta' | head -n 1) ||
    fail "no Rovanta window within 120 s: $(cat "$scratch/output")"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}

type_line() {
  xdotool type --delay 50 "$1"
  xdotool key Return
}

# Closing the window saves the settings (the console's own EXIT leaves them as they are).
stop_rovanta() {
  xdotool key alt+F4
  for _ in $(seq 150); do
    kill -0 "$rovanta_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$rovanta_pid" 2>/dev/null && fail "closing the window did not end the installed Rovanta.exe"
  wait "$rovanta_pid" || true
  rovanta_pid=""
  "$wineserver" -w
}

start_rovanta
type_line 'ver > "%TEMP%\ver.txt"'
ver=""
for _ in $(seq 100); do
  ver=$(find "$drive_c/users" -path '*/Temp/ver.txt' -print -quit)
  [ -n "$ver" ] && grep -q Windows "$ver" && break
  sleep 0.2
done
[ -n "$ver" ] && grep -q Windows "$ver" || fail "the typed ver did not reach cmd.exe: $(cat "$scratch/output")"
stop_rovanta

[ -z "$(find "$folder" -maxdepth 1 -iname '*.ini')" ] || fail "the settings were written into Program Files"
ini=$(find "$drive_c/users" -ipath '*/AppData/Local/Rovanta/Rovanta.ini' -print -quit)
[ -n "$ini" ] || fail "no settings file in the user's folder: $(find "$drive_c/users" -iname '*.ini')"

# A password typed into the settings file by hand goes to Credential Manager when Rovanta closes.
printf '[ntrip]\r\npath=u:s3cret-wine@h.example:2101/M:S\r\n' >"$ini"
start_rovanta
stop_rovanta
grep -q 'path=u:@h.example:2101/M:S' "$ini" || fail "the settings file lost the caster path: $(cat "$ini")"
grep -q s3cret "$ini" && fail "the password stayed in the settings file"
stored() {
  "$wine" "$reader" "NTRIP caster password" 'C:\stored.txt'
  iconv -f UTF-16LE -t UTF-8 "$drive_c/stored.txt"
}
[ "$(stored)" = "found:s3cret-wine" ] || fail "Credential Manager does not hold the password: $(stored)"

# Installing again over the installation (as a newer version does) runs the installed uninstaller
# first and keeps the settings.
chmod -R u+w "$folder"
settings=$(cat "$ini")
"$wine" "$setup" /S
"$wineserver" -w
[ -f "$folder/Rovanta.exe" ] && [ -f "$folder/Uninstall.exe" ] || fail "installing again left no program"
[ "$(cat "$ini")" = "$settings" ] || fail "installing again changed the settings file"
[ "$("$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' | grep -c 'Uninstall\\Rovanta')" = 1 ] ||
  fail "installing again left two registrations"

"$wine" "$folder/Uninstall.exe" /S
# The uninstaller runs from a copy of itself in the temporary folder: wait for it.
"$wineserver" -w
[ ! -e "$folder" ] || fail "the uninstaller left $(find "$folder" | head -n 5)"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start menu shortcut"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left the registration"
[ -f "$ini" ] || fail "the uninstaller removed the settings file"
[ "$(stored)" = "found:s3cret-wine" ] || fail "the uninstaller removed the stored password: $(stored)"
echo "installer_check: $(basename "$setup") installs, starts and uninstalls silently under Wine"
