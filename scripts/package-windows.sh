#!/usr/bin/env bash
# Makes the Windows zip and installer from the cross build in build-win-qt/ (scripts/test-wine.sh
# builds it): the programs, the Qt DLLs and plugins they use (what windeployqt would copy), MinGW's
# runtime DLLs, adbtool/README.txt and README-Windows.txt. Checks that every DLL imported by a
# program, DLL or plugin in the zip is in the zip or is part of Windows (a DLL of Wine's system32
# folder), then makes the zip and, from the same folder, Rovanta-<version>-setup.exe with NSIS
# (dist/windows/rovanta.nsi).
# Usage: scripts/package-windows.sh [build folder]; prints the zip's path, then the installer's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-win-qt}" && pwd)
. "$root/scripts/windows-env.sh"
objdump=x86_64-w64-mingw32-objdump
# Where the DLLs may come from: the cross-built Qt (with QtKeychain), then MinGW's runtime.
# shellcheck disable=SC2206 # one word per folder
dll_dirs=("$qt_windows/bin" $mingw_dll_dirs)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="Rovanta-$version-windows-x64"
stage="$build/package/$name"
zip="$build/$name.zip"
rm -rf "$stage" "$zip"
cmake --install "$build" --prefix "$stage" >/dev/null

imports() { "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p'; }

find_dll() {
  local dir
  for dir in "${dll_dirs[@]}"; do
    # Import names ignore case, as Windows does.
    find "$dir" -maxdepth 1 -iname "$1" -print -quit
  done | head -n 1
}

# The plugins each Qt module needs, as windeployqt picks them.
plugins_for() {
  case "$1" in
  qt6gui.dll) echo platforms/qwindows.dll ;;
  qt6widgets.dll) echo styles/qwindowsvistastyle.dll ;;
  qt6network.dll) echo tls/qschannelbackend.dll networkinformation/qnetworklistmanager.dll ;;
  esac
}

# Copies what the programs import, and what that imports in turn.
queue=("$stage"/*.exe)
declare -A seen=()
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $(imports "$file"); do
    key=${dll,,}
    [ -z "${seen[$key]:-}" ] || continue
    seen[$key]=1
    source=$(find_dll "$dll")
    [ -n "$source" ] || continue # part of Windows, checked below
    cp "$source" "$stage/"
    queue+=("$stage/$(basename "$source")")
    for plugin in $(plugins_for "$key"); do
      [ -f "$qt_windows/plugins/$plugin" ] || continue
      mkdir -p "$stage/$(dirname "$plugin")"
      cp "$qt_windows/plugins/$plugin" "$stage/$plugin"
      queue+=("$stage/$plugin")
    done
  done
done

mkdir -p "$stage/adbtool"
# Windows' own editors expect CR LF.
sed 's/$/\r/' "$root/dist/windows/adbtool-README.txt" >"$stage/adbtool/README.txt"
sed 's/$/\r/' "$root/dist/windows/README-Windows.txt" >"$stage/README-Windows.txt"

# The check: every import resolves inside the zip (beside the program, as Windows searches) or
# among the system's DLLs.
wine_system32=${WINEPREFIX:-$HOME/.wine}/drive_c/windows/system32
[ -d "$wine_system32" ] || { echo "package-windows: no Wine prefix at ${WINEPREFIX:-$HOME/.wine} to tell system DLLs" >&2; exit 1; }
missing=0
while IFS= read -r -d '' file; do
  for dll in $(imports "$file"); do
    # API sets (api-ms-win-*, ext-ms-*) are names the Windows loader maps, not files.
    case "${dll,,}" in api-ms-win-* | ext-ms-*) continue ;; esac
    if [ -z "$(find "$stage" -maxdepth 1 -iname "$dll" -print -quit)" ] &&
      [ -z "$(find "$wine_system32" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
      echo "package-windows: ${file#"$stage"/} imports $dll, which is neither in the zip nor part of Windows" >&2
      missing=1
    fi
  done
done < <(find "$stage" -iname '*.exe' -print0 -o -iname '*.dll' -print0)
[ "$missing" = 0 ] || exit 1
for needed in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
  [ -f "$stage/$needed" ] || { echo "package-windows: $needed is missing" >&2; exit 1; }
done

(cd "$build/package" && cmake -E tar cf "$zip" --format=zip "$name")

# What the uninstaller removes: exactly the files installed, then their folders, deepest first.
setup="$build/Rovanta-$version-setup.exe"
file_list="$build/package/installed-files.nsh"
{
  (cd "$stage" && find . -type f | sort) | while IFS= read -r file; do
    printf 'Delete "$INSTDIR\\%s"\n' "$(echo "${file#./}" | tr / '\\')"
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while IFS= read -r dir; do
    printf 'RMDir "$INSTDIR\\%s"\n' "$(echo "${dir#./}" | tr / '\\')"
  done
} >"$file_list"
rm -f "$setup"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" -DFILE_LIST="$file_list" \
  "$root/dist/windows/rovanta.nsi" >&2
echo "$zip"
echo "$setup"
