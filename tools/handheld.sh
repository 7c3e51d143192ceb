#!/usr/bin/env bash
# The handheld build: cross-built for ARM (armel, soft-float) with the real touch device.
#   tools/handheld.sh build   the ready-to-run folder build-arm/run/ (program and data)
#   tools/handheld.sh test    every test built for ARM and run under qemu-arm, headless
set -euo pipefail
cd "$(dirname "$0")/.."
command=${1:-}
if [[ "$command" != build && "$command" != test ]]; then
  echo "usage: tools/handheld.sh build|test" >&2
  exit 2
fi

tools/setup.sh arm
cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/arm-linux-gnueabi.cmake" \
  -DTAPWISE_PLATFORM=handheld -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

if [[ "$command" == build ]]; then
  cmake --build build-arm --target tapwise -j "$(nproc)" -- --no-print-directory
  echo "Copy the folder build-arm/run/ onto the device and start tapwise from inside it."
else
  cmake --build build-arm -j "$(nproc)" -- --no-print-directory
  cd build-arm
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j "$(nproc)"
fi
