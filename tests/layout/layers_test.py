#!/usr/bin/env python3
"""The layers as the build keeps them: every product folder names the folders it builds on
(tapwise_folder ... USES in its CMakeLists.txt), the names form no circle, every include of
the folder's own code is of a folder it names, and the compiler itself refuses an include
against the layers: a file compiled as part of a folder cannot reach a folder above it.

Usage: layers_test.py SOURCE_DIR BUILD_DIR"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

FOLDER_CALL = re.compile(r"tapwise_folder\((\w+)(.*?)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/', re.M)


def declared_folders(source_dir):
    """{folder: set of folders it uses}, from every folder's CMakeLists.txt."""
    uses = {}
    for entry in sorted(os.listdir(source_dir)):
        cmake = os.path.join(source_dir, entry, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            continue
        for name, rest in FOLDER_CALL.findall(open(cmake).read()):
            words = rest.split()
            uses[name] = set(words[words.index("USES") + 1:]) if "USES" in words else set()
    return uses


def circle(uses):
    """A list of folders that go round, or None."""
    state = {}

    def visit(folder, path):
        if state.get(folder) == "open":
            return path[path.index(folder):] + [folder]
        if state.get(folder) == "done":
            return None
        state[folder] = "open"
        for used in sorted(uses.get(folder, ())):
            found = visit(used, path + [folder])
            if found:
                return found
        state[folder] = "done"
        return None

    for folder in sorted(uses):
        found = visit(folder, [])
        if found:
            return found
    return None


def reachable(uses, folder):
    seen, todo = set(), [folder]
    while todo:
        for used in uses.get(todo.pop(), ()):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def undeclared_includes(source_dir, uses):
    faults = []
    for folder in sorted(uses):
        allowed = reachable(uses, folder) | {folder}
        for name in sorted(os.listdir(os.path.join(source_dir, folder))):
            if not name.endswith((".cpp", ".h", ".c")):
                continue
            text = open(os.path.join(source_dir, folder, name)).read()
            for included in INCLUDE.findall(text):
                if included not in allowed:
                    faults.append(f"{folder}/{name} includes {included}/, which {folder} does not use")
    return faults


def compile_as(build_dir, folder_source, text):
    """Compiles text with the flags of one of the folder's own files; (status, errors)."""
    commands = json.load(open(os.path.join(build_dir, "compile_commands.json")))
    entry = next(e for e in commands if os.path.realpath(e["file"]) == os.path.realpath(folder_source))
    arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    with tempfile.TemporaryDirectory() as scratch:
        probe = os.path.join(scratch, "probe.cpp")
        open(probe, "w").write(text)
        kept, skip = [], False
        for argument in arguments[1:]:
            if skip:
                skip = False
                continue
            if argument in ("-o", "-c", "-MF", "-MT", "-MQ"):
                skip = argument != "-c"
                continue
            if os.path.realpath(argument) == os.path.realpath(folder_source) or argument.startswith("-M"):
                continue
            kept.append(argument)
        ran = subprocess.run([arguments[0], *kept, "-fsyntax-only", probe], cwd=entry["directory"],
                             capture_output=True, text=True)
    return ran.returncode, ran.stderr


def main():
    source_dir, build_dir = sys.argv[1], sys.argv[2]
    uses = declared_folders(source_dir)
    faults = []
    if "platform" not in uses or "app" not in uses:
        faults.append(f"the folders' libraries were not found: {sorted(uses)}")
    unknown = {used for folder in uses for used in uses[folder]} - set(uses)
    if unknown:
        faults.append(f"folders used but not declared: {sorted(unknown)}")
    found = circle(uses)
    if found:
        faults.append("the folders go round: " + " -> ".join(found))
    faults += undeclared_includes(source_dir, uses)
    # the compiler's own refusal: screen sits below app and above text
    screen_source = os.path.join(source_dir, "screen", "screen.cpp")
    status, errors = compile_as(build_dir, screen_source, '#include "text/text.h"\n')
    if status != 0:
        faults.append("a file of screen/ cannot include text/, which it uses:\n" + errors)
    status, errors = compile_as(build_dir, screen_source, '#include "app/app.h"\n')
    if status == 0 or "app/app.h" not in errors:
        faults.append("a file of screen/ could include app/, a folder above it")
    for fault in faults:
        print("layers:", fault)
    if not faults:
        print(f"layers: {len(uses)} folders, no circle, every include declared; an include against them fails")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
