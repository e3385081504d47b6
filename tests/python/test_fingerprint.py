# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A release's fingerprint from Python, on virtual programmers."""

from __future__ import annotations

import pytest

import tavoxlink
from conftest import on_sim, programmer
from tavoxlink import Code, TavoxError


@on_sim({"programmers": [programmer(), programmer(), programmer(card={"demo_projects": False})]})
def test_one_release_on_two_cards_is_one_fingerprint_and_a_missing_file_fails() -> None:
    first, second, empty = tavoxlink.search()
    plain = first.fingerprint("Demo328P.PACK")
    assert plain == second.fingerprint("Demo328P.PACK")
    assert len(plain.whole) == 64 and plain.short == plain.whole[:12] and not plain.encrypted
    assert str(plain) == plain.short
    assert plain.matches(plain.short.upper()) and plain.matches(plain.whole)
    assert not plain.matches(plain.whole[:11]) and not plain.matches("0" * 12 + "x")
    assert first.fingerprint("DemoX128.PACK") != plain

    secure = first.fingerprint("DemoSecu.ENU")
    assert secure.encrypted
    assert str(secure) == f"{secure.short} (encrypted: parameters only)"

    with pytest.raises(TavoxError) as caught:
        empty.fingerprint("Demo328P.PACK")
    assert caught.value.code == Code.FileNotFound
    # Asked again, the kept fingerprint is given (and the file is still programmed from).
    assert first.fingerprint("Demo328P.PACK") == plain
    assert first.program("Demo328P.PACK").code == Code.progDone
