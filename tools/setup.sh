#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, only when missing.
# Usage: tools/setup.sh [base|run|extra|cross|arm|compat|package|boot]...  (base is always included)
#   cross: the ARM cross compiler, qemu-user and what `apt-get source` unpacks with; the
#          static build's libraries come from tools/handheld-libs.sh
#   arm:   cross, and Debian's armel libraries for the dynamic build (tools/armel-root.sh)
#   boot:  cross, and qemu-system-arm for the booted system; its kernel and busybox come
#          from tools/boot-parts.sh, never installed
set -euo pipefail

base=(cmake g++ make pkg-config libsdl1.2-dev libsdl-mixer1.2-dev libsdl-image1.2-dev
      libgtest-dev libevdev-dev libpng-dev libx11-dev python3)
run=(xvfb xdotool x11-apps imagemagick)
extra=(clang libclang-rt-dev libbenchmark-dev libsdl-gfx1.2-dev valgrind clang-format clang-tidy cppcheck
       ccache)
cross=(gcc-arm-linux-gnueabi g++-arm-linux-gnueabi qemu-user dpkg-dev xz-utils bzip2)
# SDL2 for sdl12-compat, which tools/sdl12-compat.sh unpacks into the build, not the system
compat=(libsdl2-2.0-0)
# the Debian package's tools (tools/package.sh) and its checks (tools/deb_check.sh)
package=(dpkg-dev debhelper lintian desktop-file-utils man-db)
boot=(qemu-system-arm)

wanted=("${base[@]}")
for group in "$@"; do
  case "$group" in
    base) ;;
    run) wanted+=("${run[@]}") ;;
    extra) wanted+=("${extra[@]}") ;;
    cross) wanted+=("${cross[@]}") ;;
    arm) wanted+=("${cross[@]}"); "$(dirname "$0")/armel-root.sh" ;;
    compat) wanted+=("${compat[@]}"); "$(dirname "$0")/sdl12-compat.sh" >/dev/null ;;
    package) wanted+=("${package[@]}") ;;
    boot) wanted+=("${cross[@]}" "${boot[@]}") ;;
    *) echo "unknown package group: $group" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
