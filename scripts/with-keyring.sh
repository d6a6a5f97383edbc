#!/usr/bin/env bash
# Runs a command with an unlocked Secret Service on the session bus (start it under dbus-run-session).
set -euo pipefail
eval "$(printf 'rovanta-test' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
exec "$@"
