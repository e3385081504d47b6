# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: LGPL-2.1-or-later

"""How much Flash, EEprom and user row a project's part has, so that an address is checked
before anything is sent. The same sizes as `tavox` uses; tests keep the two tables in step."""

from __future__ import annotations

import re
from dataclasses import dataclass
from typing import Final, Mapping, Optional

_KiB: Final = 1024


@dataclass(frozen=True)
class PartMemory:
    """The sizes in bytes of a part's memory areas ("flash", "eeprom", "userrow")."""

    part: str
    flash: int
    eeprom: int
    userrow: int

    def size(self, area: str) -> int:
        return {"flash": self.flash, "eeprom": self.eeprom, "userrow": self.userrow}[area]


# name: (Flash, EEprom, user row). XMega Flash counts the boot section after the application
# section; the user row is the user signature row of one Flash page.
KNOWN_PARTS: Final[Mapping[str, tuple[int, int, int]]] = {
    "ATtiny4": (512, 0, 0),
    "ATtiny5": (512, 0, 0),
    "ATtiny9": (1 * _KiB, 0, 0),
    "ATtiny10": (1 * _KiB, 0, 0),
    "ATtiny20": (2 * _KiB, 0, 0),
    "ATtiny40": (4 * _KiB, 0, 0),
    "ATtiny13": (1 * _KiB, 64, 0),
    "ATtiny13A": (1 * _KiB, 64, 0),
    "ATtiny24": (2 * _KiB, 128, 0),
    "ATtiny25": (2 * _KiB, 128, 0),
    "ATtiny44": (4 * _KiB, 256, 0),
    "ATtiny45": (4 * _KiB, 256, 0),
    "ATtiny84": (8 * _KiB, 512, 0),
    "ATtiny85": (8 * _KiB, 512, 0),
    "ATtiny2313": (2 * _KiB, 128, 0),
    "ATtiny4313": (4 * _KiB, 256, 0),
    "ATtiny861": (8 * _KiB, 512, 0),
    "ATtiny1634": (16 * _KiB, 256, 0),
    "ATmega8": (8 * _KiB, 512, 0),
    "ATmega16": (16 * _KiB, 512, 0),
    "ATmega32": (32 * _KiB, 1 * _KiB, 0),
    "ATmega64": (64 * _KiB, 2 * _KiB, 0),
    "ATmega128": (128 * _KiB, 4 * _KiB, 0),
    "ATmega48": (4 * _KiB, 256, 0),
    "ATmega48P": (4 * _KiB, 256, 0),
    "ATmega48PA": (4 * _KiB, 256, 0),
    "ATmega88": (8 * _KiB, 512, 0),
    "ATmega88P": (8 * _KiB, 512, 0),
    "ATmega88PA": (8 * _KiB, 512, 0),
    "ATmega168": (16 * _KiB, 512, 0),
    "ATmega168P": (16 * _KiB, 512, 0),
    "ATmega168PA": (16 * _KiB, 512, 0),
    "ATmega328": (32 * _KiB, 1 * _KiB, 0),
    "ATmega328P": (32 * _KiB, 1 * _KiB, 0),
    "ATmega328PB": (32 * _KiB, 1 * _KiB, 0),
    "ATmega164P": (16 * _KiB, 512, 0),
    "ATmega164PA": (16 * _KiB, 512, 0),
    "ATmega324P": (32 * _KiB, 1 * _KiB, 0),
    "ATmega324PA": (32 * _KiB, 1 * _KiB, 0),
    "ATmega644": (64 * _KiB, 2 * _KiB, 0),
    "ATmega644P": (64 * _KiB, 2 * _KiB, 0),
    "ATmega644PA": (64 * _KiB, 2 * _KiB, 0),
    "ATmega1284": (128 * _KiB, 4 * _KiB, 0),
    "ATmega1284P": (128 * _KiB, 4 * _KiB, 0),
    "ATmega640": (64 * _KiB, 4 * _KiB, 0),
    "ATmega1280": (128 * _KiB, 4 * _KiB, 0),
    "ATmega1281": (128 * _KiB, 4 * _KiB, 0),
    "ATmega2560": (256 * _KiB, 4 * _KiB, 0),
    "ATmega2561": (256 * _KiB, 4 * _KiB, 0),
    "ATmega16U2": (16 * _KiB, 512, 0),
    "ATmega32U2": (32 * _KiB, 1 * _KiB, 0),
    "ATmega16U4": (16 * _KiB, 512, 0),
    "ATmega32U4": (32 * _KiB, 1 * _KiB, 0),
    "AT90USB1286": (128 * _KiB, 4 * _KiB, 0),
    "AT90USB1287": (128 * _KiB, 4 * _KiB, 0),
    "ATxmega16A4": (20 * _KiB, 1 * _KiB, 256),
    "ATxmega16A4U": (20 * _KiB, 1 * _KiB, 256),
    "ATxmega32A4": (36 * _KiB, 1 * _KiB, 256),
    "ATxmega32A4U": (36 * _KiB, 1 * _KiB, 256),
    "ATxmega64A1": (68 * _KiB, 2 * _KiB, 512),
    "ATxmega64A1U": (68 * _KiB, 2 * _KiB, 512),
    "ATxmega64A3": (68 * _KiB, 2 * _KiB, 512),
    "ATxmega64A3U": (68 * _KiB, 2 * _KiB, 512),
    "ATxmega64A4U": (68 * _KiB, 2 * _KiB, 512),
    "ATxmega128A1": (136 * _KiB, 2 * _KiB, 512),
    "ATxmega128A1U": (136 * _KiB, 2 * _KiB, 512),
    "ATxmega128A3": (136 * _KiB, 2 * _KiB, 512),
    "ATxmega128A3U": (136 * _KiB, 2 * _KiB, 512),
    "ATxmega128A4U": (136 * _KiB, 2 * _KiB, 512),
    "ATxmega192A3": (200 * _KiB, 2 * _KiB, 512),
    "ATxmega192A3U": (200 * _KiB, 2 * _KiB, 512),
    "ATxmega256A3": (264 * _KiB, 4 * _KiB, 512),
    "ATxmega256A3U": (264 * _KiB, 4 * _KiB, 512),
    "ATxmega256A3BU": (264 * _KiB, 4 * _KiB, 512),
    "ATxmega384C3": (392 * _KiB, 4 * _KiB, 512),
}

_BY_UPPER_NAME: Final = {name.upper(): sizes for name, sizes in KNOWN_PARTS.items()}

# Parts the table does not know get the largest of their family, by programming interface, so a
# valid address is never refused.
FAMILY_LARGEST: Final[Mapping[str, tuple[int, int, int]]] = {
    "PDI": (392 * _KiB, 4 * _KiB, 512),
    "TPI": (4 * _KiB, 0, 0),
    "SPI": (256 * _KiB, 4 * _KiB, 0),
    "JTAG": (256 * _KiB, 4 * _KiB, 0),
}
#: What no part exceeds: the bound when no project tells the part.
ANY_PART: Final = PartMemory("", 392 * _KiB, 4 * _KiB, 512)

_BYTES = re.compile(r"(\d+) bytes")


def _program_bytes(line: str) -> int:
    """What a "Flash to program" line says: "7822 bytes", or "none"."""
    found = _BYTES.fullmatch(line.strip())
    return int(found.group(1)) if found else 0


def part_memory(cpu: str, prog_mode: str, programs: Optional[Mapping[str, int]] = None
                ) -> PartMemory:
    """The part's memory from its CPU name (case ignored) and programming interface; a project
    that programs more than the table knows of its part is right about it."""
    cpu = cpu.strip()
    flash, eeprom, userrow = _BY_UPPER_NAME.get(
        cpu.upper(), FAMILY_LARGEST.get(prog_mode.strip(), FAMILY_LARGEST["PDI"]))
    programs = programs or {}
    return PartMemory(cpu, max(flash, programs.get("flash", 0)),
                      max(eeprom, programs.get("eeprom", 0)),
                      max(userrow, programs.get("userrow", 0)))


def project_memory(params: Mapping[str, str]) -> PartMemory:
    """The part memory of a project from its parameter record (Programmer.params)."""
    return part_memory(
        params.get("CPU Name", ""), params.get("Prog Mode", ""),
        {"flash": _program_bytes(params.get("Flash to program", "")),
         "eeprom": _program_bytes(params.get("EEprom to program", "")),
         "userrow": _program_bytes(params.get("UserRow to program", ""))})


_TITLES: Final = {"flash": "Flash", "eeprom": "EEprom", "userrow": "user row"}


def check_range(memory: PartMemory, area: str, address: int, size: int, what: str) -> None:
    """Raises ValueError unless the `size` bytes at `address` lie inside the part's area."""
    available = memory.size(area)
    part = f"the {memory.part}" if memory.part else "the part"
    if available == 0:
        raise ValueError(f"{what}: {part} has no {_TITLES[area]}")
    if address < 0 or size < 1 or address >= available or size > available - address:
        raise ValueError(f"{what}: {size} bytes at 0x{address:X} do not fit: {part}'s "
                         f"{_TITLES[area]} ends at 0x{available - 1:X} ({available} bytes)")
