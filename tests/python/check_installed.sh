#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed module (the install component "python") imports from the prefix's package
# folder and finds the libraries of this build (libtavoxlink and the line layer) by their sonames.
set -euo pipefail
build=$1 python=$2 library=$3 line_library=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component python >/dev/null
site=$(dirname "$(find "$prefix" -path '*/tavoxlink/__init__.py' | head -n1)")
lib=$(dirname "$library"):$(dirname "$line_library")
[ -f "$site/py.typed" ] || { echo "py.typed not installed"; exit 1; }
out=$(cd "$prefix" && env -u TAVOXLINK_LIBRARY -u TAVOXLINE_LIBRARY PYTHONPATH="$(dirname "$site")" LD_LIBRARY_PATH="$lib" \
      TAVOX_SIM=1 "$python" -c 'import tavoxlink; print(tavoxlink.__file__); print(tavoxlink.search())')
echo "$out"
grep -q "^$prefix" <<<"$out" || { echo "tavoxlink was not imported from the prefix"; exit 1; }
grep -q "serial='5A170001'" <<<"$out" || { echo "the installed module found no programmer"; exit 1; }
echo "installed module check passed"
