// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Whether a serial number fits the part that a project programs, checked before its block is
// sent, so that a number is never spent on a block the programmer would refuse.
#pragma once

#include <string>

#include "cycle/board_cycle.h"
#include "cycle/serial_block.h"
#include "parameters/part_memory.h"

namespace tavox::line {

// Why the number's block at `place` lies outside the part's memory, or empty when it fits:
// "the serial number at eeprom 0x3FE (4 bytes) cannot be written: <why>".
std::string SerialPlaceProblem(const SerialPlace& place, const PartMemory& memory);

// The check a board's cycle makes with the project's parameter text (GetProjParams): the part
// they name, and what the project itself programs.
SerialPlaceCheck PartMemoryCheck();

}  // namespace tavox::line
