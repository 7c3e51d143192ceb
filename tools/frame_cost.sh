#!/usr/bin/env bash
# Instructions and heap allocations per frame of the whole program, for four scenes:
# bench/frame_driver runs the frames on a clock that does not sleep, with the pen played
# through the scripted touch panel; the measured frames lie between two marker calls.
#   x86-64: a Release build, counted by callgrind (valgrind) inside FrameDriverRun.
#   ARM:    the handheld cross build (Release), run under qemu-arm -cpu arm926 and counted
#           by the TCG plugin bench/qemu_insn_count.c between the calls of FrameDriverMark:
#           arm the dynamic build for Debian armel, static the package's static build.
#   start:  instructions from exec to the first presented frame (the return from the first
#           ScreenPresent) of the program itself, started with no option and SDL's dummy
#           drivers under qemu-arm, the dynamic build against the static one.
# Usage: tools/frame_cost.sh [x86|arm|static|start|both|all] [frames]
#   (both: x86 and arm, as before; all: every one; both and 200 frames by default)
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
  cmake -S . -B build-perf -DCMAKE_BUILD_TYPE=Release -DTAPWISE_BENCH=ON -DTAPWISE_TESTS=ON >/dev/null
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

plugin() {  # the counting plugin, compiled for this machine's qemu
  local plugin=build-perf-arm/libqemu_insn_count.so
  mkdir -p build-perf-arm
  cc -shared -fPIC -O2 -o "$plugin" bench/qemu_insn_count.c
  echo "$plugin"
}

dynamic_build() {  # target
  tools/setup.sh arm >/dev/null
  cmake -S . -B build-perf-arm -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-linux-gnueabi.cmake" \
    -DTAPWISE_PLATFORM=handheld -DCMAKE_BUILD_TYPE=Release -DTAPWISE_BENCH=ON -DTAPWISE_TESTS=ON >/dev/null
  cmake --build build-perf-arm --target "$1" -j2 -- --no-print-directory >/dev/null
}

static_build() {  # target
  local tree
  tree=$(tools/handheld-libs.sh)
  cmake -S . -B build-perf-static -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-linux-musleabi.cmake" \
    -DTAPWISE_HANDHELD_TREE="$tree" -DTAPWISE_PLATFORM=handheld -DCMAKE_BUILD_TYPE=Release \
    -DTAPWISE_BENCH=ON -DTAPWISE_TESTS=ON >/dev/null
  cmake --build build-perf-static --target "$1" -j2 -- --no-print-directory >/dev/null
}

arm_frames() {  # build folder, title, qemu options...
  local dir=$1 title=$2 plugin out
  shift 2
  plugin=$(plugin)
  out=$(mktemp)
  table_head "$title"
  for scene in "${scenes[@]}"; do
    qemu-arm -cpu arm926 "$@" -plugin "$plugin" "$dir/bench/frame_driver" \
      "$dir/run" "$scene" "$frames" >"$out.stdout" 2>"$out"
    row "$scene" "$(sed -n 's/^instructions //p' "$out")" "$(allocations <"$out.stdout")"
  done
  rm -f "$out" "$out.stdout"
}

arm() {
  dynamic_build frame_driver
  arm_frames build-perf-arm "ARM, arm926, dynamic build (qemu-arm with bench/qemu_insn_count.c)" \
    -L "${TAPWISE_ARMEL_ROOT:-/opt/tapwise-armel}"
}

static() {
  static_build frame_driver
  arm_frames build-perf-static "ARM, arm926, static build (qemu-arm with bench/qemu_insn_count.c)"
}

# From exec to the return from the first ScreenPresent: the program with no option, as a
# device starts it, on SDL's dummy drivers; the plugin ends the run there.
start_count() {  # build folder, qemu options...
  local dir=$1 plugin
  shift
  plugin=$PWD/$(plugin)
  (cd "$dir/run" && qemu-arm -cpu arm926 "$@" -E SDL_VIDEODRIVER=dummy \
     -E SDL_AUDIODRIVER=dummy -plugin "$plugin",return=_Z13ScreenPresentP6Screen ./tapwise \
     2>&1 >/dev/null | sed -n 's/^instructions //p')
}

start() {
  dynamic_build tapwise
  static_build tapwise
  local dynamic static
  dynamic=$(start_count build-perf-arm -L "${TAPWISE_ARMEL_ROOT:-/opt/tapwise-armel}")
  static=$(start_count build-perf-static)
  echo
  echo "ARM, arm926: instructions from exec to the first presented frame"
  echo
  echo "| build | instructions | share of the dynamic build's |"
  echo "|---|---:|---:|"
  awk -v d="$dynamic" -v s="$static" '
    function grouped(v,   t) {
      t = sprintf("%d", v)
      while (t ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", t)
      return t
    }
    BEGIN {
      printf "| dynamic (Debian armel libraries) | %s | 100 %% |\n", grouped(d)
      printf "| static (the handheld package) | %s | %.1f %% |\n", grouped(s), 100 * s / d
    }'
}


case "$which" in
  x86) x86 ;;
  arm) arm ;;
  static) static ;;
  start) start ;;
  both) x86; arm ;;
  all) x86; arm; static; start ;;
  *) echo "usage: tools/frame_cost.sh [x86|arm|static|start|both|all] [frames]" >&2; exit 2 ;;
esac
