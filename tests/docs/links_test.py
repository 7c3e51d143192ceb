#!/usr/bin/env python3
"""The README and the notes under docs/ point only at what exists: every relative link and
picture names a file of the tree, and every #anchor a heading of the file it points into
(anchors made from headings as GitHub makes them).

Usage: links_test.py SOURCE_DIR"""
import glob
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#+ (.*)")


def outside_fences(path):
    """(line number, line) of each line of a Markdown file that is not inside a code block."""
    fence = False
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        if line.startswith("```"):
            fence = not fence
        elif not fence:
            yield number, line


def anchors(path):
    found = set()
    for _, line in outside_fences(path):
        heading = HEADING.match(line)
        if heading:
            text = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower())
            found.add(text.replace(" ", "-"))
    return found


def broken_links(source_dir):
    pages = [os.path.join(source_dir, "README.md")]
    pages += sorted(glob.glob(os.path.join(source_dir, "docs", "*.md")))
    broken = []
    for page in pages:
        for number, line in outside_fences(page):
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                path, _, anchor = target.partition("#")
                full = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                where = f"{os.path.relpath(page, source_dir)}:{number}"
                if not os.path.isfile(full):
                    broken.append(f"{where}: no file {target}")
                elif anchor and full.endswith(".md") and anchor not in anchors(full):
                    broken.append(f"{where}: no heading for #{anchor}")
    return pages, broken


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    pages, broken = broken_links(argv[1])
    for line in broken:
        print(line)
    print(f"{len(pages)} pages, {len(broken)} broken links")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
