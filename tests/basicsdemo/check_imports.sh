#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What each build of the demonstration imports from the library, read from the built programs:
# the build by name imports the functions it calls by their names; the build by ordinal imports
# no function name, only the ordinal table and the message-pump hook (which has no ordinal).
set -euo pipefail
by_name=$1 by_ordinal=$2 exports=$3

imports() {
    readelf -d "$1" | grep -q 'NEEDED.*libtavoxlink\.so' || { echo "$1 does not load the library"; exit 1; }
    nm -D --undefined-only "$1" | awk '{print $NF}' | sed 's/@.*//' | grep -Fxf "$exports" | sort -u
}

expected_by_name=$(printf '%s\n' AbortAll CloseAfile DeleteAfile DownOverBlockF DownloadFile \
    EraseDevice GetFileNames GetFuses GetProgIDs GetProgStatus GetProjParams GetTargVolt \
    InitChannel OpenAfile ProgDevice ReleaseTarget TavoxLinkSetMessagePump VerifyDevice | sort)
expected_by_ordinal=$(printf '%s\n' TavoxLinkOrdinals TavoxLinkSetMessagePump | sort)

status=0
if ! diff -u <(echo "$expected_by_name") <(imports "$by_name"); then
    echo "the build by name imports other library symbols"; status=1
fi
if ! diff -u <(echo "$expected_by_ordinal") <(imports "$by_ordinal"); then
    echo "the build by ordinal imports other library symbols"; status=1
fi
[ $status -eq 0 ] && echo "imports as expected"
exit $status
