#!/usr/bin/env bash
# Builds the program and runs it from the ready-to-run folder. Without a display it plays
# the program under Xvfb the way a person would (mouse as pen, keys as pad), saves the
# screenshots into build/screenshots and ends it with a quit request.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh run
tools/build.sh build
if [[ -n "${DISPLAY:-}" ]]; then
  cd build/run
  exec ./tapwise
fi
python3 tools/window_story.py build/run build/screenshots
echo "Screenshots: $(pwd)/build/screenshots/"
