#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the program's own suite under a private
# session bus with a Secret Service, the Windows platform layer under Wine, then the suite again
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANTA_WERROR=ON
cmake --build build -j2
dbus-run-session -- scripts/with-keyring.sh \
  ctest --test-dir build --output-on-failure -j2 --timeout 300
scripts/test-deb.sh
scripts/test-wine.sh
scripts/test-sanitizers.sh
