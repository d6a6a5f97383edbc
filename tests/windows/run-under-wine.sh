#!/bin/sh
# Runs one Qt Test program of the Windows build under Wine (scripts/test-wine.sh sets up Wine's
# prefix and WINEPATH) and prints its log, which Wine does not pass through standard output.
# Wine keeps the Unix side's QT_* variables from Windows programs, so the platform plugin ctest
# names in QT_QPA_PLATFORM (and a scale in QT_SCALE_FACTOR, a font folder in QT_QPA_FONTDIR) goes
# into the prefix's own environment, which Wine does pass on.
# Usage: run-under-wine.sh <test.exe> [test arguments]
set -u
program=$1
shift
log=$(mktemp)
. "$(dirname "$0")/../../scripts/windows-env.sh"
"$wine" reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d "${QT_QPA_PLATFORM:-offscreen}" /f >/dev/null
# A scale or a font folder only for the test that asks for one, which runs alone.
for variable in QT_SCALE_FACTOR QT_QPA_FONTDIR; do
  value=$(printenv "$variable") &&
    "$wine" reg add 'HKCU\Environment' /v "$variable" /d "$value" /f >/dev/null
done
"$wine" "$program" -o "Z:$log,txt" "$@"
status=$?
for variable in QT_SCALE_FACTOR QT_QPA_FONTDIR; do
  printenv "$variable" >/dev/null && "$wine" reg delete 'HKCU\Environment' /v "$variable" /f >/dev/null
done
cat "$log"
rm -f "$log"
exit $status
