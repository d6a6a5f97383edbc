#!/usr/bin/env bash
# Runs a test program on a virtual display with Qt's accessibility bridge on, as with a screen
# reader running: the accessibility bus is started through a private session bus.
set -euo pipefail
# Always a session of its own with a runtime folder of its own: the accessibility bus puts its
# socket under XDG_RUNTIME_DIR, else in ~/.cache/at-spi, where any other session's bus (another
# test's, a desktop's) starting or ending beside this one would take it away.
if [[ -z "${ROVANTA_ATSPI_SESSION:-}" ]]; then
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  ROVANTA_ATSPI_SESSION=1 XDG_RUNTIME_DIR=$runtime dbus-run-session -- "$0" "$@"
  exit
fi
# Qt looks for the accessibility bus but does not start it; asking for its address does.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec xvfb-run -a -s "-screen 0 1280x800x24" "$@"
