#!/usr/bin/env bash
# Unpacks Debian's armel SDL 1.2, SDL_mixer 1.2, SDL_image 1.2, libevdev and GoogleTest,
# with every library they load, into one folder: the toolchain file links against it and
# qemu-arm loads libraries from it. Called by tools/setup.sh arm; does nothing when the
# folder is complete.
# Usage: tools/armel-root.sh [FOLDER]   (default /opt/tapwise-armel)
#
# Why not plain multiarch installs: Debian 12's security archive has no armel builds, so a
# host library with a security update (libzstd1, libpcre2-8-0, libmount1, ...) has no armel
# twin of the same version, and apt refuses to put the two side by side.
set -euo pipefail

root=${1:-${TAPWISE_ARMEL_ROOT:-/opt/tapwise-armel}}
runtime=(libc6 libstdc++6 libsdl1.2debian libsdl-mixer1.2 libsdl-image1.2 libevdev2)
development=(libsdl1.2-dev libsdl-mixer1.2-dev libsdl-image1.2-dev libgtest-dev libevdev-dev)
contents="${runtime[*]} / ${development[*]}"
[[ -f "$root/.packages" && "$(cat "$root/.packages")" == "$contents" ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Unpacking the armel libraries into $root"
if ! dpkg --print-foreign-architectures | grep -qx armel; then
  "${sudo[@]}" dpkg --add-architecture armel
fi
"${sudo[@]}" apt-get update -qq

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/archives/partial"
touch "$work/status"
# An empty package database and armel as the only architecture: apt resolves the runtime
# libraries as for a bare armel system and only downloads them.
armel=(-qq -o APT::Architecture=armel -o APT::Architectures::=armel
       -o Dir::State::status="$work/status" -o Dir::Cache::archives="$work/archives"
       -o APT::Sandbox::User="$(id -un)")
apt-get "${armel[@]}" -y --no-install-recommends --download-only install "${runtime[@]}" >/dev/null
# Headers, link names and pkg-config files only: their own dependencies are more headers.
(cd "$work/archives" && apt-get "${armel[@]}" download "${development[@]}" >/dev/null)

"${sudo[@]}" rm -rf "$root"
"${sudo[@]}" mkdir -p "$root"
for deb in "$work"/archives/*.deb; do
  "${sudo[@]}" dpkg-deb -x "$deb" "$root"
done
# Absolute links would point into the host's own folders.
"${sudo[@]}" find "$root" -type l -lname '/*' -exec sh -c \
  'for link; do ln -sfr "$0$(readlink "$link")" "$link"; done' "$root" {} +
echo "$contents" | "${sudo[@]}" tee "$root/.packages" >/dev/null
