// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The calls one fuzz input makes through the C interface, and the checks every call must pass:
// a valid result or the caller's value untouched, a terminated text within TAVOX_TEXT_MAX, an
// end within the call's time bound on the virtual clock, and no busy flag left set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "answer_stream.h"
#include "api/tavoxlink.h"

namespace tavox::fuzz {

inline constexpr int kOrdinals = TAVOX_ORDINAL_COUNT;
inline constexpr int kMaxCallsPerInput = 16;

struct FuzzCall {
    std::uint8_t ordinal = 1;      // 1 to 45
    std::uint8_t channelByte = 0;  // bit 7 set: an edge channel number, else channel bit 0
    std::uint16_t address = 0;
    std::uint16_t countWord = 0;  // bit 15 set: a signed 16-bit count, else the low 9 bits
    std::uint16_t selector = 0;
    std::string fileName;  // empty: a project file on the PC that exists
};

// Reads the next call; false when the input has no more.
bool ReadCall(InputStream& in, FuzzCall& call);
void WriteCall(std::vector<std::uint8_t>& out, const FuzzCall& call);

// Makes the call and checks its outcome; a broken rule is reported on stderr and aborts.
void RunCall(const FuzzCall& call);

// A project file on the PC for DownloadFile, made once.
const std::string& ProjectFilePath();

}  // namespace tavox::fuzz
