#!/bin/sh
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# make-man-page.sh TAVOX HELP2MAN OUT.gz: the man page from tavox --help and, in a section of its
# own, every subcommand's --help, followed by the sections of man-extra.h2m beside this script.
set -eu
tavox=$1
help2man=$2
out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    echo '[SUBCOMMANDS]'
    for sub in list files params download delete program verify erase check fuses voltage readback release; do
        echo '.SS' "$sub"
        echo '.nf'
        "$tavox" "$sub" --help | sed -e 's/\\/\\e/g' -e 's/^\./\\\&./'
        echo '.fi'
    done
    cat "$(dirname "$0")/man-extra.h2m"
} >"$work/subcommands.h2m"
TAVOX_SIM= "$help2man" --no-info --name "gang programming with Tavox programmers" \
    --section 1 --include "$work/subcommands.h2m" --output "$work/tavox.1" "$tavox"
gzip -9 -n -c "$work/tavox.1" >"$out"
