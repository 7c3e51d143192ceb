#!/usr/bin/env bash
# Instructions and heap allocations per frame of the whole program, for four scenes:
# bench/frame_driver runs the frames on a clock that does not sleep, with the pen played
# through the scripted touch panel; the measured frames lie between two marker calls.
#   x86-64: a Release build, counted by callgrind (valgrind) inside FrameDriverRun.
#   ARM:    the handheld cross build (Release), run under qemu-arm -cpu arm926 and counted
#           by the TCG plugin bench/qemu_insn_count.c between the calls of FrameDriverMark.
# Usage: tools/frame_cost.sh [x86|arm|both] [frames]      (both, 200 frames by default)
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-both}
frames=${2:-200}
scenes=(start play turn glide)
declare -A label=(
  [start]="demo one start view, nothing moving"
  [play]="demo one play view, pen up"
  [turn]="demo one, the square turned by the pen every frame"
  [glide]="demo two, the disc gliding")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

table_head() {
  echo
  echo "$1: instructions per frame ($frames frames a scene)"
  echo
  echo "| scene | instructions per frame | heap allocations per frame |"
  echo "|---|---:|---:|"
}

row() {  # scene, total instructions, allocations in the measured frames
  awk -v name="${label[$1]}" -v total="$2" -v allocs="$3" -v n="$frames" '
    function grouped(v,   s) {
      s = sprintf("%d", v)
      while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s)
      return s
    }
    BEGIN { printf "| %s | %s | %g |\n", name, grouped(int(total / n + 0.5)), allocs / n }'
}

allocations() { sed -n 's/^allocations \([0-9]*\) .*/\1/p'; }

x86() {
  cmake -S . -B build-perf -DCMAKE_BUILD_TYPE=Release -DTAPWISE_BENCH=ON -DTAPWISE_TESTS=OFF \
    >/dev/null
  cmake --build build-perf --target frame_driver -j2 -- --no-print-directory >/dev/null
  local driver=build-perf/bench/frame_driver out
  out=$(mktemp)
  table_head "x86-64 (callgrind)"
  for scene in "${scenes[@]}"; do
    valgrind --tool=callgrind --toggle-collect=FrameDriverRun --callgrind-out-file="$out" \
      "$driver" build-perf/run "$scene" "$frames" >"$out.stdout" 2>/dev/null
    row "$scene" "$(sed -n 's/^totals: *//p' "$out")" "$(allocations <"$out.stdout")"
  done
  rm -f "$out" "$out.stdout"
}

arm() {
  tools/setup.sh arm >/dev/null
  local root=${TAPWISE_ARMEL_ROOT:-/opt/tapwise-armel}
  cmake -S . -B build-perf-arm -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-linux-gnueabi.cmake" \
    -DTAPWISE_PLATFORM=handheld -DCMAKE_BUILD_TYPE=Release -DTAPWISE_BENCH=ON \
    -DTAPWISE_TESTS=OFF >/dev/null
  cmake --build build-perf-arm --target frame_driver -j2 -- --no-print-directory >/dev/null
  local plugin=build-perf-arm/libqemu_insn_count.so out
  cc -shared -fPIC -O2 -o "$plugin" bench/qemu_insn_count.c
  out=$(mktemp)
  table_head "ARM, arm926 (qemu-arm with bench/qemu_insn_count.c)"
  for scene in "${scenes[@]}"; do
    qemu-arm -cpu arm926 -L "$root" -plugin "$plugin" build-perf-arm/bench/frame_driver \
      build-perf-arm/run "$scene" "$frames" >"$out.stdout" 2>"$out"
    row "$scene" "$(sed -n 's/^instructions //p' "$out")" "$(allocations <"$out.stdout")"
  done
  rm -f "$out" "$out.stdout"
}

case "$which" in
  x86) x86 ;;
  arm) arm ;;
  both) x86; arm ;;
  *) echo "usage: tools/frame_cost.sh [x86|arm|both] [frames]" >&2; exit 2 ;;
esac
