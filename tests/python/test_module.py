# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The module against the C header, its loading, and `python3 -m tavoxlink`."""

from __future__ import annotations

import os
import re
import signal
import subprocess
import sys
import threading

import pytest

import tavoxlink
from conftest import HEADER


def header_text() -> str:
    return HEADER.read_text(encoding="utf-8")


def test_text_buffers_hold_what_the_header_promises() -> None:
    declared = re.search(r"#define TAVOX_TEXT_MAX (\d+)", header_text())
    assert declared is not None
    assert tavoxlink.TEXT_MAX == int(declared.group(1))
    channels = re.search(r"#define TAVOX_MAX_CHANNELS (\d+)", header_text())
    assert channels is not None and tavoxlink.MAX_CHANNELS == int(channels.group(1))


def test_result_codes_have_the_header_names_and_values() -> None:
    # The enumeration is made from the list in tavoxlink_results.h, one X(code, name, meaning)
    # per code.
    results = (HEADER.parent / "tavoxlink_results.h").read_text(encoding="utf-8")
    declared = {name: int(value) for value, name in re.findall(r"X\((\d+), *(\w+),", results)}
    assert len(declared) == 48
    assert {code.name: code.value for code in tavoxlink.Code} == declared
    assert tavoxlink.code_name(2) == "progDone"
    assert tavoxlink.code_name(48) == "?"
    assert tavoxlink.code_name(-1) == "?"


def test_every_function_of_the_header_is_declared() -> None:
    functions = set(re.findall(r"^void (\w+)\(", header_text(), re.M))
    functions.discard("TavoxLinkSetMessagePump")
    for name in functions:
        assert getattr(tavoxlink.lib, name).restype is None, name
        assert getattr(tavoxlink.lib, name).argtypes is not None, name


def test_part_memory_has_the_sizes_tavox_bounds_addresses_with() -> None:
    from tavoxlink._parameters import (ANY_PART, PartMemory, check_range, part_memory,
                                       project_memory)

    # The sizes come from the line layer's table, the one tavox bounds addresses with.
    assert part_memory("ATmega328P", "SPI") == PartMemory("ATmega328P", 32768, 1024, 0)
    assert part_memory("ATxmega128A1", "PDI").userrow == 512
    assert (ANY_PART.flash, ANY_PART.eeprom, ANY_PART.userrow) == (392 * 1024, 4096, 512)
    # Names are compared without regard to case; a project that programs more is right.
    assert part_memory(" atmega328p ", "SPI").eeprom == 1024
    assert project_memory({"CPU Name": "ATmega328P", "Prog Mode": "SPI",
                           "Flash to program": "40000 bytes"}).flash == 40000
    assert part_memory("ATunknown", "TPI").flash == 4096
    mega = part_memory("ATmega328P", "SPI")
    check_range(mega, "eeprom", 0x3FC, 4, "write")
    with pytest.raises(ValueError, match=r"^write: 4 bytes at 0x3FD do not fit: the ATmega328P's "
                                         r"EEprom ends at 0x3FF \(1024 bytes\)$"):
        check_range(mega, "eeprom", 0x3FD, 4, "write")
    with pytest.raises(ValueError, match=r"^write: the ATmega328P has no user row$"):
        check_range(mega, "userrow", 0, 1, "write")
    with pytest.raises(ValueError, match="do not fit"):
        check_range(mega, "flash", 2**70, 1, "read_back")


def test_parameter_texts_are_read_as_every_host_reads_them() -> None:
    from tavoxlink._parameters import parse_params

    after_name = ["2026.Dec.14", "2026.Dec.15", "ATmega328P", "16 MHz", "7822 bytes",
                  "190 bytes", "none", "yes", "SPI", "none", "Target itself"]
    text = "\r\n".join(after_name) + "\r\n"
    assert list(parse_params("Board\r\n" + text).values()) == ["Board", *after_name]
    # A project without a name keeps every field in its place.
    assert list(parse_params("\r\n" + text).values()) == ["", *after_name]
    assert parse_params("") == dict.fromkeys(tavoxlink.PARAMETER_LABELS, "")
    short = parse_params("Only\r\n\r\nThen\xe9")
    assert (short["Project Name"], short["File created"], short["Target powered by"]) == (
        "Only", "Then\xe9", "")


def run_module(*arguments: str, **environment: str) -> subprocess.CompletedProcess[str]:
    env = {**os.environ, **environment}
    return subprocess.run([sys.executable, *arguments], env=env, capture_output=True,
                          text=True, timeout=120, check=False)


@pytest.mark.parametrize(
    "library, says",
    [
        ("/nonexistent/libtavoxlink.so.1", "cannot load the TavoxLink library"),
        # A library that loads but is not this one.
        ("libm.so.6", "is no TavoxLink library"),
    ],
)
def test_a_missing_library_is_a_clear_import_error(library: str, says: str) -> None:
    done = run_module("-c", "import tavoxlink", TAVOXLINK_LIBRARY=library)
    assert done.returncode != 0
    assert "ImportError" in done.stderr
    assert says in done.stderr
    assert library in done.stderr


def test_list_prints_each_programmer_in_short() -> None:
    done = run_module("-m", "tavoxlink", "list", TAVOX_SIM="2")
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    files = "Demo328P.PACK, DemoX128.PACK, DemoSecu.ENU"
    assert lines == [
        f'ch  0  5A170001  MMCok "Tavo at Port 5A170001"  {files}',
        f'ch  1  5A170002  MMCok "Tavo at Port 5A170002"  {files}',
    ]


def test_list_without_programmers_says_so() -> None:
    done = run_module("-m", "tavoxlink", "list", TAVOX_SIM="0")
    assert done.returncode == 3
    assert "no programmer found" in done.stderr
    assert done.stdout == ""


def test_list_watch_prints_changes_until_interrupted(tmp_path) -> None:
    bench = tmp_path / "bench.json"
    bench.write_text('{"programmers": [{"serial": "00000001"},'
                     ' {"serial": "00000002", "unplug_at_ms": 5000},'
                     ' {"serial": "00000003", "plug_in_at_ms": 5500}]}')
    errors = tmp_path / "stderr.txt"
    with open(errors, "w", encoding="utf-8") as err_file:
        child = subprocess.Popen([sys.executable, "-m", "tavoxlink", "list", "--watch"],
                                 env={**os.environ, "TAVOX_SIM": str(bench)},
                                 stdout=subprocess.PIPE, stderr=err_file, text=True)
    # Read as it comes: two programmers, the watch's heading, the removal and the arrival.
    lines: list[str] = []
    all_came = threading.Event()

    def read() -> None:
        for line in child.stdout:
            lines.append(line.rstrip("\n"))
            if len(lines) == 5:
                all_came.set()

    reader = threading.Thread(target=read)
    reader.start()
    try:
        all_came.wait(timeout=30)
    finally:
        child.send_signal(signal.SIGINT)
        child.wait(timeout=30)
        reader.join()
    err = errors.read_text(encoding="utf-8")
    assert child.returncode == 0, err
    assert lines[1].startswith("ch  1  00000002  MMCok")
    assert [line.split("  ", 1)[1] for line in lines[3:]] == [
        "programmer removed", "programmer plugged in; a new search takes it in"]
