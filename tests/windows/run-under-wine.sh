#!/bin/sh
# Runs one Qt Test program of the Windows build under Wine (scripts/test-wine.sh sets up Wine's
# prefix and WINEPATH) and prints its log, which Wine does not pass through standard output.
# Usage: run-under-wine.sh <test.exe> [test arguments]
set -u
program=$1
shift
log=$(mktemp)
. "$(dirname "$0")/../../scripts/windows-env.sh"
"$wine" "$program" -o "Z:$log,txt" "$@"
status=$?
cat "$log"
rm -f "$log"
exit $status
