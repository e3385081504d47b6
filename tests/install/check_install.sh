#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the build into a scratch prefix, then checks what a user of the package sees.
set -euo pipefail
build=$1 source=$2 expected=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$(find "$prefix" -name 'libtavoxlink.so.*' -type f | head -n1)
[ -n "$lib" ] || { echo "libtavoxlink.so not installed"; exit 1; }
readelf -d "$lib" | grep -q 'SONAME.*libtavoxlink.so' || { echo "no soname"; exit 1; }

# Exactly the 45 functions, the ordinal table, the message-pump hook and the device-change
# handler (the names the build lists from the header's list of functions); nothing else.
nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | sort -u > "$prefix/exports.txt"
if ! diff -u <(sort -u "$expected") "$prefix/exports.txt"; then
    echo "exported symbols differ from the interface"
    exit 1
fi

# A C program built with pkg-config against the installed header and library.
pcdir=$(dirname "$(find "$prefix" -name tavoxlink.pc | head -n1)")
export PKG_CONFIG_PATH=$pcdir
cc -std=c11 -Wall -Werror "$source/examples/tavox_tour.c" $(pkg-config --cflags --libs tavoxlink) -o "$prefix/tour"
libdir=$(dirname "$lib")
out=$(env -u TAVOX_SIM LD_LIBRARY_PATH="$libdir" "$prefix/tour")
echo "$out"
grep -q '^0 programmer(s)' <<<"$out" || { echo "a machine without programmers must find none"; exit 1; }
grep -q 'illegal port number' <<<"$out" || { echo "channel 0 must be refused"; exit 1; }

# The CMake package finds the library too.
test -n "$(find "$prefix" -name TavoxLinkConfig.cmake)" || { echo "no CMake package"; exit 1; }

# The line layer: its library with its soname, exporting its C interface alone; its headers,
# pkg-config file and CMake package; and a C program built against it through pkg-config.
line_lib=$(find "$prefix" -name 'libtavoxline.so.1' | head -n1)
[ -n "$line_lib" ] || { echo "libtavoxline.so.1 not installed"; exit 1; }
readelf -d "$line_lib" | grep -q 'SONAME.*\[libtavoxline\.so\.1\]' ||
    { echo "libtavoxline has no soname libtavoxline.so.1"; exit 1; }
other_exports=$(nm -D --defined-only "$line_lib" | awk '{print $3}' | sed 's/@.*//' |
    grep -v '^tavoxline_' || true)
[ -z "$other_exports" ] || { echo "libtavoxline exports more than tavoxline_*:"; echo "$other_exports"; exit 1; }
for file in include/tavoxline.h "$(basename "$(dirname "$line_lib")")/pkgconfig/tavoxline.pc"; do
    test -n "$(find "$prefix" -path "*/$file")" || { echo "$file not installed"; exit 1; }
done
test -n "$(find "$prefix" -name TavoxLineConfig.cmake)" || { echo "no CMake package TavoxLine"; exit 1; }
# shellcheck disable=SC2046 # pkg-config gives separate words
cc -std=c11 -Wall -Werror "$source/tests/install/line_version.c" \
    $(pkg-config --cflags --libs tavoxline) -o "$prefix/line_version" ||
    { echo "no C program against tavoxline through pkg-config"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
line_out=$(LD_LIBRARY_PATH="$libdir" "$prefix/line_version")
[ "$line_out" = "tavoxline $version" ] ||
    { echo "the C program against tavoxline printed '$line_out', not 'tavoxline $version'"; exit 1; }

# Every installed program starts from this prefix, which is no system library folder: each finds
# the library of its own prefix by its run path, without LD_LIBRARY_PATH.
unset LD_LIBRARY_PATH
export TAVOX_SIM=1 QT_QPA_PLATFORM=offscreen
failed=0
started() { # started PROGRAM ARGS...: ends as a program ends that was loaded and ran
    local status=0
    "$prefix/bin/$1" "${@:2}" >"$prefix/out.txt" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "installed $1 did not start (exit $status):"
        cat "$prefix/out.txt"
        failed=1
    fi
}
# On virtual programmers each program says so first, so nobody takes its runs for production.
simulated() { # simulated PROGRAM OUTPUT
    if ! head -n1 "$2" | grep -q -F "$1: running on virtual programmers (TAVOX_SIM): no chip is programmed"; then
        echo "installed $1 did not say that it runs on virtual programmers:"
        cat "$2"
        failed=1
    fi
}
# The windows run until they are closed: each must still be running after a few seconds.
windows=()
for program in tavostation tavobasics tavobasics-ordinal; do
    [ -x "$prefix/bin/$program" ] || continue
    timeout 4 "$prefix/bin/$program" >"$prefix/$program.txt" 2>&1 &
    windows+=("$program:$!")
done
started tavox --version
simulated tavox "$prefix/out.txt"
started tavox-simpack --help
started tavox-tour
started tavox-udev-rule 1234:abcd
for window in "${windows[@]}"; do
    status=0
    wait "${window#*:}" || status=$?
    if [ "$status" -ne 124 ]; then
        echo "installed ${window%%:*} did not start (exit $status):"
        cat "$prefix/${window%%:*}.txt"
        failed=1
    fi
    simulated "${window%%:*}" "$prefix/${window%%:*}.txt"
done
# And nothing installed is left that the loader cannot complete.
for file in "$prefix"/bin/*; do
    if head -c4 "$file" | grep -q '^.ELF' && ldd "$file" | grep 'not found'; then
        echo "installed $(basename "$file") misses a library"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "install check passed"
