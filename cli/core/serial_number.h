// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Serial numbers written into each device: where they go and how they are encoded.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cycle/serial_block.h"
#include "tavoxlink.hpp"

namespace tavox::cli {

// The memory a serial number or a readback is in.
using SerialArea = tavoxlink::MemoryArea;
using line::SerialFormat;

struct SerialSeries {
    std::uint64_t start = 0;
    std::uint64_t step = 1;
};

// "START[:STEP]", decimal or 0x-prefixed hexadecimal; the step must be at least 1.
SerialSeries ParseSerialSeries(std::string_view text);

SerialArea ParseSerialArea(std::string_view text);
SerialFormat ParseSerialFormat(std::string_view text);
std::string_view AreaName(SerialArea area);

// An address: decimal or 0x-prefixed hexadecimal, 0 to 0x7FFFFFFF.
std::int32_t ParseAddress(std::string_view text);

// The bytes of `value` in `format`, as the line layer writes them (line::SerialBytes); a value
// that its format cannot hold throws UsageError.
std::vector<std::uint8_t> EncodeSerial(std::uint64_t value, SerialFormat format, int width);

// The overwrite block holds 1 to 32 bytes within one 256-byte page; UsageError otherwise.
void CheckOverwriteBlock(std::int32_t address, std::size_t size);

}  // namespace tavox::cli
