#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# package_test.sh BUILD_DIR SOURCE_DIR WITH_GUI: builds the Debian packages, checks what each
# holds and what lintian says of it, unpacks them into a scratch root, runs that root's tavox on
# virtual programmers and builds a C program against the dev package through pkg-config and CMake.
set -euo pipefail
build=$1 source=$2 with_gui=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$source/packaging/make-debs" "$build" "$work/out" >"$work/make-debs.log" 2>&1 ||
    { cat "$work/make-debs.log" >&2; fail "make-debs"; }
cat "$work/make-debs.log"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=./usr/lib/$multiarch

deb_of() { ls "$work"/out/"$1"_*.deb 2>/dev/null || true; }
contents() { dpkg-deb -c "$(deb_of "$1")" | awk '{ print $6 }' | sed 's/ ->.*//'; }
holds() {
    local package=$1
    shift
    local listing
    listing=$(contents "$package")
    for wanted in "$@"; do
        grep -qx -- "$wanted" <<<"$listing" || fail "$package lacks $wanted"
    done
}

packages=(libtavoxlink1 libtavoxlink-dev libtavoxline1 libtavoxline-dev tavox)
[ "$with_gui" = ON ] && packages+=(tavox-station)
for package in "${packages[@]}"; do
    [ -n "$(deb_of "$package")" ] || fail "no package $package"
done
# The Python module packs once it is installed as a component of its own.
[ -z "$(deb_of python3-tavoxlink)" ] || packages+=(python3-tavoxlink)

holds libtavoxlink1 "$libdir/libtavoxlink.so.1" "$libdir/libtavoxlink.so.1.0.0" \
    ./usr/lib/udev/rules.d/70-tavox.rules
holds libtavoxlink-dev "$libdir/libtavoxlink.so" ./usr/include/tavoxlink.h \
    ./usr/include/tavoxlink_functions.h ./usr/include/tavoxlink_results.h \
    ./usr/include/tavoxlink.hpp \
    "$libdir/pkgconfig/tavoxlink.pc" "$libdir/cmake/TavoxLink/TavoxLinkConfig.cmake"
holds libtavoxline1 "$libdir/libtavoxline.so.1" "$libdir/libtavoxline.so.1.0.0"
holds libtavoxline-dev "$libdir/libtavoxline.so" ./usr/include/tavoxline.h \
    "$libdir/pkgconfig/tavoxline.pc" "$libdir/cmake/TavoxLine/TavoxLineConfig.cmake"
for header in $(sed -n 's/^#include "\(tavoxline_[a-z_]*\.h\)"$/\1/p' "$source/line/api/tavoxline.h"); do
    holds libtavoxline-dev "./usr/include/$header"
done
holds tavox ./usr/bin/tavox ./usr/bin/tavox-simpack ./usr/bin/tavox-udev-rule ./usr/bin/tavox-tour
[ "$with_gui" = ON ] && holds tavox-station ./usr/bin/tavostation ./usr/bin/tavobasics \
    ./usr/bin/tavobasics-ordinal ./usr/share/applications/tavostation.desktop \
    ./usr/share/icons/hicolor/scalable/apps/tavostation.svg
# The .so links only in the dev packages, each library only in its own.
for package in "${packages[@]}"; do
    for library in tavoxlink tavoxline; do
        [ "$package" = "lib$library-dev" ] || ! contents "$package" | grep -q "lib$library\.so\$" ||
            fail "$package holds the .so link of lib$library"
        [ "$package" = "lib${library}1" ] || ! contents "$package" | grep -q "lib$library\.so\.1" ||
            fail "$package holds lib$library"
    done
done

# Every package: copyright, changelog, and a man page for every program.
for package in "${packages[@]}"; do
    holds "$package" "./usr/share/doc/$package/copyright" \
        "./usr/share/doc/$package/changelog.Debian.gz"
    for program in $(contents "$package" | sed -n 's|^\./usr/bin/||p'); do
        holds "$package" "./usr/share/man/man1/$program.1.gz"
    done
done

# The library packages: the ldconfig trigger, their shlibs entry and no maintainer scripts; the
# programs depend on them.
for package in libtavoxlink1 libtavoxline1; do
    control=$work/control-$package
    dpkg-deb -e "$(deb_of "$package")" "$control"
    grep -qx 'activate-noawait ldconfig' "$control/triggers" || fail "$package has no ldconfig trigger"
    grep -qx "${package%1} 1 $package (>= .*)" "$control/shlibs" || fail "$package has no shlibs entry"
    for script in preinst postinst prerm postrm; do
        [ ! -e "$control/$script" ] || fail "$package has a $script"
    done
done
grep -q 'TAG+="uaccess"' <(dpkg-deb --fsys-tarfile "$(deb_of libtavoxlink1)" |
    tar -xO ./usr/lib/udev/rules.d/70-tavox.rules) || fail "the udev rule lacks uaccess"
for lib in libc6 libusb-1.0-0; do
    dpkg-deb -f "$(deb_of libtavoxlink1)" Depends | grep -q "$lib" ||
        fail "libtavoxlink1 does not depend on $lib"
done
# (libtavoxline-dev reaches it through libtavoxline1 and libtavoxlink-dev.)
for package in "${packages[@]}"; do
    case $package in libtavoxlink1 | libtavoxline-dev) continue ;; esac
    dpkg-deb -f "$(deb_of "$package")" Depends | grep -q 'libtavoxlink1 (' ||
        fail "$package does not depend on libtavoxlink1"
done
# The Python module loads the line layer by its soname, and its development files need
# tavoxlink's: no ELF file says so, the packages must.
depends_on() { # depends_on PACKAGE WANTED...
    local depends
    depends=$(dpkg-deb -f "$(deb_of "$1")" Depends)
    for wanted in "${@:2}"; do
        grep -q -F "$wanted" <<<"$depends" || fail "$1 does not depend on $wanted"
    done
}
depends_on libtavoxline-dev "libtavoxline1 (=" "libtavoxlink-dev (="
[ -z "$(deb_of python3-tavoxlink)" ] || depends_on python3-tavoxlink "libtavoxline1 ("

# lintian: no error and no warning on any package.
debs=()
for package in "${packages[@]}"; do debs+=("$(deb_of "$package")"); done
if ! lintian --fail-on error,warning "${debs[@]}" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian"
fi
cat "$work/lintian.log"

# Unpacked into a scratch root, the programs find the packaged library by their run path.
root=$work/root
export XDG_STATE_HOME=$work/state TAVOX_CONFIG=$work/state/tavox.conf
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
out=$(env -u LD_LIBRARY_PATH TAVOX_SIM=2 "$root/usr/bin/tavox" --json list) ||
    fail "tavox list from the packages: exit $?"
echo "$out"
grep -q '"programmers":2' <<<"$out" || fail "the packaged tavox did not find 2 programmers"
loaded=$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/tavox" |
    awk '$1 == "libtavoxlink.so.1" { print $3 }')
[ "$(realpath "$loaded")" = "$(realpath "$root/usr/lib/$multiarch/libtavoxlink.so.1")" ] ||
    fail "the packaged tavox loads ${loaded:-no libtavoxlink}, not the packaged library"

# The Python package: the module of the scratch root, over the packaged library.
if [ -d "$root/usr/lib/python3/dist-packages/tavoxlink" ]; then
    listed=$(env -u LD_LIBRARY_PATH PYTHONPATH="$root/usr/lib/python3/dist-packages" \
        TAVOXLINK_LIBRARY="$root/usr/lib/$multiarch/libtavoxlink.so.1" \
        TAVOXLINE_LIBRARY="$root/usr/lib/$multiarch/libtavoxline.so.1" TAVOX_SIM=2 \
        /usr/bin/python3 -m tavoxlink list) || fail "python3 -m tavoxlink list from the packages"
    echo "$listed"
    [ "$(grep -c . <<<"$listed")" -ge 2 ] || fail "the packaged Python module listed no programmers"
fi

# The dev package: a C program built through pkg-config, and one through CMake.
export PKG_CONFIG_PATH=$root/usr/lib/$multiarch/pkgconfig
# shellcheck disable=SC2046 # pkg-config gives separate words
cc -std=c11 -Wall -Werror "$source/examples/tavox_tour.c" $(pkg-config --cflags --libs tavoxlink) \
    -o "$work/tour-pkg-config" || fail "no C program through pkg-config"
LD_LIBRARY_PATH=$root/usr/lib/$multiarch TAVOX_SIM=1 "$work/tour-pkg-config" |
    grep -q '^1 programmer(s)' ||
    fail "the pkg-config build did not find the virtual programmer"

# A C++ program on the companion header, through pkg-config.
cat >"$work/count.cpp" <<'EOF'
#include <cstdio>

#include <tavoxlink.hpp>

int main() {
    AbortAll();
    const tavoxlink::ValueResult ids = tavoxlink::CallWithValue(
        [](std::int32_t* count, std::int32_t*, char* text) { GetProgIDs(count, text); });
    std::printf("%d programmer(s), card name %s\n", ids.value,
                tavoxlink::CardName("/tmp/Line Board.pack").c_str());
}
EOF
# shellcheck disable=SC2046 # pkg-config gives separate words
c++ -std=c++20 -Wall -Werror "$work/count.cpp" $(pkg-config --cflags --libs tavoxlink) \
    -o "$work/count" || fail "no C++ program on tavoxlink.hpp through pkg-config"
LD_LIBRARY_PATH=$root/usr/lib/$multiarch TAVOX_SIM=2 "$work/count" |
    grep -q '^2 programmer(s), card name LineBoar.PACK$' ||
    fail "the C++ program on tavoxlink.hpp did not find the virtual programmers"

# The line layer's dev package: a C program through pkg-config, which also brings tavoxlink's.
version=$(dpkg-deb -f "$(deb_of libtavoxline1)" Version)
# shellcheck disable=SC2046 # pkg-config gives separate words
cc -std=c11 -Wall -Werror "$source/tests/install/line_version.c" \
    $(pkg-config --cflags --libs tavoxline) -o "$work/line-pkg-config" ||
    fail "no C program against tavoxline through pkg-config"
[ "$(LD_LIBRARY_PATH=$root/usr/lib/$multiarch "$work/line-pkg-config")" = "tavoxline ${version%-*}" ] ||
    fail "the pkg-config build against tavoxline did not print its version"

mkdir -p "$work/app"
cp "$source/examples/tavox_tour.c" "$work/app/"
cat >"$work/app/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(tour C)
find_package(TavoxLink 1 REQUIRED)
add_executable(tour tavox_tour.c)
target_link_libraries(tour PRIVATE TavoxLink::tavoxlink)
EOF
env -u CMAKE_C_COMPILER_LAUNCHER cmake -S "$work/app" -B "$work/app/build" -G Ninja \
    -DCMAKE_PREFIX_PATH="$root/usr" >"$work/cmake.log" 2>&1 &&
    cmake --build "$work/app/build" >>"$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log" >&2; fail "no C program through CMake"; }
TAVOX_SIM=1 "$work/app/build/tour" | grep -q '^1 programmer(s)' ||
    fail "the CMake build did not find the virtual programmer"

mkdir -p "$work/line-app"
cp "$source/tests/install/line_version.c" "$work/line-app/"
cat >"$work/line-app/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(line_version C)
find_package(TavoxLine 1 REQUIRED)
add_executable(line_version line_version.c)
target_link_libraries(line_version PRIVATE TavoxLine::tavoxline)
EOF
env -u CMAKE_C_COMPILER_LAUNCHER cmake -S "$work/line-app" -B "$work/line-app/build" -G Ninja \
    -DCMAKE_PREFIX_PATH="$root/usr" >"$work/line-cmake.log" 2>&1 &&
    cmake --build "$work/line-app/build" >>"$work/line-cmake.log" 2>&1 ||
    { cat "$work/line-cmake.log" >&2; fail "no C program against tavoxline through CMake"; }
# (The run path of the program is not that of the library: the library finds the scratch root's
# libtavoxlink as a system would find /usr's only with LD_LIBRARY_PATH.)
[ "$(LD_LIBRARY_PATH=$root/usr/lib/$multiarch "$work/line-app/build/line_version")" = \
    "tavoxline ${version%-*}" ] ||
    fail "the CMake build against tavoxline did not print its version"
echo "packages ok: ${packages[*]}"
