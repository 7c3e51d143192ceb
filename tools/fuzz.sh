#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz and runs each in turn.
# Usage: tools/fuzz.sh [seconds per target, default 10; 0 for no time limit] [libFuzzer options...]
# Seeds come from tests/fuzz/corpus/TARGET/; what a run finds is kept in build-fuzz/corpus/TARGET/,
# and inputs that fail are written to build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
root=$(pwd)
build=$root/build-fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTAPWISE_FUZZ=ON -DTAPWISE_TESTS=OFF >/dev/null
cmake --build "$build" --target tapwise_fuzz_targets -j "$(nproc)" -- --no-print-directory

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
mkdir -p "$build/artifacts"
status=0
for target in "$build"/fuzz/*; do
  [[ -x "$target" && -f "$target" ]] || continue
  name=$(basename "$target")
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [[ -d "$root/tests/fuzz/corpus/$name" ]] && seeds+=("$root/tests/fuzz/corpus/$name")
  if [[ "$seconds" == 0 ]]; then echo "== $name"; else echo "== $name: $seconds s"; fi
  "$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" "$@" "$corpus" "${seeds[@]}" </dev/null || status=$?
done
exit $status
