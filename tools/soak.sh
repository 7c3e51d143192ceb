#!/usr/bin/env bash
# The long run of the whole program (tests/soak/soak.cpp) three ways: under the address and
# undefined-behaviour sanitizers; in the plain build, where its resident memory must stay
# flat from the time every kind of event has happened (and step 1000) to the end; and under
# valgrind's memcheck, where no invalid access and nothing definitely or indirectly lost may
# show.
# Usage: tools/soak.sh [steps, default 100000] [steps under valgrind, default 10000] [seed, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
steps=${1:-100000}
valgrind_steps=${2:-10000}
seed=${3:-1}
command -v valgrind >/dev/null || tools/setup.sh extra
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

build_soak() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" --target soak -j "$(nproc)" -- --no-print-directory >/dev/null
}

echo "== soak under the sanitizers: $steps steps"
build_soak build-asan -DTAPWISE_SANITIZE=address,undefined
# the sanitizers' allocator keeps freed memory on purpose, so its growth is only shown
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  build-asan/tests/soak "$steps" "$seed" 0

echo "== soak in the plain build: $steps steps, resident memory judged"
build_soak build
build/tests/soak "$steps" "$seed"

echo "== soak under valgrind memcheck: $valgrind_steps steps"
valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect \
  build/tests/soak "$valgrind_steps" "$seed" 0
echo "== soak: no finding"
