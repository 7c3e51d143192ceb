#!/usr/bin/env bash
# The program's CPU use while idle on its start view, in a real window under Xvfb: the
# user and system time of the process (/proc/PID/stat) over a span, as a share of one core.
# Usage: tools/idle_cpu.sh [RUN_DIR] [seconds]     (build-perf/run, 20 s by default)
set -euo pipefail
cd "$(dirname "$0")/.."
run=${1:-build-perf/run}
span=${2:-20}
if [[ "$run" == build-perf/run ]]; then
  cmake -S . -B build-perf -DCMAKE_BUILD_TYPE=Release -DTAPWISE_BENCH=ON -DTAPWISE_TESTS=OFF >/dev/null
  cmake --build build-perf --target tapwise -j2 -- --no-print-directory >/dev/null
fi
# Xvfb picks a free display itself and writes its number once it accepts connections
numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x16 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
xvfb=$!
program=
stop() {
  [[ -n "$program" ]] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  kill "$xvfb" 2>/dev/null || true
  rm -f "$numberFile" "${log:-}"
}
trap stop EXIT
for _ in $(seq 100); do
  [[ -s "$numberFile" ]] && break
  sleep 0.1
done
display=:$(cat "$numberFile")
log=$(mktemp)
ticks() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }
threads() { ls "/proc/$program/task" | wc -l; }
(cd "$run" && DISPLAY=$display SDL_AUDIODRIVER=dummy exec ./tapwise >"$log" 2>&1) &
program=$!
sleep 3  # past start-up: the picture and sound decoding are not idle time
if [[ ! -e /proc/$program/stat ]]; then
  wait "$program" || true
  program=
  echo "the program did not start:" >&2
  cat "$log" >&2
  exit 1
fi
before=$(ticks)
sleep "$span"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$span" -v n="$(threads)" \
  'BEGIN { printf "idle CPU: %.2f %% of a core over %d s (%d threads)\n", 100 * t / hz / s, s, n }'
