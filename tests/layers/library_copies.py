#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every program names one implementation of tavoxlink.h and holds one.

A link line that names both the static core and the shared libtavoxlink leaves the linker to
pick which one a call reaches, by the order of the line. A program that defines the library's
functions itself (it linked the static core) and also loads the shared libtavoxlink (directly,
or through libtavoxline) has two copies of the library, each with its own channels.

Usage: library_copies.py PROGRAMS EXPORTED_NAMES [BUILD_NINJA]
  PROGRAMS: the built executables and shared libraries, one path a line (missing ones are skipped)
  EXPORTED_NAMES: the names the shared library exports, one a line
  BUILD_NINJA: the build's build.ninja, whose link lines are read
"""
import os
import re
import subprocess
import sys

STATIC_CORE = "library/libtavox_core.a"
SHARED_LINK = re.compile(r"library/libtavoxlink\.so\b")
LINK_STATEMENT = re.compile(r"^build ([^:|]+?)(?: [^:]*)?: \S*_LINKER\S*", re.MULTILINE)


def link_lines_naming_both(build_ninja):
    """The targets whose link line names the static core and the shared library, and how many
    link lines there were."""
    found = []
    links = 0
    for statement in re.split(r"\n(?=build )", build_ninja):
        target = LINK_STATEMENT.match(statement)
        libraries = re.search(r"^  LINK_LIBRARIES = (.*)$", statement, re.MULTILINE)
        if not target or not libraries:
            continue
        links += 1
        if STATIC_CORE in libraries.group(1) and SHARED_LINK.search(libraries.group(1)):
            found.append(target.group(1))
    return found, links

SHARED_LIBRARY = "libtavoxlink.so"


def defined_functions(path):
    """The functions `path` defines itself, from its symbol table."""
    listing = subprocess.run(["nm", "--defined-only", path], capture_output=True, text=True)
    names = set()
    for line in listing.stdout.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "Tt":
            names.add(fields[2])
    return names


def loads_shared_library(path):
    """Whether `path`, or a library it loads, needs the shared libtavoxlink."""
    listing = subprocess.run(["ldd", path], capture_output=True, text=True)
    return any(line.strip().startswith(SHARED_LIBRARY) for line in listing.stdout.splitlines())


def copies(programs, exported):
    found = []
    for path in programs:
        if path.rsplit("/", 1)[-1].startswith(SHARED_LIBRARY):
            continue  # the library itself
        own = defined_functions(path) & exported
        if own and loads_shared_library(path):
            found.append((path, sorted(own)))
    return found


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        programs = [p for p in f.read().split() if os.path.isfile(p)]
    with open(sys.argv[2], encoding="utf-8") as f:
        exported = set(f.read().split())
    named = []
    if len(sys.argv) > 3 and os.path.isfile(sys.argv[3]):
        with open(sys.argv[3], encoding="utf-8") as f:
            named, links = link_lines_naming_both(f.read())
        if links == 0:
            print(f"{sys.argv[3]}: no link line read: the check no longer understands the build")
            return 1
    for target in named:
        print(f"{target}: its link line names both the static core and {SHARED_LIBRARY}: set "
              "TAVOX_LINKS_STATIC_CORE on it and leave tavox_core out, or link neither")
    found = copies(programs, exported)
    for path, own in found:
        print(f"{path}: defines {', '.join(own[:3])}{' ...' if len(own) > 3 else ''} and also "
              f"loads {SHARED_LIBRARY}: link the static core through tavoxlink_implementation "
              "(TAVOX_LINKS_STATIC_CORE) or the shared library, not both")
    print(f"{len(programs)} programs checked")
    return 1 if found or named else 0


if __name__ == "__main__":
    sys.exit(main())
