#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
# man tavox against tavox --help: every subcommand tavox --help lists (and every subcommand those
# list) has a section of its own, every option of theirs is in it, the file headers of the page's
# sources are not shown, and unattended records are said to be written as each cycle ends.
set -euo pipefail
tavox=$1
page=$2
source=$(zcat "$page")
failed=0
fail() { echo "FAIL: $*"; failed=1; }

subcommands_of() { sed -n '/^Subcommands:$/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'; }
options_of() { sed -n '/^Options:$/,/^$/p' | grep -o -E -- '--[a-z][a-z0-9-]*' | sort -u; }

check_section() {
    local name="$*" help
    help=$(TAVOX_SIM= "$tavox" "$@" --help)
    if ! grep -q -x -F -e ".SS $name" -e ".SS \"$name\"" <<<"$source"; then
        fail "no section for '$name'"
        return
    fi
    # The section's text: from its heading to the next heading.
    local section
    section=$(awk -v h="$name" '
        $0 == ".SS " h || $0 == ".SS \"" h "\"" { on = 1; next }
        on && /^\.S[SH]/ { exit }
        on { print }' <<<"$source" | sed 's/\\-/-/g; s/\\e/\\/g')
    for option in $(options_of <<<"$help"); do
        grep -q -F -e "$option" <<<"$section" || fail "'$name' section lacks $option"
    done
}

top=$(TAVOX_SIM= "$tavox" --help)
subs=$(subcommands_of <<<"$top")
[ -n "$subs" ] || fail "tavox --help lists no subcommands"
for sub in $subs; do
    check_section "$sub"
    for inner in $(TAVOX_SIM= "$tavox" "$sub" --help | subcommands_of); do
        check_section "$sub" "$inner"
    done
done
# Every option of tavox itself is in the page.
for option in $(options_of <<<"$top"); do
    grep -q -F -e "$option" <<<"$(sed 's/\\-/-/g' <<<"$source")" || fail "the page lacks $option"
done

grep -q -i 'SPDX' <<<"$source" && fail "the page shows a file header: $(grep -i SPDX <<<"$source" | head -1)"
flat=$(tr -s ' \n' ' ' <<<"$source")
grep -q -F "records go into the record store as its cycle ends" <<<"$flat" ||
    fail "the page does not say unattended records are written as each cycle ends"
grep -q -F "records go into the record store when the board is taken out" <<<"$flat" &&
    fail "the page says unattended records wait for the board to be taken out"

[ "$failed" -eq 0 ] || exit 1
echo "man page check passed"
