#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ qt6-base-dev qtkeychain-qt6-dev # build: compiler, Qt Widgets and Test, keychain
  clang-format                                          # the formatting check
  adb fastboot                                          # the device tools the console drives
  xvfb xauth imagemagick fonts-dejavu-core              # a display for the program and screenshots
  dbus gnome-keyring                                    # a Secret Service for the keychain tests
  dpkg-dev xdotool                                      # the Debian package: cpack's dependencies, a user's run
  busybox                                               # the device's shell, for the start-script test
  locales                                               # localedef: the source-table test's comma locale
  at-spi2-core gir1.2-atspi-2.0 python3-gi              # the accessibility bus and a screen reader's side of it
  python3-dbus                                          # a keychain that never answers, for the start-up test
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
