#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the include graph of the sources against the layers of the project.

Bottom up, the library is usb -> channels -> protocol -> api, with its public headers as the
contract it serves; the virtual programmer and the scripted test device sit on the device layer.
The line layer sits over the library's public headers only: the record store (which knows nothing
of programmers), the unattended channel and the line's C++ core over it, and its C interface over
all three, whose own public headers are the line layer's contract. The hosts (station,
basicsdemo, cli with its dashboard, examples) see of the library and of the line layer only what they offer, never
their inside; the kit sits below the station and the memory-image files below the hosts that
save read-backs. An include that points up, a host that reaches inside a library, and a source in
a folder no layer owns all fail.

Usage: include_graph.py [ROOT]   (default: the repository this script lives in)
"""
import os
import re
import sys

PUBLIC_HEADERS = {
    "library/api/tavoxlink.h",
    "library/api/tavoxlink_functions.h",
    "library/api/tavoxlink_results.h",
    "library/api/tavoxlink.hpp",
}

# The line layer's C interface: line/api/tavoxline.h and one sub-header per part.
LINE_PUBLIC_HEADER = re.compile(r"^line/api/tavoxline[a-z_]*\.h$")

# What each part may include besides itself. "public" is the library's public headers: the
# contract the whole library serves (result codes, the card-name rule), which include nothing of
# it, so the layers that give those results may use them. "line-public" is the same for the line
# layer's C interface.
LINE_OFFERS = {"public", "line-public", "store", "unattended", "line"}
ALLOWED = {
    "public": set(),
    "usb": set(),
    "channels": {"usb", "public"},
    "protocol": {"usb", "channels", "public"},
    "api": {"usb", "channels", "protocol", "public"},
    "sim": {"usb", "images"},
    "scripted-device": {"usb"},
    "kit": set(),
    "images": set(),
    # The line layer.
    "store": set(),
    # The unattended channel and the line's core use each other's rules (the parsed parameters,
    # the socket probe); neither reaches the C interface's inside.
    "unattended": {"public", "line-public", "line"},
    "line": {"public", "line-public", "store", "unattended"},
    "line-public": {"public"},
    "line-api": {"public", "line-public", "store", "unattended", "line"},
    # The hosts.
    "station": LINE_OFFERS | {"kit", "images"},
    "basicsdemo": {"public", "line-public"},
    "cli": LINE_OFFERS | {"images", "dashboard"},
    # The line's dashboard, which tavox serves: a host of the store and the line layer.
    "dashboard": LINE_OFFERS,
    "examples": {"public", "line-public"},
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


# Folders of sources that the layers do not govern: they test and measure the parts from inside.
UNGOVERNED = ("tests", "bench")


def part_of(path):
    """The part a file belongs to, None for files the layers do not govern (tests, benches), and
    "unknown" for a source in a folder that no layer owns."""
    if path in PUBLIC_HEADERS:
        return "public"
    if LINE_PUBLIC_HEADER.match(path):
        return "line-public"
    first, _, rest = path.partition("/")
    if first == "library":
        inner = rest.partition("/")
        return inner[0] if inner[1] and inner[0] in ALLOWED else "unknown"
    if first == "line":
        return "line-api" if rest.startswith("api/") else "line"
    if path.startswith("tests/support/scripted_device."):
        return "scripted-device"
    if first in UNGOVERNED:
        return None
    if first in ALLOWED and first not in ("public", "line-public", "line-api"):
        return first
    return "unknown"


# Every include root of the tree. An include is looked up in the including file's own folder,
# then in its part's roots, then in all of these: a crossing is found even where the build would
# not let it compile.
EVERY_ROOT = ["library", "", "library/api", "station", "basicsdemo", "cli/core", "cli", "store",
              "unattended", "line", "line/api", "dashboard", "tests/support", "tests/sim"]
OWN_ROOTS = {
    "library": ["library"],
    "sim": ["", "library"],
    "kit": [""],
    "store": ["store"],
    "unattended": ["unattended"],
    "line": ["line", "line/api"],
    "station": ["station", ""],
    "basicsdemo": ["basicsdemo"],
    "cli": ["cli/core", "cli"],
    "dashboard": ["dashboard"],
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
        if source is None:
            continue
        if source == "unknown":
            found.append((path, "", "no layer owns this folder: give it a part in ALLOWED"))
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            target_path = resolve(root, path, name)
            if target_path is None:
                continue
            target = part_of(target_path)
            if target is None or target == "unknown":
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
        print(f"{path}: #include \"{name}\": {why}" if name else f"{path}: {why}")
    if found:
        print(f"{len(found)} include(s) break the layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
