#!/usr/bin/env bash
# Cross-builds Qt for 64-bit Windows with MinGW-w64 from Debian's own sources, once, into a cache
# outside the checkout: ~/.cache/rovanta/qt-windows-6.4.2, or $ROVANTA_QT_WINDOWS when set.
# Only what Rovanta uses: Core, Gui, Widgets, Network and Test, the windows and offscreen platform
# plugins. (The caster password goes to Credential Manager directly: no QtKeychain is needed.)
# About 31 minutes on two cores; does nothing when the cache is complete. ROVANTA_QT_JOBS sets how
# many compiles run at once (2 by default).
# Usage: scripts/build-qt-windows.sh [--prepare]
#   --prepare: only install the compilers and fetch the sources (the steps that use apt), so that the
#   build itself can run in the background while apt is used for other things.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows-env.sh"
prefix=$qt_windows
work="$prefix.work"
prepare_only=false
[ "${1:-}" != --prepare ] || prepare_only=true
qt_stamp="$prefix/rovanta-qtbase.done"
jobs=${ROVANTA_QT_JOBS:-2}

# Parts of Qt that Rovanta does not use, left out to save a tenth of the compiles: widgets
# and dialogs it never shows, rich-text formats, and the network's HTTP, TLS, UDP and local sockets
# (the browser and the device list speak over plain TCP).
unused_features=(
  graphicsview mdiarea calendarwidget datetimeedit wizard undoview columnview
  keysequenceedit splashscreen lcdnumber dial toolbox syntaxhighlighter fontcombobox textbrowser
  fontdialog colordialog errormessage progressdialog
  undogroup undostack undocommand pdf textodfwriter textmarkdownreader textmarkdownwriter movie
  systemtrayicon sessionmanager
  http ssl schannel dtls ocsp networkdiskcache localserver dnslookup udpsocket sctp brotli gssapi sspi
  topleveldomain networklistmanager
)
unused_features=("${unused_features[@]/%/=OFF}")
# How Qt is configured, besides where things are. tabletevent: Debian's tarball lacks the wintab
# header the windows plugin needs for it.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_opengl=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_imageformatplugin=OFF -DFEATURE_direct2d=OFF
  "${unused_features[@]/#/-DFEATURE_}"
)
# The Qt stamp holds the options Qt was built with: a cache built with others is built again.
qt_built() { [ -f "$qt_stamp" ] && [ "$(cat "$qt_stamp")" = "${qt_options[*]}" ]; }
if [ -f "$qt_stamp" ] && ! qt_built; then
  rm -rf "$prefix"
fi
# The stamp is written last: the cache is complete when it is there.
if qt_built; then
  exit 0
fi

"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix dpkg-dev

# Debian's source packages need a deb-src entry: one file of our own that repeats the machine's
# Debian entries as deb-src.
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base'; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/rovanta-deb-src.sources
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/rovanta-deb-src.list
  fi
  apt-get update -qq
fi

mkdir -p "$work" "$prefix"
cd "$work"
# The same Debian version as the host Qt, whose moc, rcc and uic the cross build uses.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_source="$work/qtbase-everywhere-src-6.4.2"

if ! qt_built && [ ! -d "$qt_source" ]; then
  apt-get source -qq --download-only "qt6-base=$host_version"
  # Upstream's tree, without Debian's packaging patches.
  tar -xf qt6-base_*.orig.tar.xz
  # With OpenGL off, the windows plugin still reaches for its OpenGL context under dynamicgl.
  sed -i '/^static inline bool isSoftwareGl()/,/^}/ s/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$qt_source/src/plugins/platforms/windows/qwindowswindow.cpp"
  grep -q '^#if QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)$' \
    "$qt_source/src/plugins/platforms/windows/qwindowswindow.cpp"
  # With Direct2D off, Qt Gui leaves out its DirectWrite 3 font database, which the plugin still uses.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$qt_source/src/plugins/platforms/windows/qwindowsintegration.cpp"
  [ "$(grep -c '^#if QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)$' \
    "$qt_source/src/plugins/platforms/windows/qwindowsintegration.cpp")" = 2 ]
fi

! $prepare_only || exit 0

if ! qt_built; then
  # The toolchain file goes with the cache: Qt's own toolchain file names it for later projects.
  cp "$root/cmake/mingw-w64.cmake" "$prefix/mingw-w64.cmake"
  # QT_HOST_PATH_CMAKE_DIR: the toolchain's package root would otherwise hide the host Qt.
  # --fresh: no option is left over from an unfinished build with other options; ninja still
  # keeps what that build compiled with the same commands.
  cmake --fresh -G Ninja -S "$qt_source" -B "$work/qtbase-build" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.cmake" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${qt_options[@]}"
  cmake --build "$work/qtbase-build" -j"$jobs"
  cmake --install "$work/qtbase-build"
  echo "${qt_options[*]}" >"$qt_stamp"
fi
# The sources and build tree are only needed to build.
rm -rf "$work"

