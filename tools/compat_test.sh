#!/usr/bin/env bash
# Runs a build's tests again over sdl12-compat, the SDL 1.2 of current distributions (the
# same interface over SDL2), in place of the classic library: no rebuild, nothing installed
# system-wide. Checks first that every program the tests start loads it.
# Usage: tools/compat_test.sh [BUILD_DIR] [ctest options...]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
tools/setup.sh compat
libdir=$(tools/sdl12-compat.sh "$dir/sdl12-compat")
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# the program, and every test program that loads SDL at all (some only start the program)
checked=0
while IFS= read -r program; do
  loaded=$(ldd "$program" | awk '$1 == "libSDL-1.2.so.0" { print $3 }')
  [[ -z "$loaded" && "$program" != "$dir/run/tapwise" ]] && continue
  if [[ "$loaded" != "$libdir/libSDL-1.2.so.0" ]]; then
    echo "$program loads ${loaded:-no SDL 1.2}, not sdl12-compat" >&2
    exit 1
  fi
  checked=$((checked + 1))
done < <(echo "$dir/run/tapwise"; find "$dir/tests" -type f -perm -u+x -name '*_tests')
echo "SDL 1.2 under test: sdl12-compat $(cat "$dir/sdl12-compat/.version" 2>/dev/null)" \
  "from $libdir, loaded by $checked programs"
(cd "$dir" && ctest --output-on-failure -j "$(nproc)" "$@")
