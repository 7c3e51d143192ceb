#!/usr/bin/env bash
# The guard rails CI keeps: the code as clang-format writes it (.clang-format), and cppcheck
# and clang-tidy (.clang-tidy) with nothing to report. A false report is silenced where it
# stands, with its reason, never here.
# Usage: tools/lint.sh [BUILD_DIR]   (a configured build: its compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ -f "$build/compile_commands.json" ]] || { echo "lint: configure $build first (tools/build.sh $build)" >&2; exit 2; }
jobs=$(nproc)

echo "== clang-format"
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror

echo "== cppcheck"
cppcheck --project="$build/compile_commands.json" --library=googletest \
  --enable=warning,performance,portability --inline-suppr --error-exitcode=1 --quiet -j "$jobs"

# The program's own code; tests and benchmarks go through cppcheck above.
echo "== clang-tidy"
python3 - "$build" <<'PY' | xargs -0 -n 4 -P "$jobs" clang-tidy -p "$build" --quiet 2> >(grep -v 'warnings generated' >&2)
import json, os, sys
root = os.getcwd()
product = ("app", "calibrate", "demo", "input", "pixels", "platform", "probe", "screen",
           "session", "sound", "testmode", "text")
files = sorted({e["file"] for e in json.load(open(os.path.join(sys.argv[1], "compile_commands.json")))
                if os.path.relpath(e["file"], root).split(os.sep)[0] in product})
sys.stdout.write("\0".join(files))
PY
echo "lint: clean"
