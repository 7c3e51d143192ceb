#!/usr/bin/env bash
# Builds and runs every test headless. In CI the tests run a second time in a build with
# the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
groups=()
[[ "${CI:-}" == "true" ]] && groups+=(run extra)
tools/setup.sh "${groups[@]}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

tools/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)")

if [[ "${CI:-}" == "true" ]]; then
  tools/build.sh build-asan -DTAPWISE_SANITIZE=address,undefined
  (cd build-asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
     UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
fi

# CI also builds every test for the handheld and runs it under qemu-arm.
if [[ "${CI:-}" == "true" ]]; then
  tools/handheld.sh test
fi
