#!/usr/bin/env bash
# Runs a command on a display of its own under Xvfb. Exits 77 (skipped) when Xvfb or
# xdotool is not installed.
set -euo pipefail
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true; rm -rf "$work"' EXIT
# Xvfb writes its display number once it accepts connections
for _ in $(seq 200); do
  [[ -s "$work/display" ]] && break
  kill -0 $server 2>/dev/null || { cat "$work/xvfb.log"; exit 1; }
  sleep 0.05
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
# and takes clients a moment later; -noreset keeps this probe from restarting it
for _ in $(seq 200); do
  xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.05
done
export SDL_VIDEODRIVER=x11
"$@"
