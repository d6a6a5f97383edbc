#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: the program's own suite under a private
# session bus with a Secret Service; the Debian package installed on this machine and started; the
# Windows platform layer under Wine; the suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with ThreadSanitizer; last the whole program built for Windows,
# its suite under Wine and the Windows zip.
#
# Qt for Windows is cross-built once into a cache (about 31 minutes on two cores). That build runs
# in the background from the start, at idle priority, so that it takes only the time the tests
# leave unused; its steps that need apt run first, in the foreground.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's start in the log, with the minutes since this script began.
step() { echo "== $1 ($((SECONDS / 60)) min in)"; }

step "installing what is missing"
scripts/install-deps.sh
step "the formatting"
scripts/check-format.sh
scripts/build-qt-windows.sh --prepare
mkdir -p build-win-qt
# In a session of its own, so that it can be ended whole. Where the kernel groups each session's
# processes to share the processors fairly (autogroup), that group is made the least important
# too: otherwise it takes half the processors whatever its processes' priority.
setsid sh -c 'echo 19 2>/dev/null >/proc/self/autogroup; exec "$@"' sh \
  chrt --idle 0 nice -n 19 scripts/build-qt-windows.sh >build-win-qt/qt-windows-build.log 2>&1 &
qt_build=$!
# Whatever fails below, the background build does not outlive this script.
trap 'kill -- -$qt_build 2>/dev/null || true' EXIT

step "the program's suite"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANTA_WERROR=ON
cmake --build build -j2
dbus-run-session -- scripts/with-keyring.sh \
  ctest --test-dir build --output-on-failure -j2 --timeout 300
step "the Debian package"
scripts/test-deb.sh
step "the Windows platform layer"
scripts/test-wine.sh platform
step "the suite under sanitizers"
scripts/test-sanitizers.sh

step "waiting for the Windows Qt build (log: build-win-qt/qt-windows-build.log)"
if ! wait $qt_build; then
  tail -n 40 build-win-qt/qt-windows-build.log
  exit 1
fi
step "the Windows program"
scripts/test-wine.sh program
step "done"
