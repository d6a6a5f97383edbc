#!/bin/sh
# Runs one Qt Test program of the Windows build under Wine (scripts/test-wine.sh sets up Wine's
# prefix and WINEPATH) and prints its log, which Wine does not pass through standard output.
# Wine keeps the Unix side's QT_* variables from Windows programs, so the platform plugin ctest
# names in QT_QPA_PLATFORM (and a scale in QT_SCALE_FACTOR) goes into the prefix's own environment,
# which Wine does pass on.
# Usage: run-under-wine.sh <test.exe> [test arguments]
set -u
program=$1
shift
log=$(mktemp)
. "$(dirname "$0")/../../scripts/windows-env.sh"
"$wine" reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d "${QT_QPA_PLATFORM:-offscreen}" /f >/dev/null
# A scale only for the test that asks for one, which runs alone.
[ -z "${QT_SCALE_FACTOR:-}" ] ||
  "$wine" reg add 'HKCU\Environment' /v QT_SCALE_FACTOR /d "$QT_SCALE_FACTOR" /f >/dev/null
"$wine" "$program" -o "Z:$log,txt" "$@"
status=$?
[ -z "${QT_SCALE_FACTOR:-}" ] || "$wine" reg delete 'HKCU\Environment' /v QT_SCALE_FACTOR /f >/dev/null
cat "$log"
rm -f "$log"
exit $status
