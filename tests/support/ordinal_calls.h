// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every exported function as a row of a table, from the library's list of functions, called
// with the arguments a test chooses; and the longest each may take on the virtual clock.
#pragma once

#include <array>
#include <cstdint>

#include "api/tavoxlink.h"
#include "usb/clock.h"

namespace tavox::test {

struct OrdinalArgs {
    std::int32_t channel = 0;
    std::uint8_t* data = nullptr;
    std::int32_t address = 0;
    std::int32_t count = 0;
    const char* fileName = nullptr;
    std::uint32_t selector = 0;
    std::int32_t* value = nullptr;  // GetFuses' value, GetTargVolt's voltage, GetProgIDs' count
    std::int32_t* result = nullptr;
    char* text = nullptr;
};

// What a function takes besides its channel, result and text, read from its prototype.
enum class Needs { Nothing, Data, Name };

struct ExportedFunction {
    int ordinal;
    const char* name;
    Needs needs;
    bool takesCount;  // a block function with a `count` parameter
    void (*call)(const OrdinalArgs&);
};

// All 45, in ordinal order: entry k - 1 has ordinal k.
const std::array<ExportedFunction, TAVOX_ORDINAL_COUNT>& ExportedFunctions();

// Ordinal 1 to 45 (AbortAll takes none of the arguments).
void CallByOrdinal(int ordinal, const OrdinalArgs& args);

// The longest the call may take: its waits and pauses added up, with room.
Millis CallBound(int ordinal);

}  // namespace tavox::test
