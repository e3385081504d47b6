#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the include graph of the sources against the layers of the project.

Bottom up, the library is usb -> channels -> protocol -> api; the virtual programmer and the
scripted test device sit on the device layer; the hosts (station, basicsdemo, cli) see of the
library only its public headers; the kit sits below the station, the record store beside the
command line, and the memory-image files below both hosts that save read-backs. An include that points up, or a host that reaches into the library, fails.

Usage: include_graph.py [ROOT]   (default: the repository this script lives in)
"""
import os
import re
import sys

PUBLIC_HEADERS = {
    "library/api/tavoxlink.h",
    "library/api/tavoxlink_functions.h",
    "library/api/tavoxlink.hpp",
}

# What each part may include besides itself. "public" is the library's public headers: the
# contract the whole library serves (result codes, the card-name rule), which include nothing of
# it, so the layers that give those results may use them.
ALLOWED = {
    "usb": set(),
    "channels": {"usb", "public"},
    "protocol": {"usb", "channels", "public"},
    "api": {"usb", "channels", "protocol", "public"},
    "sim": {"usb", "images"},
    "scripted-device": {"usb"},
    "kit": set(),
    "store": set(),
    "images": set(),
    "station": {"public", "kit", "store", "images"},
    "basicsdemo": {"public"},
    "cli": {"public", "store", "images"},
}

# Single files that legitimately join parts, and why.
JOINS = {
    # The shared library's own assembly: it offers the simulator as one of its buses.
    ("library/api/bus_providers.cpp", "sim"),
}

# Known crossings in files that another branch is reshaping at the same time; each names who
# removes it. Remove an entry once its file is clean.
KNOWN_EXCEPTIONS: set = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".def", ".inc")


def part_of(path):
    """The part a file belongs to, or None for files the layers do not govern (tests, benches)."""
    if path in PUBLIC_HEADERS:
        return "public"
    first, _, rest = path.partition("/")
    if first == "library":
        return rest.partition("/")[0] or None
    if first in ("sim", "kit", "store", "images", "station", "basicsdemo", "cli"):
        return first
    if path.startswith("tests/support/scripted_device."):
        return "scripted-device"
    return None


# Every include root of the tree. An include is looked up in the including file's own folder,
# then in its part's roots, then in all of these: a crossing is found even where the build would
# not let it compile.
EVERY_ROOT = ["library", "", "library/api", "station", "basicsdemo", "cli/core", "cli", "store",
              "tests/support", "tests/sim"]
OWN_ROOTS = {
    "library": ["library"],
    "sim": ["", "library"],
    "kit": [""],
    "store": ["store"],
    "station": ["station", ""],
    "basicsdemo": ["basicsdemo"],
    "cli": ["cli/core", "cli"],
    "tests": ["tests/support", "tests/sim"],
}


def include_roots(path):
    return OWN_ROOTS.get(path.partition("/")[0], []) + EVERY_ROOT


def resolve(root, path, name):
    for folder in [os.path.dirname(path)] + include_roots(path):
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None  # generated (moc, ui) or a system header


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if not (rel == "." and (d.startswith("build") or d.startswith(".")))]
        for f in files:
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, f))


def violations(root):
    found = []
    for path in sorted(sources(root)):
        source = part_of(path)
        if source is None or source == "public":
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            target_path = resolve(root, path, name)
            if target_path is None:
                continue
            target = part_of(target_path)
            if target is None:
                found.append((path, name, f"reaches outside the product ({target_path})"))
                continue
            if target == source or target in ALLOWED[source] or (path, target) in JOINS:
                continue
            if (path, name) in KNOWN_EXCEPTIONS:
                continue
            found.append((path, name, f"{source} may not include {target} ({target_path})"))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.dirname(os.path.abspath(__file__))))
    found = violations(root)
    for path, name, why in found:
        print(f"{path}: #include \"{name}\": {why}")
    if found:
        print(f"{len(found)} include(s) break the layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
