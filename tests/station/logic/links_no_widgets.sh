#!/bin/sh
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The station's logic runs without a screen: its test binary needs QtCore and no Qt GUI module.
# Usage: links_no_widgets.sh BINARY
set -eu
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$needed" | grep -q '^libQt6Core\.so' || { echo "$1: reads no NEEDED entries with QtCore"; exit 1; }
if echo "$needed" | grep -E '^libQt6(Widgets|Gui)\.so'; then
  echo "$1 links a Qt GUI module"
  exit 1
fi
