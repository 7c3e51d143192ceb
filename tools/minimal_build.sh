#!/usr/bin/env bash
# A packager's smallest build: no tests (and so no GoogleTest), no libevdev, no libpng.
# Configures and builds the handheld flavour, which would use both, in build-minimal/ with
# pkg-config shown every package of this machine except those two and GoogleTest hidden
# from CMake, so nothing has to be uninstalled. Checks that configure names what goes
# missing, and that the program links neither library and runs.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-minimal
fail() { echo "minimal_build: $*" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out/pkgconfig"
# every folder pkg-config searches, less libevdev's and libpng's files
for folder in $(pkg-config --variable pc_path pkg-config | tr ':' ' '); do
  for pc in "$folder"/*.pc; do
    [[ -e "$pc" ]] || continue
    case "$(basename "$pc")" in
      libevdev.pc | libpng*.pc) ;;
      *) [[ -e "$out/pkgconfig/$(basename "$pc")" ]] || ln -s "$pc" "$out/pkgconfig/" ;;
    esac
  done
done
export PKG_CONFIG_LIBDIR=$(realpath "$out/pkgconfig") PKG_CONFIG_PATH=
pkg-config --exists libevdev && fail "pkg-config still finds libevdev"
pkg-config --exists libpng && fail "pkg-config still finds libpng"

cmake --no-warn-unused-cli -S . -B "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPWISE_PLATFORM=handheld \
  -DTAPWISE_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$out/configure.log"
grep -F -- "libevdev not found: " "$out/configure.log" || fail "configure does not say libevdev is missing"
grep -F -- "libpng not found: " "$out/configure.log" || fail "configure does not say libpng is missing"
cmake --build "$out/build" -j 2 -- --no-print-directory >"$out/build.log" 2>&1 ||
  { tail -n 30 "$out/build.log" >&2; fail "the build failed"; }

program="$out/build/run/tapwise"
needed=$(readelf -d "$program" | grep NEEDED || true)
grep -Eq 'libevdev|libpng' <<<"$needed" && fail "the program still links: $needed"
"$program" --version
echo "minimal_build: configured and built without GoogleTest, libevdev and libpng"
