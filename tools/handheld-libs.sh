#!/usr/bin/env bash
# The third-party tree of the handheld's static build: musl, and SDL 1.2, SDL_mixer,
# SDL_image, alsa-lib, libpng, zlib, libevdev and GoogleTest as static ARM libraries (ARMv5TE,
# soft-float EABI), with compiler wrappers that build and link against them alone
# (cmake/arm-linux-musleabi.cmake uses them). Built once per set of package versions and
# build flags into a folder of its own under the cache, outside any clone:
#   ${TAPWISE_CACHE:-/var/cache/tapwise}/handheld-KEY
# A second build, a second clone or a second CI run on the machine finds it there. Prints
# the tree's folder.
#
# Where each part comes from:
# - Source packages, fetched with `apt-get source` (apt checks them against the archive's
#   signed indexes) from deb-src entries that tools/deb_src.py derives from the machine's
#   own apt sources, unpacked with Debian's patches, and configured here for a handheld:
#   zlib, libpng1.6, alsa-lib, libsdl1.2, sdl-mixer1.2, googletest. Each is the newest
#   version apt knows whose files the archive serves.
# - musl: Debian's musl-dev for armel, the C library built for exactly this ABI.
# - libevdev and SDL_image: the static archives of Debian's armel libevdev-dev and
#   libsdl-image1.2-dev. The archive this project's machines reach serves neither source
#   package, so they are taken as Debian built them; SDL_image's TIFF, JPEG and WebP
#   loaders, which would pull in those libraries, are left out (cmake/static/img_formats_off.c).
# Those prebuilt archives and the cross compiler's libstdc++ were built against the GNU C
# library; cmake/static/glibc_compat.c supplies the few of its entry points musl lacks.
#
# Usage: tools/handheld-libs.sh [--key]   (--key: print the tree's key and build nothing)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
cache=${TAPWISE_CACHE:-/var/cache/tapwise}
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# Every library is compiled for the handheld's core and ABI; -ffunction-sections and
# -fdata-sections let the program's link drop what it never calls.
ARCH_FLAGS="-march=armv5te -mtune=arm926ej-s -marm -mfloat-abi=soft"
OPT_FLAGS="-O2 -ffunction-sections -fdata-sections -ffp-contract=off"
SOURCES=(zlib libpng1.6 alsa-lib libsdl1.2 sdl-mixer1.2 googletest)
PREBUILT=(musl-dev libevdev-dev libsdl-image1.2-dev)

log() { echo "handheld-libs: $*" >&2; }

tools/setup.sh cross >/dev/null
"${sudo[@]}" mkdir -p "$cache"
[[ -w "$cache" ]] || "${sudo[@]}" chown "$(id -u):$(id -g)" "$cache"

# ---- versions ----

ensure_apt() {
  local state
  if ! dpkg --print-foreign-architectures | grep -qx armel; then
    "${sudo[@]}" dpkg --add-architecture armel
    "${sudo[@]}" apt-get update -qq
  fi
  state=$(python3 tools/deb_src.py --check 2>/dev/null || true)
  if [[ "$state" != present ]]; then
    state=$("${sudo[@]}" python3 tools/deb_src.py) || {
      "${sudo[@]}" apt-get update -qq  # no package lists yet
      state=$("${sudo[@]}" python3 tools/deb_src.py)
    }
  fi
  if [[ "$state" == update ]]; then
    log "source entries for apt-get source in /etc/apt/sources.list.d/tapwise-deb-src.sources"
    "${sudo[@]}" apt-get update -qq
  fi
}

# The versions of a source package that apt knows, newest first.
source_versions() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u |
    python3 -c '
import functools, subprocess, sys
def compare(a, b):
    if a == b: return 0
    return -1 if subprocess.run(["dpkg", "--compare-versions", a, "lt", b]).returncode == 0 else 1
print("\n".join(sorted(sys.stdin.read().split(), key=functools.cmp_to_key(compare), reverse=True)))'
}

# Fetches (once) the newest version of a source package that the archive serves into
# $cache/sources and prints that version.
fetch_source() {
  local package=$1 version dsc
  mkdir -p "$cache/sources"
  for version in $(source_versions "$package"); do
    dsc="$cache/sources/${package}_${version#*:}.dsc"
    if [[ -f "$dsc.fetched" ]]; then echo "$version"; return; fi
    if (cd "$cache/sources" && apt-get source -d -qq -o APT::Sandbox::User=root \
          "$package=$version" >/dev/null 2>&1); then
      touch "$dsc.fetched"
      echo "$version"
      return
    fi
    log "$package $version: the archive does not serve its source"
  done
  log "no version of the source package $package can be fetched"
  return 1
}

ensure_apt
declare -A VERSION
manifest=""
for package in "${SOURCES[@]}"; do
  VERSION[$package]=$(fetch_source "$package")
  manifest+="source $package ${VERSION[$package]}"$'\n'
done
for binary in "${PREBUILT[@]}"; do
  VERSION[$binary]=$(apt-cache policy "$binary:armel" | sed -n 's/^ *Candidate: //p')
  [[ -n "${VERSION[$binary]}" && "${VERSION[$binary]}" != "(none)" ]] ||
    { log "no armel package $binary"; exit 1; }
  manifest+="armel $binary ${VERSION[$binary]}"$'\n'
done
for tool in gcc-12-arm-linux-gnueabi libstdc++-12-dev-armel-cross linux-libc-dev-armel-cross; do
  manifest+="compiler $tool $(dpkg-query -W -f='${Version}' "$tool")"$'\n'
done
manifest+="flags $ARCH_FLAGS $OPT_FLAGS"$'\n'
manifest+="recipe $(cat tools/handheld-libs.sh cmake/static/* | sha256sum | cut -c1-16)"$'\n'
key=$(printf '%s' "$manifest" | sha256sum | cut -c1-16)
tree="$cache/handheld-$key"
if [[ "${1:-}" == --key ]]; then echo "$key"; exit 0; fi
if [[ -f "$tree/.complete" ]]; then echo "$tree"; exit 0; fi

# ---- the build ----

exec 9>"$cache/handheld-$key.lock"
flock 9
if [[ -f "$tree/.complete" ]]; then echo "$tree"; exit 0; fi
started=$SECONDS
log "building the third-party tree $tree (minutes, once per machine)"
rm -rf "$tree"
mkdir -p "$tree"/{bin,include/sys,lib/pkgconfig,licenses}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

# a command's output goes to its chain's log, shown when it fails
chain=main
quiet() { "$@" >"$work/log.$chain" 2>&1 || { tail -n 40 "$work/log.$chain" >&2; return 1; }; }

# The licence of everything linked into the program, with where it came from: Debian's
# copyright file and the upstream licence files named. tools/handheld.sh package puts
# them into the archive.
licence() {  # name, where it came from, copyright file, upstream licence files...
  local name=$1 origin=$2 copyright=$3
  shift 3
  mkdir -p "$tree/licenses/$name"
  cp "$copyright" "$tree/licenses/$name/copyright"
  [[ $# -eq 0 ]] || cp "$@" "$tree/licenses/$name/"
  echo "$name: $origin" >>"$tree/licenses/sources"
}

# musl, and the armel archives taken whole
(cd "$work" && for binary in "${PREBUILT[@]}"; do
   apt-get download -qq -o APT::Sandbox::User=root "$binary:armel=${VERSION[$binary]}"
 done) >/dev/null
for binary in "${PREBUILT[@]}"; do
  mkdir -p "$work/deb/$binary"
  dpkg-deb -x "$work/${binary}_"*_armel.deb "$work/deb/$binary"
done
musl="$work/deb/musl-dev"
cp -a "$musl/usr/include/arm-linux-musleabi/." "$tree/include/"
cp -a "$musl/usr/lib/arm-linux-musleabi/"{crt1.o,crti.o,crtn.o,libc.a,libm.a,libpthread.a,libdl.a,librt.a} \
  "$tree/lib/"
# the kernel's interface headers (framebuffer, console, joystick, input, sound) beside musl's
for dir in linux asm asm-generic mtd sound video; do
  cp -a "/usr/arm-linux-gnueabi/include/$dir" "$tree/include/"
done
# OSS: glibc's <sys/soundcard.h> is the kernel's header, which musl does not wrap
printf '#include <linux/soundcard.h>\n' >"$tree/include/sys/soundcard.h"
for binary in libevdev-dev libsdl-image1.2-dev; do
  cp -a "$work/deb/$binary/usr/include/." "$tree/include/"
  cp -a "$work/deb/$binary/usr/lib/arm-linux-gnueabi/"*.a "$tree/lib/"
done
deb="Debian's armel build of the source package"
licence musl "$deb musl ${VERSION[musl-dev]}" "$musl/usr/share/doc/musl-dev/copyright"
licence libevdev "$deb libevdev ${VERSION[libevdev-dev]}" \
  "$work/deb/libevdev-dev/usr/share/doc/libevdev-dev/copyright"
licence SDL_image "$deb sdl-image1.2 ${VERSION[libsdl-image1.2-dev]}" \
  "$work/deb/libsdl-image1.2-dev/usr/share/doc/libsdl-image1.2-dev/copyright"
licence libstdc++ "the cross compiler's libstdc++ and libgcc, Debian source package \
gcc-12-cross $(dpkg-query -W -f='${Version}' libstdc++-12-dev-armel-cross)" \
  /usr/share/doc/libstdc++-12-dev-armel-cross/copyright

# The compiler wrappers: the cross compiler with musl's headers and start files (and for
# C++ the compiler's own libstdc++ headers ahead of them), every link static.
gcc_include=$(arm-linux-gnueabi-gcc -print-file-name=include)
cxx_include=/usr/arm-linux-gnueabi/include/c++/$(arm-linux-gnueabi-gcc -dumpversion)
cat >"$tree/musl.specs" <<EOF
*link_libgcc:
-L$tree/lib -L .%s

*libgcc:
libgcc.a%s %:if-exists(libgcc_eh.a%s)

*lib:
--start-group -lc -lglibc_compat --end-group

*startfile:
$tree/lib/crt1.o $tree/lib/crti.o crtbeginT.o%s

*endfile:
crtend.o%s $tree/lib/crtn.o

*link:
-static -nostdlib %{rdynamic:-export-dynamic}

EOF
cp cmake/static/glibc_compat.h "$tree/include/glibc_compat.h"
# libstdc++'s configuration, less the timed pthread calls that glibc has and musl lacks:
# the headers then wait and lock through pthread_cond_timedwait and friends
mkdir -p "$tree/include/c++/bits"
{ cat "$cxx_include/arm-linux-gnueabi/bits/c++config.h"
  printf '#undef %s\n' _GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT _GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK \
    _GLIBCXX_USE_PTHREAD_RWLOCK_CLOCKLOCK
} >"$tree/include/c++/bits/c++config.h"
cat >"$tree/bin/arm-linux-musleabi-gcc" <<EOF
#!/bin/sh
exec arm-linux-gnueabi-gcc $ARCH_FLAGS -nostdinc -isystem $tree/include -isystem $gcc_include \\
  "\$@" -static -specs $tree/musl.specs
EOF
cat >"$tree/bin/arm-linux-musleabi-g++" <<EOF
#!/bin/sh
exec arm-linux-gnueabi-g++ $ARCH_FLAGS -nostdinc -nostdinc++ -isystem $tree/include/c++ \\
  -isystem $cxx_include \\
  -isystem $cxx_include/arm-linux-gnueabi -isystem $cxx_include/backward \\
  -isystem $tree/include -isystem $gcc_include -include $tree/include/glibc_compat.h \\
  "\$@" -static -specs $tree/musl.specs
EOF
chmod +x "$tree/bin/"*
export CC="$tree/bin/arm-linux-musleabi-gcc" CXX="$tree/bin/arm-linux-musleabi-g++"
export AR=arm-linux-gnueabi-ar RANLIB=arm-linux-gnueabi-ranlib STRIP=arm-linux-gnueabi-strip
export CFLAGS="$OPT_FLAGS" CXXFLAGS="$OPT_FLAGS" CPPFLAGS="-I$tree/include" LDFLAGS="-L$tree/lib"
export PKG_CONFIG_LIBDIR="$tree/lib/pkgconfig" PKG_CONFIG_PATH=""
host=(--host=arm-linux-gnueabi --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE 2>/dev/null ||
  gcc -dumpmachine)")
"$CC" $OPT_FLAGS -c cmake/static/glibc_compat.c -o "$work/glibc_compat.o"
$AR rcs "$tree/lib/libglibc_compat.a" "$work/glibc_compat.o"

unpack() {  # package: unpacks its fetched source with Debian's patches and enters it
  local package=$1 version=${VERSION[$1]} dir="$work/src.$1"
  rm -rf "$dir"
  # (apt checked the files against the archive's signed indexes when it fetched them)
  quiet dpkg-source --no-check -x "$cache/sources/${package}_${version#*:}.dsc" "$dir"
  cd "$dir"
  # the patched files are newer than the generated ones; nothing here runs autotools again
  find . \( -name aclocal.m4 -o -name configure -o -name Makefile.in -o -name config.h.in \) \
    -exec touch {} +
}
noregen=(ACLOCAL=true AUTOCONF=true AUTOMAKE=true AUTOHEADER=true)

build_zlib() {
  log "zlib ${VERSION[zlib]} ($((SECONDS - started)) s)"
  unpack zlib
  quiet env CHOST=arm-linux-gnueabi ./configure --static --prefix="$tree"
  quiet make -j"$jobs" libz.a
  quiet make install
  licence zlib "Debian source package zlib ${VERSION[zlib]}" debian/copyright README
}

build_libpng() {
  log "libpng ${VERSION[libpng1.6]} ($((SECONDS - started)) s)"
  unpack libpng1.6
  quiet ./configure "${host[@]}" --prefix="$tree" --disable-shared --enable-static \
    --enable-arm-neon=no
  quiet make -j"$jobs" "${noregen[@]}" libpng16.la
  quiet make "${noregen[@]}" install-libLTLIBRARIES install-pkgincludeHEADERS \
    install-nodist_pkgincludeHEADERS install-pkgconfigDATA install-header-links \
    install-library-links install-libpng-pc
  licence libpng "Debian source package libpng1.6 ${VERSION[libpng1.6]}" debian/copyright LICENSE
}

build_alsa() {
  log "alsa-lib ${VERSION[alsa-lib]} ($((SECONDS - started)) s)"
  unpack alsa-lib
  # The device's own configuration is read where Debian and other systems keep it; nothing
  # is loaded at run time (no plugins from files), and floating point stays out of the PCM
  # code for a core without a floating-point unit. SDL plays through the PCM interface.
  quiet ./configure "${host[@]}" --prefix="$tree" --disable-shared --enable-static \
    --with-configdir=/usr/share/alsa --with-libdl=no --with-softfloat --disable-python \
    --disable-alisp --disable-ucm --disable-topology --disable-rawmidi --disable-hwdep \
    --disable-seq --disable-mixer --disable-old-symbols --with-versioned=no --with-debug=no
  quiet make -j"$jobs" "${noregen[@]}"
  quiet make "${noregen[@]}" install
  licence alsa-lib "Debian source package alsa-lib ${VERSION[alsa-lib]}" debian/copyright COPYING
}

build_sdl() {
  log "SDL ${VERSION[libsdl1.2]} ($((SECONDS - started)) s)"
  unpack libsdl1.2
  # The framebuffer console and dummy video, the Linux joystick and console keyboard, OSS,
  # ALSA (linked in) and dummy audio; no X11, no PulseAudio, nothing loaded at run time.
  quiet ./configure "${host[@]}" --prefix="$tree" --disable-shared --enable-static \
    --disable-rpath --disable-loadso --disable-sdl-dlopen --disable-cdrom \
    --disable-video-x11 --disable-dga --disable-video-dga --disable-video-directfb \
    --disable-video-ggi --disable-video-svga --disable-video-aalib --disable-video-caca \
    --disable-video-qtopia --disable-video-picogui --disable-video-nanox --disable-video-ps2gs \
    --disable-video-ps3 --disable-video-wscons --disable-video-opengl --disable-osmesa-shared \
    --disable-input-tslib --enable-video-fbcon --enable-video-dummy --enable-input-events \
    --disable-pulseaudio --disable-esd --disable-arts --disable-nas --disable-diskaudio \
    --enable-oss --enable-alsa --disable-alsa-shared --disable-alsatest --enable-dummyaudio \
    --enable-joystick --enable-threads --enable-pthreads --disable-pth --disable-assembly \
    --with-alsa-prefix="$tree/lib" --with-alsa-inc-prefix="$tree/include"
  local driver
  for driver in VIDEO_DRIVER_FBCON VIDEO_DRIVER_DUMMY AUDIO_DRIVER_ALSA AUDIO_DRIVER_OSS \
                AUDIO_DRIVER_DUMMY JOYSTICK_LINUX; do
    grep -q "^#define SDL_$driver 1" include/SDL_config.h ||
      { log "SDL configured without $driver"; return 1; }
  done
  quiet make -j"$jobs"
  quiet make install
  licence SDL "Debian source package libsdl1.2 ${VERSION[libsdl1.2]}" debian/copyright COPYING
  # SDL_image without the loaders whose libraries are not in the tree
  cd "$repo"
  "$CC" $OPT_FLAGS -I"$tree/include/SDL" -c cmake/static/img_formats_off.c \
    -o "$work/img_formats_off.o"
  $AR d "$tree/lib/libSDL_image.a" IMG_tif.o IMG_jpg.o IMG_webp.o
  $AR rs "$tree/lib/libSDL_image.a" "$work/img_formats_off.o"
}

build_sdl_mixer() {
  log "SDL_mixer ${VERSION[sdl-mixer1.2]} ($((SECONDS - started)) s)"
  unpack sdl-mixer1.2
  # The sound list's formats are WAVE files, for effects and music alike.
  quiet ./configure "${host[@]}" --prefix="$tree" --disable-shared --enable-static \
    --with-sdl-prefix="$tree" --disable-sdltest --disable-music-cmd --enable-music-wave \
    --disable-music-mod --disable-music-mod-modplug --disable-music-midi \
    --disable-music-ogg --disable-music-flac --disable-music-mp3 --disable-smpegtest
  quiet make -j"$jobs" "${noregen[@]}"
  quiet make "${noregen[@]}" install
  licence SDL_mixer "Debian source package sdl-mixer1.2 ${VERSION[sdl-mixer1.2]}" \
    debian/copyright COPYING
}

build_googletest() {
  log "GoogleTest ${VERSION[googletest]}, for the tests ($((SECONDS - started)) s)"
  unpack googletest
  quiet cmake -S . -B build -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=arm \
    -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$tree" -DBUILD_GMOCK=OFF -DBUILD_SHARED_LIBS=OFF
  quiet cmake --build build -j "$jobs"
  quiet cmake --install build
}

# Two chains at once: most of the time goes into configure scripts, which use one core.
(chain=sound; build_alsa; build_sdl; build_sdl_mixer) &
sound=$!
(chain=png; build_zlib; build_libpng; build_googletest) || { kill "$sound"; exit 1; }
wait "$sound"
cd "$repo"

# pkg-config files for the archives taken whole
cat >"$tree/lib/pkgconfig/SDL_image.pc" <<EOF
prefix=$tree
Name: SDL_image
Description: image loading library for SDL
Version: ${VERSION[libsdl-image1.2-dev]}
Requires: sdl
Requires.private: libpng
Libs: -L\${prefix}/lib -lSDL_image
Cflags: -I\${prefix}/include/SDL
EOF
cat >"$tree/lib/pkgconfig/libevdev.pc" <<EOF
prefix=$tree
Name: libevdev
Description: wrapper library for evdev devices
Version: ${VERSION[libevdev-dev]}
Libs: -L\${prefix}/lib -levdev
Cflags: -I\${prefix}/include/libevdev-1.0
EOF

# the licence texts that the copyright files name by their common path
for file in $(grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9]' \
                "$tree"/licenses/*/copyright | sort -u); do
  mkdir -p "$tree/licenses/common-licenses"
  cp "$file" "$tree/licenses/common-licenses/"
done

printf '%s' "$manifest" >"$tree/manifest"
echo "built in $((SECONDS - started)) s" >>"$tree/manifest"
touch "$tree/.complete"
log "built in $((SECONDS - started)) s"
echo "$tree"
