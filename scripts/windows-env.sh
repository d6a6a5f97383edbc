# Sourced by the scripts that build, test and package the Windows build (POSIX sh): where its
# pieces are on this machine. The MinGW and Wine paths hold once those are installed.

# Qt (and QtKeychain) cross-built for Windows by scripts/build-qt-windows.sh.
qt_windows=${ROVANTA_QT_WINDOWS:-$HOME/.cache/rovanta/qt-windows-6.4.2}
# MinGW-w64's runtime DLLs, in the posix threads flavour that Qt was built with.
mingw_dll_dirs=$(echo /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib)
# Debian puts wine64 outside PATH unless the wine package's wrapper is there too.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
