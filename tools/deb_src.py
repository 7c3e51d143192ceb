#!/usr/bin/env python3
"""Source entries for `apt-get source`, derived from this machine's own apt sources.

Takes every binary index apt reads from the Debian archive (`apt-get indextargets`, Origin
Debian: the main archive and its security archive alike) and writes the same archives,
suites and components as deb-src, with the Signed-By of the entry they come from, into a
file of their own. Nothing is written when apt already has Debian source indexes
for all of them. Prints "present" when it has, "update" when apt-get update is due (the file
was written now or before, and its indexes have not been fetched yet), and fails when apt
reads no Debian archive (or has no package lists yet).

Usage: tools/deb_src.py [--check] [FILE]
  (default FILE /etc/apt/sources.list.d/tapwise-deb-src.sources; --check writes nothing)
"""
import os
import re
import subprocess
import sys

DEFAULT_FILE = "/etc/apt/sources.list.d/tapwise-deb-src.sources"
FIELDS = ["TARGET_OF", "REPO_URI", "RELEASE", "COMPONENT", "ORIGIN", "SOURCESENTRY", "FILENAME"]


def index_targets():
    form = "\t".join("$(%s)" % field for field in FIELDS)
    out = subprocess.run(["apt-get", "indextargets", "--format", form],
                         check=True, capture_output=True, text=True).stdout
    return [dict(zip(FIELDS, line.split("\t"))) for line in out.splitlines() if line]


def deb822_stanza(path, number):
    """The fields of the NUMBERth stanza (from 1) of a deb822 sources file, keys lowercased;
    a field's continuation lines stay part of its value."""
    stanzas, fields, key = [], {}, None
    with open(path, encoding="utf-8") as sources:
        for line in sources.read().splitlines() + [""]:
            if line.startswith("#"):
                continue
            if not line.strip():
                if fields:
                    stanzas.append(fields)
                fields, key = {}, None
            elif line[0] in " \t" and key is not None:
                fields[key] += "\n" + line
            elif ":" in line:
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
    return stanzas[number - 1] if 0 < number <= len(stanzas) else {}


def signed_by(entry):
    """The Signed-By of the sources entry "FILE:N" (a stanza or a one-line entry), or None."""
    path, _, number = entry.rpartition(":")
    if not path or not number.isdigit():
        return None
    try:
        if path.endswith(".sources"):
            return deb822_stanza(path, int(number)).get("signed-by")
        with open(path, encoding="utf-8") as sources:
            line = sources.read().splitlines()[int(number) - 1]
    except (OSError, IndexError):
        return None
    options = re.match(r"\s*deb(-src)?\s+\[([^\]]*)\]", line)
    if options:
        for option in options.group(2).split():
            if option.lower().startswith("signed-by="):
                return option.split("=", 1)[1]
    return None


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [arg for arg in args if arg != "--check"]
    path = args[0] if args else DEFAULT_FILE
    targets = [t for t in index_targets() if t["ORIGIN"] == "Debian"]
    binary = [t for t in targets if t["TARGET_OF"] == "deb"]
    if not binary:
        print("apt reads no Debian archive here (no package lists yet?)", file=sys.stderr)
        return 1
    # a source index counts once apt has fetched it
    have = {(t["REPO_URI"], t["RELEASE"], t["COMPONENT"])
            for t in targets if t["TARGET_OF"] == "deb-src" and os.path.exists(t["FILENAME"])}
    # one stanza per archive and key, its suites and components in apt's order
    stanzas = {}
    wanted = set()
    for target in binary:
        triple = (target["REPO_URI"], target["RELEASE"], target["COMPONENT"])
        wanted.add(triple)
        key = (target["REPO_URI"], signed_by(target["SOURCESENTRY"]))
        suites, components = stanzas.setdefault(key, ([], []))
        if target["RELEASE"] not in suites:
            suites.append(target["RELEASE"])
        if target["COMPONENT"] not in components:
            components.append(target["COMPONENT"])
    if wanted <= have:
        print("present")
        return 0
    lines = ["# Written by tools/deb_src.py: the Debian archives apt reads, as source entries."]
    for (uri, key), (suites, components) in stanzas.items():
        lines += ["", "Types: deb-src", "URIs: " + uri, "Suites: " + " ".join(suites),
                  "Components: " + " ".join(components)]
        if key:
            lines.append("Signed-By: " + key)
    text = "\n".join(lines) + "\n"
    try:
        with open(path, encoding="utf-8") as current:
            unchanged = current.read() == text
    except OSError:
        unchanged = False
    if not unchanged and not check:
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
    print("update")
    return 0

if __name__ == "__main__":
    sys.exit(main())
