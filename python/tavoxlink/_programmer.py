# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""One programmer of the last search, with the operations a test engineer uses."""

from __future__ import annotations

import ctypes
import enum
import os
import struct
from typing import Optional, Union

from . import _fingerprint, _session
from ._board_cycle import SERIAL_FORMATS, BoardResult, program_board
from ._cycle import Progress, follow
from ._library import lib
from ._parameters import (ANY_PART, PARAMETER_LABELS, PartMemory, check_range, parse_params,
                          project_memory)
from ._results import Code, Result, TavoxError, call
from ._store import Series

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Area(str, enum.Enum):
    """A memory area of the target and of a project."""

    FLASH = "flash"
    EEPROM = "eeprom"
    USERROW = "userrow"

    @property
    def suffix(self) -> str:
        return {"flash": "F", "eeprom": "E", "userrow": "U"}[self.value]


AreaLike = Union[Area, str]

#: Fuse, lock and calibration selectors and the names fuses() gives their values.
FUSE_SELECTORS = (
    ("lock", "L"),
    ("F", "F"),
    ("H", "H"),
    ("E", "E"),
    ("I", "I"),
    ("J", "J"),
    ("K", "K"),
    ("cal0", "0"),
    ("cal1", "1"),
    ("cal2", "2"),
    ("cal3", "3"),
)

_CHIP_BLOCK = 256  # what ReadBackChip reads of Flash and user row, at most of EEprom
_OVERWRITE_MAX = 32
_PAGE = 256
_SERIAL_MAX = 2**32 - 1  # an int serial number is written as 32 bits

Serial = Union[int, bytes, bytearray, memoryview]


def serial_bytes(serial: Serial) -> bytes:
    """The bytes a serial number puts into a project: an int from 0 to 2**32 - 1 as 32 bits
    little-endian, bytes as they are (1 to 32)."""
    if isinstance(serial, bool) or not isinstance(serial, (int, bytes, bytearray, memoryview)):
        raise TypeError(f"serial: an int or bytes, not {type(serial).__name__}")
    if isinstance(serial, int):
        if not 0 <= serial <= _SERIAL_MAX:
            raise ValueError(f"serial: {serial} does not fit 32 bits (0 to {_SERIAL_MAX})")
        return struct.pack("<I", serial)
    data = bytes(serial)
    if not 1 <= len(data) <= _OVERWRITE_MAX:
        raise ValueError(f"serial: 1 to {_OVERWRITE_MAX} bytes, not {len(data)}")
    return data


def _block_shape(address: int, data: bytes, what: str) -> None:
    """An overwrite block's own limits: 1 to 32 bytes inside one 256-byte page."""
    if not 1 <= len(data) <= _OVERWRITE_MAX or address < 0:
        raise ValueError(f"{what}: 1 to 32 bytes at an address from 0")
    if address // _PAGE != (address + len(data) - 1) // _PAGE:
        raise ValueError(f"{what}: the block must not cross a 256-byte page")


class ProgrammerGone(TavoxError):
    """The programmer no longer answers (pulled, or its cable is gone): the status poll says
    progTimeOutErr "communication error"."""


def _area(area: AreaLike) -> Area:
    try:
        return Area(area.lower() if isinstance(area, str) else area)
    except ValueError:
        raise ValueError(f"unknown memory area {area!r}: flash, eeprom or userrow") from None


def _name(name: str) -> bytes:
    return name.encode("latin-1")


def _lines(text: str) -> list[str]:
    return text.split("\r\n") if text else []


class Programmer:
    """A programmer found by search(): its channel number and serial number text.

    Calls of one programmer come from one thread at a time; different programmers may be driven
    from different threads at once. A failed call raises TavoxError."""

    #: Seconds between status polls while a cycle runs, and the longest a cycle may take.
    poll_interval: float = 0.05
    cycle_timeout: float = 300.0

    def __init__(self, channel: int, serial: str, generation: int) -> None:
        self.channel = channel
        self.serial = serial
        self._generation = generation
        # (card file, area, address, bytes) of the number the last program() wrote, which a
        # verify of that file puts in place again.
        self._last_serial: Optional[tuple[str, Area, int, bytes]] = None

    def __repr__(self) -> str:
        return f"Programmer(channel={self.channel}, serial={self.serial!r})"

    # -- the calls, checked -------------------------------------------------------------

    def _call(self, operation: str, *arguments: object, ok: int = Code.resOk) -> Result:
        result = self.call(operation, *arguments)
        if result.code != ok:
            raise TavoxError(result, self.channel, operation)
        return result

    def call(self, operation: str, *arguments: object) -> Result:
        """Calls a channel function of the C interface by name, without checking its result:
        `p.call("ProgFlash")` gives the Result of ProgFlash(channel, &result, text)."""
        if self._generation != _session.current():
            raise TavoxError(
                Result(Code.noProg, "a new search has replaced this programmer's channel"),
                self.channel,
                operation,
            )
        return call(getattr(lib, operation), self.channel, *arguments)

    def _confirm_answering(self, operation: str) -> None:
        """Raises ProgrammerGone when the programmer has stopped answering.

        A programmer that does not answer reads as one with a ready card (CheckProgrammer) and
        as 0 V (GetTargVolt): both set the channel's status, so a status poll right after tells
        such a read from a true one."""
        status = self.call("GetProgStatus")
        # Not status byte 8 of a cycle ("progTimeOutError"): the library's word for a gone device.
        if status.code == Code.progTimeOutErr and status.text == "communication error":
            raise ProgrammerGone(status, self.channel, operation)

    # -- programmer and card -------------------------------------------------------------

    def init(self) -> Result:
        """Channel and firmware check (InitChannel), and that the programmer answers."""
        result = self._call("InitChannel", ok=Code.progFound)
        # InitChannel asks the programmer nothing: a voltage read does.
        self.call("GetTargVolt", ctypes.byref(ctypes.c_int32(0)))
        self._confirm_answering("InitChannel")
        return result

    def check(self) -> Result:
        """Programmer and memory card check (CheckProgrammer)."""
        result = self._call("CheckProgrammer", ok=Code.MMCok)
        self._confirm_answering("CheckProgrammer")
        return result

    def files(self) -> list[str]:
        """The project files on the memory card."""
        listed = self._call("GetFileNames")
        return [line.strip() for line in _lines(listed.text) if line.strip()]

    def params(self, name: str) -> dict[str, str]:
        """The parameter record of a project file on the card, by the labels of its lines
        (PARAMETER_LABELS), read as every host of the line reads it."""
        return parse_params(self._call("GetProjParams", _name(name)).text)

    def fingerprint(self, project: str) -> _fingerprint.Fingerprint:
        """The release that card file `project` holds: a SHA-256 over its parameters and, for a
        plain project, its data, as every host of the line computes it. Read once per
        programmer and file (about one USB packet per byte of the project), then kept until the
        file changes. A file opened to be read is closed again, and so is one open before."""
        return _fingerprint.read(self.channel, _name(project))

    def download(self, path: PathLike) -> Result:
        """Sends a project file from this computer to the memory card."""
        _fingerprint.forget(self.channel, None)
        return self._call("DownloadFile", os.fsencode(path))

    def delete(self, name: str) -> Result:
        """Deletes a project file on the memory card."""
        _fingerprint.forget(self.channel, _name(name))
        return self._call("DeleteAfile", _name(name))

    def open(self, name: str) -> Result:
        """Opens a project file on the card; the cycles and blocks work on it."""
        return self._call("OpenAfile", _name(name))

    def close(self) -> Result:
        """Closes the open project file."""
        return self._call("CloseAfile")

    def open_file(self) -> Optional[str]:
        """The name of the open project file, or None when none is open."""
        state = self.call("GetFileState")
        return state.text.strip() if state.code == Code.resOk else None

    def reopen(self, name: str) -> Result:
        """Opens `name` afresh (closing what is open), so a cycle starts from the card's data."""
        if self.open_file() is not None:
            self.close()
        return self.open(name)

    # -- cycles ------------------------------------------------------------------------------

    def program(
        self,
        name: str,
        *,
        serial: Optional[Serial] = None,
        serial_area: AreaLike = Area.EEPROM,
        serial_address: int = 0,
        progress: Optional[Progress] = None,
        timeout: Optional[float] = None,
        series: Optional[Series] = None,
        serial_format: str = "u32le",
        serial_width: int = 8,
        verify: Optional[bool] = None,
        burn_on_fail: bool = False,
        unit: Optional[str] = None,
        rework: bool = False,
    ) -> Result:
        """Programs the target from the card file `name` and follows the cycle to its end.

        `serial`, when given, is written into the project before the cycle (an int from 0 to
        2**32 - 1 as 32 bits little-endian, bytes as they are; at most 32 bytes inside one
        256-byte page) at `serial_address` of `serial_area`; a number or address out of range
        (the part's memory, from the project's CPU, bounds the address) is a ValueError before
        anything is written. `progress(phase_text)` is called on each phase change. Returns the
        final status (progDone); any other end, or no end within `timeout` seconds (default:
        cycle_timeout), raises TavoxError.

        `series` (from Store.series(), instead of `serial`) gives the board the series' next
        number, as `tavox program --series` does: issued before it is written (at
        `serial_address` of `serial_area`, in `serial_format` "u32le", "u32be", "ascii" or
        "hex", the last two `serial_width` digits), then the cycle, then, with `verify` (None:
        whenever a series gives a number), a verify with the number in place; the number is
        settled (used, or returned to the series when it provably never reached the chip, unless
        `burn_on_fail`; left issued when nobody knows) and each cycle's record goes into the
        series' store. Returns a BoardResult (a Result with `serial` and `records`); a failed
        board raises TavoxError whose `result` is that BoardResult; a series at its end raises
        StoreRefused, a store that does not answer StoreUnreachable, before the board is
        touched.

        `unit` (with `series`) names the board: its label's text goes into its records, and a
        unit that passed before raises StoreRefused, the board untouched, unless `rework`
        (then its records say rework); see Store.history()."""
        if unit is not None and series is None:
            raise ValueError("program: a unit needs a series, whose store keeps its records")
        if unit is not None and not isinstance(unit, str):
            raise TypeError(f"program: unit: a str, not {type(unit).__name__}")
        if series is not None:
            return self._program_from_series(name, series, serial, serial_area, serial_address,
                                             serial_format, serial_width, verify, burn_on_fail,
                                             progress, timeout, unit, rework)
        if verify:
            done = self.program(name, serial=serial, serial_area=serial_area,
                                serial_address=serial_address, progress=progress,
                                timeout=timeout)
            self.verify(name, progress=progress, timeout=timeout)
            return done
        block = self._serial_block(name, serial, serial_area, serial_address, "program")
        self._last_serial = None
        self.reopen(name)
        if block is not None:
            self._overwrite(block[1], block[2], block[3])
            self._last_serial = block
        return self._cycle("ProgDevice", progress, timeout)

    def verify(
        self,
        name: str,
        *,
        serial: Optional[Serial] = None,
        serial_area: AreaLike = Area.EEPROM,
        serial_address: int = 0,
        progress: Optional[Progress] = None,
        timeout: Optional[float] = None,
    ) -> Result:
        """Verifies the target against the card file `name`, following the cycle to its end.

        The chip is compared with what was programmed: when the last program() on this
        programmer wrote a serial number into the same card file, that number is put in place
        again first. `serial` (with `serial_area` and `serial_address`, as for program) names
        the number instead, for a board programmed earlier."""
        block = self._serial_block(name, serial, serial_area, serial_address, "verify")
        if block is None and self._last_serial is not None:
            if self._last_serial[0].upper() == name.strip().upper():
                block = self._last_serial
        self.reopen(name)
        if block is not None:
            self._overwrite(block[1], block[2], block[3])
        return self._cycle("VerifyDevice", progress, timeout)

    def _program_from_series(self, name: str, series: Series, serial: Optional[Serial],
                             area: AreaLike, address: int, serial_format: str, width: int,
                             verify: Optional[bool], burn_on_fail: bool,
                             progress: Optional[Progress],
                             timeout: Optional[float], unit: Optional[str] = None,
                             rework: bool = False) -> BoardResult:
        if serial is not None:
            raise ValueError("program: give serial or series, not both")
        if serial_format not in SERIAL_FORMATS:
            raise ValueError(f"program: serial_format {serial_format!r}: one of "
                             f"{', '.join(SERIAL_FORMATS)}")
        if isinstance(width, bool) or not isinstance(width, int) or not 1 <= width <= 32:
            raise ValueError(f"program: serial_width {width!r}: 1 to 32 digits")
        kind = _area(area)
        size = 4 if serial_format.startswith("u32") else width
        _block_shape(address, bytes(size), "program: the serial number")
        check_range(project_memory(self.params(name)), kind.value, address, size,
                    "program: the serial number")
        self._last_serial = None  # the layer's cycle verifies with the number itself
        return program_board(
            self.channel, series.store, project=_name(name), series=series, area=kind.suffix,
            address=address, serial_format=serial_format, serial_width=width,
            verify=True if verify is None else verify, burn_on_fail=burn_on_fail,
            poll=self.poll_interval, timeout=self.cycle_timeout if timeout is None else timeout,
            progress=progress, unit=unit, rework=rework)

    def _serial_block(self, name: str, serial: Optional[Serial], area: AreaLike, address: int,
                      what: str) -> Optional[tuple[str, Area, int, bytes]]:
        """The checked overwrite block of a serial number; ValueError (TypeError for a wrong
        type) before anything is written."""
        if serial is None:
            return None
        kind = _area(area)
        data = serial_bytes(serial)
        _block_shape(address, data, f"{what}: the serial number")
        check_range(project_memory(self.params(name)), kind.value, address, len(data),
                    f"{what}: the serial number")
        return (name.strip(), kind, address, data)

    def _cycle(self, start: str, progress: Optional[Progress], timeout: Optional[float]) -> Result:
        self._call(start)
        end = follow(self.channel, poll=self.poll_interval,
                     timeout=self.cycle_timeout if timeout is None else timeout,
                     progress=progress)
        if end.code != Code.progDone:
            raise TavoxError(end, self.channel, "GetProgStatus")
        return end

    def erase(self, name: Optional[str] = None) -> Result:
        """Erases the target; the open project (or `name`, opened first) tells the programmer
        how."""
        if name is not None:
            self.reopen(name)
        return self._call("EraseDevice")

    def blank_check(self) -> Result:
        """Blank check of the target: resOk "empty" when it is."""
        return self._call("CheckDevice")

    # -- target --------------------------------------------------------------------------

    def fuses(self, name: Optional[str] = None) -> dict[str, int]:
        """The lock bits, fuse bytes and calibration bytes by name ("lock", "F", "H", "cal0" ...).

        The programmer reads them for the open project (or `name`, opened first)."""
        if name is not None:
            self.reopen(name)
        values: dict[str, int] = {}
        for name, selector in FUSE_SELECTORS:
            value = ctypes.c_int32(255)
            self._call("GetFuses", ord(selector), ctypes.byref(value))
            values[name] = value.value
        return values

    def voltage(self) -> float:
        """The target's supply voltage in volts."""
        value = ctypes.c_int32(0)
        self._call("GetTargVolt", ctypes.byref(value))
        if value.value == 0:  # also what a programmer that does not answer reads as
            self._confirm_answering("GetTargVolt")
        return value.value / 100

    def release(self) -> Result:
        """Releases the target."""
        return self._call("ReleaseTarget")

    # -- blocks ------------------------------------------------------------------------------

    def _open_memory(self) -> PartMemory:
        """The part memory of the open project; without one, what no part exceeds (the block
        calls then fail for want of a project)."""
        name = self.open_file()
        return ANY_PART if name is None else project_memory(self.params(name))

    def read_back(self, area: AreaLike, size: int, address: int = 0) -> bytes:
        """Reads `size` bytes of the target's memory from `address`, inside the open project's
        part (ValueError otherwise, before anything is read)."""
        kind = _area(area)
        if size < 0 or address < 0:
            raise ValueError("read_back: size and address must not be negative")
        if size == 0:
            return b""
        memory = self._open_memory()
        check_range(memory, kind.value, address, size, "read_back")
        available = memory.size(kind.value)
        out = bytearray()
        while len(out) < size:
            at = address + len(out)
            want = min(_CHIP_BLOCK, size - len(out))
            block = ctypes.create_string_buffer(_CHIP_BLOCK)
            if kind is Area.EEPROM:
                self._call("ReadBackChipE", block, at, want)
                out += block.raw[:want]
            else:
                # Flash and user row come in blocks of 256: the last one ends at the part's end
                # instead of reaching past it.
                start = min(at, max(0, available - _CHIP_BLOCK))
                self._call("ReadBackChip" + kind.suffix, block, start)
                out += block.raw[at - start:at - start + want]
        return bytes(out)

    def _overwrite(self, kind: Area, address: int, data: bytes) -> Result:
        buffer = ctypes.create_string_buffer(data, len(data))
        return self._call("DownOverBlock" + kind.suffix, buffer, address, len(data))

    def write_block(self, area: AreaLike, address: int, data: bytes) -> Result:
        """Overwrites 1 to 32 bytes of the open project (not the card file) inside one 256-byte
        page and inside the part's memory; the next cycle programs them. This is how a serial
        number gets into a device."""
        kind = _area(area)
        data = bytes(data)
        _block_shape(address, data, "write_block")
        check_range(self._open_memory(), kind.value, address, len(data), "write_block")
        return self._overwrite(kind, address, data)

    def program_block(self, area: AreaLike, address: int, data: bytes) -> Result:
        """Programs a block straight into the target's memory, inside the open project's part:
        256 bytes of Flash or user row, 1 to 256 bytes of EEprom."""
        kind = _area(area)
        data = bytes(data)
        if kind is Area.EEPROM:
            if not 1 <= len(data) <= _CHIP_BLOCK:
                raise ValueError("program_block: 1 to 256 bytes of EEprom")
        elif len(data) != _CHIP_BLOCK:
            raise ValueError(f"program_block: {kind.value} takes blocks of 256 bytes")
        if address < 0:
            raise ValueError("program_block: an address from 0")
        check_range(self._open_memory(), kind.value, address, len(data), "program_block")
        buffer = ctypes.create_string_buffer(data, len(data))
        if kind is Area.EEPROM:
            return self._call("DownProgBlockE", buffer, address, len(data))
        return self._call("DownProgBlock" + kind.suffix, buffer, address)

    def status(self) -> Result:
        """The channel's current status (GetProgStatus), unchecked."""
        return self.call("GetProgStatus")


