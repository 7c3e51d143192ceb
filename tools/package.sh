#!/usr/bin/env bash
# Builds the Debian package with Debian's own tools (dpkg-buildpackage -b, debhelper over
# CMake) from a copy of the source tree's files, into build-deb/: tapwise_VERSION_ARCH.deb,
# which `apt install ./build-deb/tapwise_*.deb` installs. The tests are tools/test.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh package

version=$(dpkg-parsechangelog -S Version)
project=$(sed -n 's/^project(Tapwise VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
if [[ "$version" != "$project" ]]; then
  echo "package.sh: debian/changelog says $version, CMakeLists.txt says $project" >&2
  exit 1
fi

# The tracked files and the new ones not ignored, as they are in the working tree: what a
# fresh clone of this tree would hold, without build folders.
out=build-deb
source_dir="$out/tapwise-$version"
rm -rf "$out"
mkdir -p "$source_dir"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do if [[ -e "$file" ]]; then printf '%s\0' "$file"; fi; done |
  tar --null -T - -cf - | tar -xf - -C "$source_dir"

(cd "$source_dir" && dpkg-buildpackage -b -us -uc -j2 >../dpkg-buildpackage.log 2>&1) ||
  { tail -n 40 "$out/dpkg-buildpackage.log" >&2; exit 1; }
rm -rf "$source_dir"
ls "$out"/tapwise_"$version"_*.deb
