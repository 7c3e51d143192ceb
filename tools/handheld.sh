#!/usr/bin/env bash
# The handheld builds, cross-built for ARM (ARMv5TE, soft-float EABI).
#   tools/handheld.sh package     the handheld package: one static program with musl and
#                                 every library linked in, its data files, a start script,
#                                 a text for the owner and the licences, as
#                                 build-handheld/tapwise-VERSION-handheld.tar.gz
#   tools/handheld.sh test        every test linked the same static way and run under
#                                 qemu-arm, then the package's own checks
#                                 (tests/package/package_test.py)
#   tools/handheld.sh build       the dynamic build for Debian armel systems, which have
#                                 Debian's SDL libraries: the folder build-arm/run/
#   tools/handheld.sh test-armel  the tests of that dynamic build under qemu-arm
#   tools/handheld.sh boot [--built] [--docs]
#                                 the package on a booted ARM Linux system under
#                                 qemu-system-arm (tests/boot/boot_test.py); --built takes
#                                 the archive made before (by `test`) instead of making it,
#                                 --docs saves the screendump docs/handheld-booted.png
set -euo pipefail
cd "$(dirname "$0")/.."
command=${1:-}
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

# The third-party tree's folder, looked up once a run: each look reads apt's lists and asks
# the archive again for the source versions it did not serve (half a minute here).
tree=""
third_party_tree() {
  [[ -n "$tree" ]] || tree=$(tools/handheld-libs.sh)
}

static_build() {  # configures build-handheld/ over the third-party tree
  third_party_tree
  cmake -S . -B build-handheld -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-linux-musleabi.cmake" \
    -DTAPWISE_HANDHELD_TREE="$tree" -DTAPWISE_PLATFORM=handheld -DCMAKE_BUILD_TYPE=Release \
    >/dev/null
}

# What is in the program under which licence, and where each part's source comes from.
notice() {  # the tree's list of parts and their origins
  cat <<EOF
Tapwise $(version), the handheld package
=====================================

The program file tapwise-arm is Tapwise (licence: the file Tapwise here, MIT) linked
statically with the libraries below. Each folder here holds one part's copyright and
licence as Debian ships it, with the upstream licence file where the source has one; the
licence texts those files name by their path on a Debian system
(/usr/share/common-licenses/...) are in common-licenses/.

The parts and where their source comes from (Debian source packages; "apt-get source
NAME=VERSION" fetches each from the Debian archive):
$(sort "$1" | sed 's/^/  /')

SDL 1.2 and alsa-lib are under the GNU Lesser General Public License, version 2.1
(common-licenses/LGPL-2.1); their source is the Debian source package named above. To
link the program with a changed version of either: Tapwise's own source (MIT) makes this
package with "tools/handheld.sh package", and its tools/handheld-libs.sh builds those
libraries from their source packages with the options used here, so that a changed
library can take their place and the program be linked again.

libstdc++ and libgcc are under the GNU General Public License, version 3, with the GCC
Runtime Library Exception (libstdc++/copyright). musl and libevdev (MIT), SDL_mixer 1.2
and SDL_image 1.2 (zlib licence), libpng (libpng licence) and zlib (zlib licence) are
under the licences in their folders.
EOF
}

version() { sed -n 's/^project(Tapwise VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt; }

package() {
  static_build
  cmake --build build-handheld --target tapwise -j "$jobs" -- --no-print-directory
  local name folder
  third_party_tree
  name=tapwise-$(version)-handheld
  folder=build-handheld/package/$name
  rm -rf build-handheld/package
  mkdir -p "$folder/licenses"
  # the program file beside its data; ./tapwise is the start script
  cp build-handheld/run/* "$folder/"
  mv "$folder/tapwise" "$folder/tapwise-arm"
  arm-linux-gnueabi-strip --strip-all "$folder/tapwise-arm"
  cp tools/handheld-start.sh "$folder/tapwise"
  cp docs/handheld.txt "$folder/README.txt"
  chmod 755 "$folder/tapwise" "$folder/tapwise-arm"
  cp LICENSE "$folder/licenses/Tapwise"
  cp -r "$tree/licenses/." "$folder/licenses/"
  notice "$tree/licenses/sources" >"$folder/licenses/NOTICE"
  tar -C build-handheld/package --owner=0 --group=0 --sort=name -czf \
    "build-handheld/$name.tar.gz" "$name"
  echo "build-handheld/$name.tar.gz ($(stat -c %s "$folder/tapwise-arm") bytes of program)"
}

# The package booted: Debian's ARM kernel and busybox (tools/boot-parts.sh), the stand-in
# pad built for ARM, the desktop build's frames as the reference.
boot() {  # options for the test
  local archive parts
  archive=build-handheld/tapwise-$(version)-handheld.tar.gz
  [[ -f "$archive" ]] || { echo "no $archive (tools/handheld.sh package makes it)" >&2; exit 1; }
  parts=$(tools/boot-parts.sh)
  mkdir -p build-boot
  arm-linux-gnueabi-gcc -static -O2 -Wall -Wextra -o build-boot/pad-bridge tests/boot/pad_bridge.c
  [[ -x build/run/tapwise ]] || tools/build.sh build
  python3 tests/boot/boot_test.py "$archive" "$parts" build/run tests/data/story.session \
    build-boot/pad-bridge build-boot "$@"
}

case "$command" in
  package)
    package
    ;;
  test)
    static_build
    cmake --build build-handheld -j "$jobs" -- --no-print-directory
    (cd build-handheld &&
       SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j "$jobs")
    package
    archive=build-handheld/tapwise-$(version)-handheld.tar.gz
    # the desktop build's frames are the reference
    [[ -x build/run/tapwise ]] || tools/build.sh build
    python3 tests/package/package_test.py "$archive" build/run tests/data/story.session
    ;;
  boot)
    tools/setup.sh boot
    shift
    built=0
    test_options=()
    for option in "$@"; do
      case "$option" in
        --built) built=1 ;;
        --docs) test_options+=(--docs docs) ;;
        *) echo "usage: tools/handheld.sh boot [--built] [--docs]" >&2; exit 2 ;;
      esac
    done
    [[ $built -eq 1 ]] || package
    boot "${test_options[@]}"
    ;;
  build | test-armel)
    tools/setup.sh arm
    cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-linux-gnueabi.cmake" \
      -DTAPWISE_PLATFORM=handheld -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    if [[ "$command" == build ]]; then
      cmake --build build-arm --target tapwise -j "$jobs" -- --no-print-directory
      echo "Copy the folder build-arm/run/ onto a Debian armel system and start tapwise from inside it."
    else
      cmake --build build-arm -j "$jobs" -- --no-print-directory
      cd build-arm
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j "$jobs"
    fi
    ;;
  *)
    echo "usage: tools/handheld.sh package|test|boot|build|test-armel" >&2
    exit 2
    ;;
esac
