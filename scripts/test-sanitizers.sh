#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer, and again
# with ThreadSanitizer, and runs the whole suite under each (within a session bus with a Secret
# Service, like scripts/test.sh). Exits non-zero on the first finding.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Warnings are errors in the plain and Windows builds; here GCC's instrumentation makes it warn of
# values "maybe used uninitialized" where none is, so warnings stay warnings.
run_suite() { # build-folder sanitizers slowdown [ctest arguments]
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANTA_SANITIZE="$2" >/dev/null
  cmake --build "$1" -j2
  # The instrumented programs run several times slower: the tests' waits grow to match.
  ROVANTA_TEST_SLOWDOWN=$3 dbus-run-session -- scripts/with-keyring.sh \
    ctest --test-dir "$1" --output-on-failure -j2 --timeout $((300 * $3)) "${@:4}"
}

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
run_suite build-asan "address;undefined" 3

# The program forks to start the interpreter and outside programs, which exec at once.
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0"
# The console's flood tests take over half an hour under ThreadSanitizer; the console's threads
# are exercised here by the other console tests, and the floods run under the first build.
run_suite build-tsan "thread" 10 -E tst_console_faults
