#!/bin/sh
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# make-man-page.sh TAVOX HELP2MAN OUT.gz: the man page from tavox --help and, in a section of its
# own, the --help of every subcommand tavox --help lists (and of the subcommands those list),
# followed by the sections of man-extra.h2m beside this script.
set -eu
tavox=$1
help2man=$2
out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# subcommands_of HELP_FILE: the names listed under "Subcommands:" in a --help text.
subcommands_of() {
    sed -n '/^Subcommands:$/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p' "$1"
}

# The footer of tavox --help (what follows the subcommand list) is the page's description
# already; the subcommands' --help repeat it, so it is left out of their sections.
TAVOX_SIM= "$tavox" --help >"$work/top.txt"
sed -n '/^Subcommands:$/,$p' "$work/top.txt" | sed '1,/^$/d' | sed '/^$/d' >"$work/footer.txt"

# section NAME...: one subsection with the --help of "tavox NAME...", made safe for roff.
section() {
    TAVOX_SIM= "$tavox" "$@" --help >"$work/sub.txt"
    echo '.SS' "$*"
    echo '.nf'
    grep -v -x -F -f "$work/footer.txt" "$work/sub.txt" | sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\&&/"
    echo '.fi'
}

{
    echo '[SUBCOMMANDS]'
    for sub in $(subcommands_of "$work/top.txt"); do
        section "$sub"
        TAVOX_SIM= "$tavox" "$sub" --help >"$work/parent.txt"
        for inner in $(subcommands_of "$work/parent.txt"); do
            section "$sub" "$inner"
        done
    done
} >"$work/subcommands.h2m"
# man-extra.h2m goes in as an include of its own, so that its header comment (before its first
# section) is ignored as help2man ignores such lines, instead of being shown as text.
TAVOX_SIM= "$help2man" --no-info --name "gang programming with Tavox programmers" \
    --section 1 --include "$work/subcommands.h2m" \
    --include "$(dirname "$0")/man-extra.h2m" --output "$work/tavox.1" "$tavox"
gzip -9 -n -c "$work/tavox.1" >"$out"
