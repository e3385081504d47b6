#!/usr/bin/env bash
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
# handler; nothing else.
nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | sort -u > "$prefix/exports.txt"
if ! diff -u "$expected" "$prefix/exports.txt"; then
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
test -f "$prefix/lib/cmake/TavoxLink/TavoxLinkConfig.cmake" || test -n "$(find "$prefix" -name TavoxLinkConfig.cmake)"
echo "install check passed"
