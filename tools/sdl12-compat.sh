#!/usr/bin/env bash
# Unpacks Debian's sdl12-compat (the SDL 1.2 interface over SDL2) into a folder, without
# installing it: its libSDL-1.2.so.0 goes first on LD_LIBRARY_PATH in place of the classic
# library, and SDL_mixer 1.2 and SDL_image 1.2 load it from there. SDL2 itself is a normal
# system package (tools/setup.sh compat installs it). Does nothing when the folder holds it
# already. Prints the folder of the library.
# Usage: tools/sdl12-compat.sh [FOLDER]   (default build/sdl12-compat)
set -euo pipefail
cd "$(dirname "$0")/.."

root=${1:-${TAPWISE_COMPAT_ROOT:-build/sdl12-compat}}
package=libsdl1.2-compat

library() { find "$root/usr/lib" -path '*/sdl12-compat/libSDL-1.2.so.0' 2>/dev/null | head -n 1; }
if [[ -z "$(library)" ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  download=(apt-get download -qq -o APT::Sandbox::User="$(id -un)" "$package")
  if ! (cd "$work" && "${download[@]}" >/dev/null 2>&1); then
    # no package lists yet
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    (cd "$work" && "${download[@]}" >/dev/null)
  fi
  rm -rf "$root"
  mkdir -p "$root"
  dpkg-deb -x "$work"/*.deb "$root"
  dpkg-deb -f "$work"/*.deb Version >"$root/.version"
fi
found=$(library)
[[ -n "$found" ]] || { echo "no libSDL-1.2.so.0 of $package in $root" >&2; exit 1; }
dirname "$(realpath -s "$found")"
