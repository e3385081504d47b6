// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Boards in the sockets of the virtual programmers, on demand: tests (on the virtual clock) put
// a board in or take it out of the programmer with a given serial number, wherever its bus was
// made (also inside the library, through TAVOX_SIM).
#pragma once

#include <cstdint>
#include <memory>

namespace tavox::sim {

class VirtualProgrammer;

// A new board goes into the socket (true) or the board comes out (false). False when no live
// virtual programmer has this serial number.
bool SetBoardPresent(std::uint32_t serial, bool present);
// Whether the programmer with this serial has a board in; false when there is none.
bool BoardPresent(std::uint32_t serial);

// The programmers the hook can reach: each registers itself when it is made.
void RegisterForBoardHook(const std::shared_ptr<VirtualProgrammer>& programmer);

}  // namespace tavox::sim
