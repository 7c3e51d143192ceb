#!/usr/bin/env bash
# Builds the program and runs it from the ready-to-run folder. Without a display it runs
# under Xvfb, saves a few screenshots into build/screenshots and then asks it to quit.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh run
tools/build.sh build
cd build/run
if [[ -n "${DISPLAY:-}" ]]; then
  exec ./tapwise
fi

shots=$(pwd)/../screenshots
mkdir -p "$shots"
Xvfb :77 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=:77
sleep 1
./tapwise &
program=$!
sleep 1.5
for i in 1 2 3; do
  import -window root -crop 320x240+0+0 "$shots/frame$i.png"
  sleep 0.5
done
window=$(xdotool search --name "VORN Tapwise" | head -n 1 || true)
if [[ -n "$window" ]]; then
  xdotool key --window "$window" Escape
else
  kill -INT $program
fi
status=0
wait $program || status=$?
echo "The program ended with status $status."
echo "Screenshots: $shots/frame1.png $shots/frame2.png $shots/frame3.png"
