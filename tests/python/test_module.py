# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The module against the C header, its loading, and `python3 -m tavoxlink`."""

from __future__ import annotations

import os
import re
import signal
import subprocess
import sys
import time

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
    body = re.search(r"typedef enum TPrgResult \{(.*?)\} TPrgResult;", header_text(), re.S)
    assert body is not None
    declared = {name: int(value) for name, value in re.findall(r"(\w+) = (\d+)", body.group(1))}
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
    from tavoxlink._part_memory import FAMILY_LARGEST, KNOWN_PARTS, part_memory

    source = (HEADER.parents[2] / "cli" / "core" / "part_memory.cpp").read_text(encoding="utf-8")

    def size(text: str) -> int:
        number = re.fullmatch(r"(\d+)(?: \* KiB)?", text.strip())
        assert number is not None, text
        return int(number.group(1)) * (1024 if "KiB" in text else 1)

    parts = {name: (size(f), size(e), size(u)) for name, f, e, u in re.findall(
        r'KnownPart\{"(\w+)", ([^,]+), ([^,]+), ([^}]+)\}', source)}
    assert len(parts) > 50
    assert dict(KNOWN_PARTS) == parts
    families = {mode: (size(f), size(e), size(u)) for modes, f, e, u in re.findall(
        r'if \(([^)]+)\)\s*return \{std::string\(cpu\), ([^,]+), ([^,]+), ([^}]+)\}', source)
        for mode in re.findall(r'"(\w+)"', modes)}
    assert families == dict(FAMILY_LARGEST)
    # Names are compared without regard to case; a project that programs more is right.
    assert part_memory(" atmega328p ", "SPI").eeprom == 1024
    assert part_memory("ATmega328P", "SPI", {"flash": 40000}).flash == 40000
    assert part_memory("ATunknown", "TPI").flash == 4096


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
    child = subprocess.Popen([sys.executable, "-m", "tavoxlink", "list", "--watch"],
                             env={**os.environ, "TAVOX_SIM": str(bench)},
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        time.sleep(8)
    finally:
        child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=30)
    assert child.returncode == 0, err
    lines = out.splitlines()
    assert lines[1].startswith("ch  1  00000002  MMCok")
    assert [line.split("  ", 1)[1] for line in lines[3:]] == [
        "programmer removed", "programmer plugged in; a new search takes it in"]
