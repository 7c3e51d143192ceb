#!/usr/bin/env python3
"""The modules of an unpacked Debian kernel that the named modules need, with them.

Usage: kernel_modules.py MODULES_DIR NAME...
MODULES_DIR is a kernel's lib/modules/VERSION folder as its package unpacks (Debian ships no
modules.dep: depmod makes it when the package is installed). Each module's needs come from
its own .modinfo section ("depends="). Prints one module file a line, each after the ones it
needs, so that loading them in that order (insmod) never misses a symbol. Module names
match with '-' and '_' alike, as the kernel's own tools do.
"""
import os
import struct
import sys


def modinfo(path):
    """The fields of a 32-bit little-endian module's .modinfo section."""
    data = open(path, "rb").read()
    if data[:4] != b"\x7fELF" or data[4] != 1 or data[5] != 1:
        raise ValueError(path + ": not a 32-bit little-endian ELF file")
    section_offset = struct.unpack_from("<I", data, 0x20)[0]
    entry_size, count, names_index = struct.unpack_from("<HHH", data, 0x2E)

    def section(index):  # name offset, file offset, size
        fields = struct.unpack_from("<IIIIII", data, section_offset + index * entry_size)
        return fields[0], fields[4], fields[5]

    names = section(names_index)[1]
    for index in range(count):
        name, offset, size = section(index)
        start = names + name
        if data[start:data.index(b"\0", start)] == b".modinfo":
            fields = data[offset:offset + size].decode("utf-8", "replace").split("\0")
            return dict(field.split("=", 1) for field in fields if "=" in field)
    return {}


def key(name):
    return name.replace("-", "_")


def modules_of(folder):
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            if name.endswith(".ko"):
                found[key(name[:-3])] = os.path.join(root, name)
    return found


def load_order(folder, wanted):
    found = modules_of(folder)
    order = []

    def add(name, chain):
        name = key(name)
        if name in order:
            return
        if name in chain:
            raise ValueError("modules need each other: " + " -> ".join(chain + [name]))
        if name not in found:
            raise ValueError("no module " + name + (" (needed by " + chain[-1] + ")" if chain else ""))
        for need in filter(None, modinfo(found[name]).get("depends", "").split(",")):
            add(need, chain + [name])
        order.append(name)

    for name in wanted:
        add(name, [])
    return [found[name] for name in order]


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        for path in load_order(argv[1], argv[2:]):
            print(path)
    except ValueError as error:
        print("kernel_modules.py: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
