#!/bin/sh
# Cross-builds the platform layer and its Win32 tests with MinGW-w64 and runs them under Wine,
# with Wine's cmd.exe as the console's interpreter. Exits non-zero when a test fails.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-win"

missing=""
command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || missing="$missing g++-mingw-w64-x86-64"
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || missing="$missing wine64"
[ -f /usr/include/doctest/doctest.h ] || missing="$missing doctest-dev"
command -v ninja >/dev/null 2>&1 || missing="$missing ninja-build"
if [ -n "$missing" ]; then
  apt-get update
  # shellcheck disable=SC2086 # one word per package
  DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi

# Debian puts wine64 outside PATH unless the wine package's wrapper is there too.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Debug -DROVANTA_WERROR=ON \
  -DROVANTA_PLATFORM_ONLY=ON
cmake --build "$build" -j2

# A prefix of our own beside the build; the first start creates it (about ten seconds).
# LC_ALL=C gives Wine an English locale, so the system code page is 1252.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export LC_ALL=C
# The console's interpreter; Wine's own environment block names the same cmd.exe.
export COMSPEC='C:\windows\system32\cmd.exe'
cd "$build/tests/platform_win"
# The window-message tests need a display, which the console tests must not have: with one, Wine
# gives cmd.exe a console that keeps the pipes open after EXIT. So they run apart.
"$wine" platform_win_tests.exe -tce='WM_COPYDATA*' "$@"
# The first run's Wine server has no display; the second must start a server of its own.
"$(command -v wineserver || echo /usr/lib/wine/wineserver)" -w
xvfb-run -a "$wine" platform_win_tests.exe -tc='WM_COPYDATA*' "$@"
