#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# man_pages_test.sh SOURCE_DIR: the written man pages (packaging/man) against their programs.
# tavox-udev-rule's page names every option its usage text gives; the pages of the programs on
# the library name every environment variable the library and the virtual programmer read, the
# station's also those of the record store and every key it reads from its settings file.
# (tavox's page is made from its --help texts and checked in tests/cli.)
set -euo pipefail
source=$1
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# page_text PAGE [SECTION]: the page, or one section of it, with roff's escapes of - undone.
page_text() {
    local page=$source/packaging/man/$1
    if [ $# -eq 1 ]; then
        sed 's/\\-/-/g' "$page"
    else
        awk -v h=".SH $2" '$0 == h { on = 1; next } on && /^\.SH/ { exit } on { print }' "$page" |
            sed 's/\\-/-/g'
    fi
}

# variables_of FOLDER...: the environment variables the sources of these folders read by name.
variables_of() {
    local folder
    for folder in "$@"; do
        grep -rhoE --include='*.cpp' --include='*.h' --include='*.hpp' '"(TAVOX|XDG)_[A-Z_]+"' \
            "$source/$folder"
    done | tr -d '"' | sort -u
}

# needs PAGE SECTION WHAT NAME...: each NAME is a word of that section of the page.
needs() {
    local page=$1 section=$2 what=$3 text name
    text=$(page_text "$page" "$section")
    [ -n "$text" ] || { fail "$page has no section $section"; return; }
    for name in "${@:4}"; do
        grep -q -w -F -e "$name" <<<"$text" || fail "$page: $section lacks the $what $name"
    done
}

library_variables=$(variables_of library sim)
[ -n "$library_variables" ] || fail "found no environment variable the library reads"
for page in tavostation.1 tavobasics.1 tavox-tour.1; do
    # shellcheck disable=SC2086 # one name per word
    needs "$page" ENVIRONMENT "environment variable" $library_variables
done
store_variables=$(variables_of store)
# shellcheck disable=SC2086 # one name per word
needs tavostation.1 ENVIRONMENT "environment variable" $store_variables

# The station's settings file: each key it reads (KEY in Read...(section, "KEY") or a key
# constant of the settings' sources).
keys=$(cat "$source"/station/logic/*settings*.cpp |
    grep -oE 'Read[A-Za-z]*\([a-z]+, QStringLiteral\("[A-Za-z]+"\)|k[A-Za-z]*Key = "[A-Za-z]+"' |
    grep -oE '"[A-Za-z]+"' | tr -d '"' | sort -u)
[ -n "$keys" ] || fail "found no key of the station's settings file"
# shellcheck disable=SC2086 # one key per word
needs tavostation.1 FILES "settings key" $keys

# tavox-udev-rule: every option of its usage text.
usage=$("$source/packaging/udev/make-udev-rule" --help 2>&1 || true)
options=$(grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' <<<"$usage" | tr -d ' ,' | sort -u)
[ -n "$options" ] || fail "tavox-udev-rule --help names no option"
for option in $options; do
    grep -q -F -e "$option" <<<"$(page_text tavox-udev-rule.1 OPTIONS)" ||
        fail "tavox-udev-rule.1: OPTIONS lacks $option"
done

[ "$failed" -eq 0 ] || exit 1
echo "man pages name every option, variable and setting"
