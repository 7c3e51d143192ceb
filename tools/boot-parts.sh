#!/usr/bin/env bash
# The parts of the ARM Linux system that tests/boot/boot_test.py boots under
# qemu-system-arm, from Debian's archive:
# - Debian 12's armhf multi-platform kernel (the package linux-image-armmp names): its
#   vmlinuz, and of its modules those the test system loads (MODULES) with the ones they
#   need, in load order (tools/kernel_modules.py);
# - Debian's static busybox for armhf (busybox-static): the system's shell and tools;
# - ALSA's configuration files (libasound2-data), which the program's own ALSA library reads
#   from the system at /usr/share/alsa.
# apt-get downloads them with the machine's own apt sources into a package state of its own
# under the cache, armhf its only architecture: nothing is installed, and the machine's dpkg
# and apt state stay as they are. Unpacked once per set of package versions into
#   ${TAPWISE_CACHE:-/var/cache/tapwise}/boot-KEY
# outside any clone, so a second run or clone on the machine finds it there. Prints that
# folder: vmlinuz, modules/ (NAME.ko and "order"), busybox, share/alsa/, manifest.
#
# Usage: tools/boot-parts.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cache=${TAPWISE_CACHE:-/var/cache/tapwise}
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# The framebuffer (virtio-gpu through the kernel's framebuffer emulation), the keyboard and
# tablet (virtio input) and their event devices, the stand-in pad (uinput), and a sound card
# that plays in the kernel's own time (the loopback card). virtio_mmio is their bus on
# qemu's "virt" machine.
MODULES=(virtio_mmio virtio-gpu virtio_input evdev uinput snd-aloop)

log() { echo "boot-parts: $*" >&2; }

"${sudo[@]}" mkdir -p "$cache"
[[ -w "$cache" ]] || "${sudo[@]}" chown "$(id -u):$(id -g)" "$cache"
state=$cache/boot-apt
mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
touch "$state/status"
apt_armhf=(-o APT::Architecture=armhf -o "APT::Architectures::=armhf"
           -o Dir::State::Lists="$state/lists" -o Dir::State::status="$state/status"
           -o Dir::Cache="$state/cache" -o Acquire::Languages=none
           -o Acquire::IndexTargets::deb-src::Sources::DefaultEnabled=false
           -o APT::Sandbox::User="$(id -un)")

# The armhf package lists, fetched when there are none yet or the machine's own lists are
# newer (an apt-get update since): otherwise a run needs no network.
update_lists() {
  log "armhf package lists from the machine's apt sources"
  apt-get -qq "${apt_armhf[@]}" update >/dev/null
  touch "$state/updated"
}
newest_system_list=$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -newer "$state/updated" \
  2>/dev/null | head -n 1 || true)
if [[ ! -f "$state/updated" || -n "$newest_system_list" ]]; then update_lists; fi

# What may be fetched, newest first within each part, as "PART NAME VERSION" lines: every
# version of busybox-static and libasound2-data, and for every version of linux-image-armmp
# the kernel package it stands for. One apt-cache call: each reads all the lists.
candidates() {
  apt-cache "${apt_armhf[@]}" show linux-image-armmp busybox-static libasound2-data 2>/dev/null |
    python3 -c '
import functools, re, subprocess, sys
def newer(a, b):
    if a[1] == b[1]: return 0
    return 1 if subprocess.run(["dpkg", "--compare-versions", a[1], "lt", b[1]]).returncode == 0 else -1
parts = {"kernel": [], "busybox-static": [], "libasound2-data": []}
for record in sys.stdin.read().split("\n\n"):
    fields = dict(re.findall(r"^([A-Za-z-]+): (.*)$", record, re.M))
    name, version = fields.get("Package"), fields.get("Version")
    if name == "linux-image-armmp":
        kernel = re.match(r"(linux-image-\S+) \(= ([^)]+)\)", fields.get("Depends", ""))
        if kernel: parts["kernel"].append(kernel.groups())
    elif name in parts:
        parts[name].append((name, version))
for part, found in parts.items():
    for name, version in sorted(set(found), key=functools.cmp_to_key(newer)):
        print(part, name, version)'
}

# Downloads (once, into the package state's archive folder) the newest version of a part
# that the archive serves; prints its file.
fetch() {  # part, candidates
  local part name version file
  while read -r part name version; do
    [[ "$part" == "$1" ]] || continue
    # apt writes an epoch's colon into the file name as %3a
    file=$(ls "$state/cache/archives/${name}_${version/:/%3a}_"*.deb 2>/dev/null | head -n 1 || true)
    if [[ -z "$file" ]] && (cd "$state/cache/archives" &&
          apt-get -qq "${apt_armhf[@]}" download "$name=$version" >/dev/null 2>&1); then
      file=$(ls "$state/cache/archives/${name}_${version/:/%3a}_"*.deb | head -n 1)
    fi
    if [[ -n "$file" ]]; then echo "$file"; return; fi
    log "$name $version: the archive does not serve it"
  done <<<"$2"
  log "no version of the $1 part can be fetched"
  return 1
}

# The kernel, busybox and ALSA's files: one file a line.
fetch_all() {
  local found part
  found=$(candidates)
  for part in kernel busybox-static libasound2-data; do fetch "$part" "$found" || return 1; done
}

# Once more after fresh lists when a file is not served any more.
if ! files=$(fetch_all); then
  update_lists
  files=$(fetch_all) || { log "the parts cannot be fetched"; exit 1; }
fi
mapfile -t debs <<<"$files"

manifest=""
for deb in "${debs[@]}"; do
  manifest+="package $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"$'\n'
done
manifest+="modules ${MODULES[*]}"$'\n'
manifest+="recipe $(cat tools/boot-parts.sh tools/kernel_modules.py | sha256sum | cut -c1-16)"$'\n'
key=$(printf '%s' "$manifest" | sha256sum | cut -c1-16)
parts="$cache/boot-$key"
if [[ -f "$parts/.complete" ]]; then echo "$parts"; exit 0; fi

exec 9>"$cache/boot-$key.lock"
flock 9
if [[ -f "$parts/.complete" ]]; then echo "$parts"; exit 0; fi
started=$SECONDS
log "unpacking the kernel, busybox and ALSA's configuration into $parts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/root"; done
rm -rf "$parts"
mkdir -p "$parts/modules" "$parts/share"
cp "$(ls "$work"/root/boot/vmlinuz-* | head -n 1)" "$parts/vmlinuz"
: >"$parts/modules/order"
for module in $(python3 tools/kernel_modules.py "$(ls -d "$work"/root/lib/modules/* | head -n 1)" \
                  "${MODULES[@]}"); do
  name=$(basename "$module" .ko)
  cp "$module" "$parts/modules/$name.ko"
  echo "$name" >>"$parts/modules/order"
done
cp "$work/root/bin/busybox" "$parts/busybox"
cp -r "$work/root/usr/share/alsa" "$parts/share/alsa"
printf '%s' "$manifest" >"$parts/manifest"
touch "$parts/.complete"
log "unpacked in $((SECONDS - started)) s"
echo "$parts"
