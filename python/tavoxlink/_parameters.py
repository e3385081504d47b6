# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""A project's parameter text read into its fields, and the memory of the project's part, so
that an address is checked before anything is sent: through the line layer
(tavoxline_parameters.h), which every host of the line reads them with."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import Final, Mapping

from . import _line_library as _line

_status = ctypes.c_int
_handle = ctypes.c_void_p
_error = ctypes.c_char_p


class _PartMemory(ctypes.Structure):
    _fields_ = [("flash", ctypes.c_int64), ("eeprom", ctypes.c_int64),
                ("userrow", ctypes.c_int64)]


_caption = _line.declare("tavoxline_parameter_caption", ctypes.c_char_p, ctypes.c_int32)
_parse = _line.declare("tavoxline_parameters_parse", _status, ctypes.c_char_p,
                       ctypes.POINTER(_handle), _error)
_close = _line.declare("tavoxline_parameters_close", None, _handle)
_field = _line.declare("tavoxline_parameters_field", ctypes.c_char_p, _handle, ctypes.c_int32)
_memory = _line.declare("tavoxline_parameters_memory", _status, _handle,
                        ctypes.POINTER(_PartMemory), _error)
_memory_of = _line.declare("tavoxline_part_memory_of", _status, ctypes.c_char_p,
                           ctypes.c_char_p, ctypes.POINTER(_PartMemory), _error)
_range_check = _line.declare("tavoxline_range_check", _status, ctypes.POINTER(_PartMemory),
                             ctypes.c_char_p, ctypes.c_char, ctypes.c_int64, ctypes.c_int64,
                             _error)

_COUNT: Final = 12  # TAVOXLINE_PARAMETER_COUNT

#: The twelve lines of a project's parameter text, in order.
PARAMETER_LABELS: Final = tuple(_caption(i).decode("ascii") for i in range(_COUNT))


def _encode(text: str) -> bytes:
    # The library's texts are 8-bit characters: one byte each way.
    return text.encode("latin-1", errors="replace")


def _decode(raw: bytes) -> str:
    return raw.decode("latin-1")


def _checked(status: int, error: ctypes.Array[ctypes.c_char], what: str) -> None:
    if status != _line.OK:
        raise ValueError(f"{what}: {_decode(error.value)}")


@dataclass(frozen=True)
class PartMemory:
    """The sizes in bytes of a part's memory areas ("flash", "eeprom", "userrow")."""

    part: str
    flash: int
    eeprom: int
    userrow: int

    def size(self, area: str) -> int:
        return {"flash": self.flash, "eeprom": self.eeprom, "userrow": self.userrow}[area]

    def _sizes(self) -> _PartMemory:
        return _PartMemory(self.flash, self.eeprom, self.userrow)


def _parsed(text: str) -> ctypes.c_void_p:
    handle = _handle()
    error = _line.error_buffer()
    status = _parse(_encode(text), ctypes.byref(handle), error)
    if status != _line.OK:
        raise MemoryError(f"the parameter text could not be read: {_decode(error.value)}")
    return handle


def parse_params(text: str) -> dict[str, str]:
    """The fields of a parameter text by their labels, as every host of the line reads them."""
    handle = _parsed(text)
    try:
        return {label: _decode(_field(handle, i)) for i, label in enumerate(PARAMETER_LABELS)}
    finally:
        _close(handle)


def part_memory(cpu: str, prog_mode: str) -> PartMemory:
    """The part's memory from its CPU name (blanks and case ignored) and programming interface;
    a part the table does not know gets the largest of its family."""
    sizes = _PartMemory()
    error = _line.error_buffer()
    _checked(_memory_of(_encode(cpu), _encode(prog_mode), ctypes.byref(sizes), error), error,
             "part_memory")
    return PartMemory(cpu.strip(), sizes.flash, sizes.eeprom, sizes.userrow)


def project_memory(params: Mapping[str, str]) -> PartMemory:
    """The part memory of a project from its parameter record (Programmer.params): the part's,
    never less than what the project itself programs."""
    handle = _parsed("".join(params.get(label, "") + "\r\n" for label in PARAMETER_LABELS))
    try:
        sizes = _PartMemory()
        error = _line.error_buffer()
        _checked(_memory(handle, ctypes.byref(sizes), error), error, "project_memory")
        part = _decode(_field(handle, PARAMETER_LABELS.index("CPU Name"))).strip()
    finally:
        _close(handle)
    return PartMemory(part, sizes.flash, sizes.eeprom, sizes.userrow)


#: What no part exceeds: the bound when no project tells the part.
ANY_PART: Final = part_memory("", "")

_LETTERS: Final = {"flash": b"F", "eeprom": b"E", "userrow": b"U"}


def _int64(value: int) -> int:
    # Python's numbers have no end: one past what 64 bits hold lies outside every part anyway.
    return max(-(2**63), min(value, 2**63 - 1))


def check_range(memory: PartMemory, area: str, address: int, size: int, what: str) -> None:
    """Raises ValueError unless the `size` bytes at `address` lie inside the part's area."""
    error = _line.error_buffer()
    status = _range_check(ctypes.byref(memory._sizes()), _encode(memory.part), _LETTERS[area],
                          _int64(address), _int64(size), error)
    if status == _line.OK:
        return
    reason = _decode(error.value)
    if memory.size(area) == 0:
        raise ValueError(f"{what}: {reason}")
    raise ValueError(f"{what}: {size} bytes at 0x{address:X} do not fit: {reason}")
