#!/usr/bin/env bash
# Runs a command on a display of its own under Xvfb (the tests of the desktop panel on a
# real X server, and tools/window_story.py). Exits 77 (skipped) when Xvfb or xdotool is not
# installed. The command finds the display in DISPLAY and in TAPWISE_XVFB_DISPLAY.
set -euo pipefail
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true; rm -rf "$work"' EXIT
# Xvfb writes its display number once it accepts connections, and takes clients a moment
# later; a busy machine only takes longer. It resets whenever its last client leaves, as X
# servers do, and the program starts on such a server all the same.
deadline=$((SECONDS + 120))
until [[ -s "$work/display" ]]; do
  kill -0 $server 2>/dev/null || { cat "$work/xvfb.log"; exit 1; }
  (( SECONDS < deadline )) || { echo "Xvfb did not start"; exit 1; }
  sleep 0.05
done
export DISPLAY=":$(head -n 1 "$work/display")"
until xdotool getmouselocation >/dev/null 2>&1; do
  (( SECONDS < deadline )) || { echo "Xvfb takes no clients"; exit 1; }
  sleep 0.05
done
export SDL_VIDEODRIVER=x11 TAPWISE_XVFB_DISPLAY="$DISPLAY"
"$@"
