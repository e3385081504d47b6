#!/bin/sh
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# package_test.sh BUILD_DIR CPACK: builds the Debian package, checks what it holds and what it
# depends on, unpacks it into a scratch root and runs that root's tavox on two virtual
# programmers.
set -eu
build=$1
cpack=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cpack" -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
for wanted in ./usr/bin/tavox ./usr/lib/libtavoxlink.so.1 ./usr/include/tavoxlink.h \
    ./usr/lib/pkgconfig/tavoxlink.pc ./usr/lib/cmake/TavoxLink/TavoxLinkConfig.cmake \
    ./usr/lib/udev/rules.d/70-tavox.rules ./usr/share/man/man1/tavox.1.gz; do
    grep -qx "$wanted" "$work/contents" || fail "the package lacks $wanted"
done
# The library keeps its soname: the real file and the link that the loader follows.
grep -q '^./usr/lib/libtavoxlink.so.1.0.0$' "$work/contents" || fail "no versioned library"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libusb-1.0-0 libfmt9; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = tavox ] || fail "package name"

dpkg -x "$deb" "$work/root"
out=$(LD_LIBRARY_PATH="$work/root/usr/lib" TAVOX_SIM=2 "$work/root/usr/bin/tavox" --json list) ||
    fail "tavox list from the package: exit $?"
echo "$out"
echo "$out" | grep -q '"programmers":2' || fail "the packaged tavox did not find 2 programmers"
# The packaged program really uses the packaged library.
LD_LIBRARY_PATH="$work/root/usr/lib" ldd "$work/root/usr/bin/tavox" |
    grep -q "$work/root/usr/lib/libtavoxlink.so.1" || fail "not the packaged library"
echo "package ok: $(basename "$deb")"
