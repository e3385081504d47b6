# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Programmers' operations on virtual programmers: results, failures and cycles."""

from __future__ import annotations

import struct
import threading

import pytest

import tavoxlink
from conftest import on_sim, programmer
from tavoxlink import Code, TavoxError


@on_sim(2)
def test_search_gives_channels_serials_and_cards() -> None:
    found = tavoxlink.search()
    assert [(p.channel, p.serial) for p in found] == [(0, "5A170001"), (1, "5A170002")]
    p = found[1]
    assert p.check().name == "MMCok"
    assert p.check().text == "Tavo at Port 5A170002"
    assert p.files() == ["Demo328P.PACK", "DemoX128.PACK", "DemoSecu.ENU"]
    params = p.params("DemoX128.PACK")
    assert list(params) == list(tavoxlink.PARAMETER_LABELS)
    assert params["Project Name"] == "Demo XMega"
    assert params["Prog Mode"] == "PDI"


@on_sim({"programmers": [programmer(serial="00C0FFEE")]})
def test_program_writes_the_serial_and_follows_the_cycle() -> None:
    (p,) = tavoxlink.search()
    phases: list[str] = []
    end = p.program("Demo328P.PACK", serial=0x12345678, serial_address=16,
                    progress=phases.append)
    assert (end.code, end.name, end.text) == (Code.progDone, "progDone", "operation successful")
    assert phases == ["erase Chip", "prog Flash", "prog EEprom"]
    assert p.read_back("eeprom", 4, address=16) == struct.pack("<I", 0x12345678)
    assert len(p.read_back("flash", 300)) == 300
    # The verify compares the chip with what was programmed: the number goes in place again.
    assert p.verify("Demo328P.PACK", progress=phases.append).code == Code.progDone
    assert phases[-2:] == ["verify Flash", "verify EEprom"]
    # Another board's number, named, is a difference.
    with pytest.raises(TavoxError) as caught:
        p.verify("Demo328P.PACK", serial=0x12345679, serial_address=16)
    assert caught.value.name == "VerifyErr"
    # The card file kept its data: programmed without a number, the chip has none.
    p.program("Demo328P.PACK")
    assert p.read_back("eeprom", 4, address=16) != struct.pack("<I", 0x12345678)
    assert p.verify("Demo328P.PACK").code == Code.progDone


@on_sim({"programmers": [programmer()]})
def test_target_values_and_released_target() -> None:
    (p,) = tavoxlink.search()
    assert p.fuses("Demo328P.PACK") == {"lock": 0xFF, "F": 0x62, "H": 0xD9, "E": 0xFF,
                                        "I": 0xFF, "J": 0xFF, "K": 0xFF, "cal0": 0x9A,
                                        "cal1": 0x9B, "cal2": 0x9C, "cal3": 0x9D}
    p.program("Demo328P.PACK")
    assert p.fuses()["H"] == 0xDA  # what the project programs
    assert p.voltage() == pytest.approx(3.3)
    assert p.open_file() == "Demo328P.PACK"
    assert p.release().code == Code.resOk
    p.close()
    assert p.open_file() is None


FAILURES = {
    "programmers": [
        programmer(faults={"wrong_signature": True}),
        programmer(card={"state": "missing"}),
        programmer(faults={"verify_error": True}),
        programmer(faults={"no_supply": True}),
        programmer(),
    ]
}


@on_sim(FAILURES)
def test_failures_raise_with_code_name_text_and_channel() -> None:
    found = tavoxlink.search()
    cases = [
        (0, lambda p: p.program("Demo328P.PACK"), "OpenAfile", "SignatureErr", "wrong device ID"),
        (1, lambda p: p.check(), "CheckProgrammer", "MMCmissing", "Tavo found, no flashcard"),
        (1, lambda p: p.files(), "GetFileNames", "FileErr", "MMC check failed"),
        (2, lambda p: p.program("Demo328P.PACK"), "GetProgStatus", "VerifyErr", "Verify error"),
        (3, lambda p: p.program("Demo328P.PACK"), "OpenAfile", "PwrDownErr", "device power down"),
        (4, lambda p: p.open("Nope.PACK"), "OpenAfile", "FileNotFound", "file not found"),
        (4, lambda p: p.delete("Nope.PACK"), "DeleteAfile", "FileErr", "delete failed"),
    ]
    for channel, action, operation, name, text in cases:
        with pytest.raises(TavoxError) as caught:
            action(found[channel])
        error = caught.value
        assert (error.channel, error.operation, error.name, error.text) == (
            channel, operation, name, text), (channel, operation)
        assert error.code == Code[name]
        assert f"channel {channel}" in str(error)


@on_sim({"programmers": [programmer()]})
def test_blocks_out_of_range_are_refused_before_the_call() -> None:
    (p,) = tavoxlink.search()
    p.open("Demo328P.PACK")
    for area, address, data in [
        ("eeprom", 0, b""),
        ("eeprom", 0, bytes(33)),
        ("flash", 250, bytes(10)),  # would cross into the next page
        ("rom", 0, b"1"),
    ]:
        with pytest.raises(ValueError):
            p.write_block(area, address, data)
    assert p.write_block("flash", 224, bytes(32)).code == Code.resOk
    with pytest.raises(ValueError):
        p.program_block("flash", 0, bytes(255))


# Demo328P.PACK is for an ATmega328P: 32 KiB of Flash, 1 KiB of EEprom, no user row.
OUT_OF_RANGE = [
    ("serial above 32 bits", lambda p: p.program("Demo328P.PACK", serial=2**32)),
    ("negative serial", lambda p: p.program("Demo328P.PACK", serial=-1)),
    ("serial of 33 bytes", lambda p: p.program("Demo328P.PACK", serial=bytes(33))),
    ("serial past 2**40", lambda p: p.program("Demo328P.PACK", serial=7,
                                              serial_address=2**40 + 16)),
    ("serial past the EEprom", lambda p: p.program("Demo328P.PACK", serial=7,
                                                   serial_address=1024)),
    ("serial into no user row", lambda p: p.program("Demo328P.PACK", serial=7,
                                                    serial_area="userrow")),
    ("verify serial past the EEprom", lambda p: p.verify("Demo328P.PACK", serial=7,
                                                         serial_address=1022)),
    ("block past 32 bits", lambda p: p.program_block("flash", 2**32, bytes(256))),
    ("block past the Flash", lambda p: p.program_block("flash", 32768 - 128, bytes(256))),
    ("EEprom block past the end", lambda p: p.program_block("eeprom", 1020, bytes(8))),
    ("overwrite past the Flash", lambda p: p.write_block("flash", 32768, b"\x01")),
    ("read of 10**9 bytes", lambda p: p.read_back("eeprom", 10**9)),
    ("read past the Flash", lambda p: p.read_back("flash", 2, address=32767)),
]


@on_sim({"programmers": [programmer()]})
def test_arguments_out_of_range_are_value_errors_before_anything_is_sent() -> None:
    (p,) = tavoxlink.search()
    p.open("Demo328P.PACK")
    before = p.status()
    for case, action in OUT_OF_RANGE:
        with pytest.raises(ValueError):
            action(p)
        # Nothing reached the chip: no cycle started, no block was written (at 0 or anywhere).
        assert p.status() == before, case
    with pytest.raises(TypeError):
        p.program("Demo328P.PACK", serial="1000")  # type: ignore[arg-type]
    assert p.blank_check().text == "empty"
    # The last bytes of each area are within reach.
    assert p.program_block("flash", 32768 - 256, bytes(range(256))).code == Code.resOk
    assert p.read_back("flash", 16, address=32768 - 16) == bytes(range(240, 256))
    assert p.program_block("eeprom", 1020, b"\x01\x02\x03\x04").code == Code.resOk
    assert p.read_back("eeprom", 4, address=1020) == b"\x01\x02\x03\x04"
    assert p.program("Demo328P.PACK", serial=2**32 - 1, serial_address=1020).code == Code.progDone
    assert p.read_back("eeprom", 4, address=1020) == b"\xff" * 4


@on_sim({"programmers": [programmer(unplug_at_ms=1500)]})
def test_a_pulled_programmer_raises_communication_error() -> None:
    removed = threading.Event()
    tavoxlink.on_device_change(
        lambda change: removed.set() if change is tavoxlink.DeviceChange.REMOVAL else None)
    (p,) = tavoxlink.search()
    assert p.check().name == "MMCok" and p.voltage() == pytest.approx(3.3)
    assert removed.wait(10)
    for operation, action in [("CheckProgrammer", lambda: p.check()),
                              ("InitChannel", lambda: p.init()),
                              ("GetTargVolt", lambda: p.voltage())]:
        with pytest.raises(TavoxError) as caught:
            action()
        error = caught.value
        assert (error.operation, error.name, error.text) == (
            operation, "progTimeOutErr", "communication error")
        assert isinstance(error, tavoxlink.ProgrammerGone)


@on_sim({"programmers": [programmer(faults={"unplug_after_ms": 1500},
                                    timing={"flash_page_ms": 100})]})
def test_an_unplug_during_a_cycle_ends_it_with_a_communication_error() -> None:
    (p,) = tavoxlink.search()
    phases: list[str] = []
    with pytest.raises(TavoxError) as caught:
        p.program("DemoX128.PACK", progress=phases.append)
    assert "prog Flash" in phases
    error = caught.value
    assert (error.channel, error.operation, error.name, error.text) == (
        0, "GetProgStatus", "progTimeOutErr", "communication error")


@on_sim(1)
def test_a_new_search_retires_the_programmers_of_the_last() -> None:
    (old,) = tavoxlink.search()
    (new,) = tavoxlink.search()
    with pytest.raises(TavoxError) as caught:
        old.files()
    assert caught.value.code == Code.noProg
    assert "new search" in caught.value.text
    assert len(new.files()) == 3


@on_sim({"programmers": [programmer(serial="00B00001"), programmer(serial=0),
                         programmer(serial="00B00003", card={"state": "missing"}),
                         programmer(serial="00B00004")]})
def test_a_card_less_programmer_keeps_its_serial_beside_one_without() -> None:
    found = tavoxlink.search()
    assert [p.serial for p in found] == ["00B00001", "", "00B00003", "00B00004"]
