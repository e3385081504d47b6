#!/bin/sh
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The udev rule tool: the rule it writes for given ids, what it refuses, and that the shipped
# rule is the tool's own output for the placeholder ids.
set -eu
tool=$1
shipped=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rules() { grep -v -e '^#' -e '^$'; }

rule=$("$tool" 1234:ABCD 16c0:05dc | rules)
expected='SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="1234", ATTR{idProduct}=="abcd", MODE="0660", GROUP="plugdev", TAG+="uaccess"
SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="16c0", ATTR{idProduct}=="05dc", MODE="0660", GROUP="plugdev", TAG+="uaccess"'
[ "$rule" = "$expected" ] || fail "unexpected rule: $rule"

for bad in "" "1234" "12345:abcd" "123:abcd" "12g4:abcd" '1234:abcd", MODE="0666' "$(printf '1234:abcd\nx')"; do
    if out=$("$tool" "$bad" 2>/dev/null); then fail "accepted '$bad'"; fi
    [ -z "$out" ] || fail "printed something for '$bad'"
done
if "$tool" 1234:abcd bad >/dev/null 2>&1; then fail "accepted a list with a bad id"; fi

[ "$("$tool" 0000:0000 | rules)" = "$(rules <"$shipped")" ] ||
    fail "the shipped rule is not the tool's rule for its placeholder ids"
if rules <"$shipped" | grep -q 'MODE="0[0-7][0-7][1-7]"'; then fail "world access"; fi
# The seat's user gets access through logind, a service account through the group.
rules <"$shipped" | grep -q 'TAG+="uaccess"' || fail "no uaccess tag"
rules <"$shipped" | grep -q 'GROUP="plugdev"' || fail "no group rule"
echo "udev rule tool ok"
