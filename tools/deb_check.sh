#!/usr/bin/env bash
# Checks the Debian package that tools/package.sh built, on this machine, as root: lintian
# finds no error; `apt install ./tapwise_*.deb` installs it; the launcher's entry is valid
# and its command, started from another folder with SDL's dummy drivers, replays the
# recorded story and draws its recorded frames (a frame that differs ends it with status
# 1); `man tapwise` documents every option of --help; removing the package leaves none of
# its files or folders behind. Usage: tools/deb_check.sh [BUILD_DEB_DIR]   (build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
out=${1:-build-deb}
fail() { echo "deb_check: $*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] || fail "installs the package into this machine: run it as root"
tools/setup.sh package
debs=("$out"/tapwise_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "not one tapwise_*.deb in $out"
deb=$(realpath "${debs[0]}")

echo "== lintian"
lintian --fail-on error --display-info "$out"/tapwise_*.changes

echo "== install"
if dpkg-query -W -f='${Status}' tapwise 2>/dev/null | grep -q 'ok installed'; then
  echo "tapwise was installed before: purged first"
  apt-get purge -y -qq tapwise >/dev/null
fi
# Which of the package's paths exist already (/usr/bin and the like): those must stay.
before=$(mktemp)
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' -e 's|^$|/.|' |
  while IFS= read -r path; do if [[ -e "$path" || -L "$path" ]]; then echo "$path"; fi; done |
  sort >"$before"
listed=$(mktemp)
scratch=$(mktemp -d)
installed=0
# a check that fails half-way leaves no package behind either
cleanup() {
  [[ $installed -eq 1 ]] && apt-get purge -y -qq tapwise >/dev/null 2>&1
  rm -rf "$scratch" "$before" "$listed"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
installed=1
dpkg -L tapwise | sort >"$listed"

echo "== the launcher's entry"
entry=/usr/share/applications/tapwise.desktop
[[ -f "$entry" ]] || fail "no $entry"
desktop-file-validate "$entry"
grep -qx 'Terminal=false' "$entry" || fail "the entry opens a terminal"
command=$(sed -n 's/^Exec=//p' "$entry")
[[ "$(command -v "${command%% *}")" == /usr/bin/tapwise ]] || fail "Exec=$command is not the installed program"
for size in 48 128; do
  [[ -f /usr/share/icons/hicolor/${size}x$size/apps/tapwise.png ]] || fail "no ${size}x$size icon"
done

echo "== the installed program from another folder: a replay of the story"
(cd "$scratch" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
   $command --replay "$repo/tests/data/story.session" --capture shots >run.log 2>&1) ||
  { cat "$scratch/run.log" >&2; fail "the replay drew other frames or failed"; }
[[ -f "$scratch/shots/step-000001.png" ]] || fail "the capture is not where the program was started"

echo "== the manual page"
manual=$(MANWIDTH=200 man tapwise 2>/dev/null) || fail "man tapwise finds no page"
options=$(tapwise --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p')
[[ -n "$options" ]] || fail "--help lists no option"
for option in $options; do
  grep -qF -- "$option" <<<"$manual" || fail "man tapwise does not document $option"
done

echo "== removal"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tapwise >/dev/null
installed=0
if dpkg -s tapwise >/dev/null 2>&1; then fail "dpkg still knows tapwise after the purge"; fi
left=$(comm -23 "$listed" "$before" | while IFS= read -r path; do
  if [[ -e "$path" || -L "$path" ]]; then echo "$path"; fi; done)
[[ -z "$left" ]] || fail "left behind: $left"
echo "deb_check: $(wc -l <"$listed") paths installed, all removed; the package is fine"
