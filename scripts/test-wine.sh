#!/bin/sh
# Tests the Windows build under Wine, in two parts:
# 1. platform: the Qt-free platform layer and its Win32 tests, cross-built with MinGW-w64
#    (build-win/);
# 2. program: the whole program and its Qt Test suite, built with Qt cross-built for Windows
#    (scripts/build-qt-windows.sh, about 31 minutes the first time, then cached) into build-win-qt/;
#    then the Windows zip, its imports checked, and Rovanta.exe started from it on an Xvfb display;
#    then the installer, installed silently into a fresh prefix, started and uninstalled.
# Wine's cmd.exe is the console's interpreter throughout. Exits non-zero when a test fails.
# Usage: scripts/test-wine.sh [platform | program]   (default: both)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-win"
part=${1:-both}

# nsis: makensis, which makes the Windows installer.
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix wine64 doctest-dev xdotool unzip nsis
. "$root/scripts/windows-env.sh"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# A prefix of our own beside the build. LC_ALL=C gives Wine an English locale, so the system code
# page is 1252.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export LC_ALL=C
# The console's interpreter; Wine's own environment block names the same cmd.exe.
export COMSPEC='C:\windows\system32\cmd.exe'
# Each part makes the prefix when it is not there yet (about ten seconds), so that either runs
# on its own on a fresh clone.
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  mkdir -p "$build"
  "$wine" wineboot --init
  "$wineserver" -w
fi

if [ "$part" != program ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Debug -DROVANTA_WERROR=ON \
    -DROVANTA_PLATFORM_ONLY=ON
  cmake --build "$build" -j2
  cd "$build/tests/platform_win"
  # The window-message tests need a display, which the console tests must not have: with one, Wine
  # gives cmd.exe a console that keeps the pipes open after EXIT. So they run apart.
  "$wine" platform_win_tests.exe -tce='WM_COPYDATA*'
  # The caster password in Credential Manager, read back by a second process.
  "$wine" tst_credential.exe
  # The first run's Wine server has no display; the second must start a server of its own.
  "$wineserver" -w
  xvfb-run -a "$wine" platform_win_tests.exe -tc='WM_COPYDATA*'
  "$wineserver" -w
fi
[ "$part" != platform ] || exit 0

"$root/scripts/build-qt-windows.sh"
build_qt="$root/build-win-qt"
cmake -S "$root" -B "$build_qt" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt_windows/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DROVANTA_WERROR=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine"
cmake --build "$build_qt" -j2

# The tests find the Qt and MinGW DLLs through WINEPATH; Wine shows / as drive Z:.
winepath=""
for dir in "$qt_windows/bin" $mingw_dll_dirs; do
  winepath="$winepath;Z:$(echo "$dir" | tr / '\\')"
done
# Every test program built for Windows runs here but those that do not hold under Wine yet; the
# Windows page of the docs says what was seen of each.
not_held='tst_console|tst_command_entry|tst_device_link|tst_receivers|tst_adb_tracker|tst_fastboot_watch'
not_held="$not_held|tst_profile_file|tst_ntrip_dialog|tst_flash_steps|tst_flash_dialog|tst_flash_download"
not_held="$not_held|tst_flash_timeouts|tst_launcher|tst_browser_end_to_end"
# As in the first part: the tests that run a console do so offscreen, with no display; those that
# need real window handles (label "display") run on the windows platform plugin, on a display and
# with a Wine server of their own.
WINEPATH=${winepath#;} ctest --test-dir "$build_qt" --output-on-failure -j2 --timeout 300 -LE display -E "^($not_held)\$"
"$wineserver" -w
WINEPATH=${winepath#;} xvfb-run -a -s "-screen 0 1280x800x24" \
  ctest --test-dir "$build_qt" --output-on-failure --timeout 300 -L display
"$wineserver" -w

packages=$("$root/scripts/package-windows.sh" "$build_qt")
zip=$(echo "$packages" | sed -n 1p)
setup=$(echo "$packages" | sed -n 2p)
xvfb-run -a -s "-screen 0 1280x800x24" "$root/tests/windows/zip_check.sh" "$zip" "$build_qt/main-window-wine.png"
# The installer in a fresh prefix of its own.
xvfb-run -a -s "-screen 0 1280x800x24" "$root/tests/windows/installer_check.sh" "$setup" \
  "$build_qt/credential_reader.exe"
