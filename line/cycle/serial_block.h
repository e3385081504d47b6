// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// A serial number as the bytes of an overwrite block: where it goes in the part and how it is
// encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tavoxlink.hpp"

namespace tavox::line {

enum class SerialFormat { u32le, u32be, ascii, hex };

// "u32le", "u32be", "ascii" or "hex"; nothing for any other name.
std::optional<SerialFormat> SerialFormatNamed(std::string_view name);

// Where the number goes: the area, the byte address in it and the encoding.
struct SerialPlace {
    tavoxlink::MemoryArea area = tavoxlink::MemoryArea::EEprom;
    std::int32_t address = 0;
    SerialFormat format = SerialFormat::u32le;
    int width = 8;  // digits of the ascii and hex formats
};

// "flash", "eeprom", "userrow": the area as the command line and the messages name it.
std::string_view AreaName(tavoxlink::MemoryArea area);

// A number its format cannot hold, or a block the overwrite call cannot take.
class SerialNumberError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The bytes of `value` in `format`. ascii and hex give `width` digits, padded with zeros;
// a value that needs more digits, or does not fit 32 bits for the binary formats, throws
// SerialNumberError.
std::vector<std::uint8_t> SerialBytes(std::uint64_t value, SerialFormat format, int width);

// Why an overwrite block of `size` bytes at `address` cannot be written (it holds 1 to 32
// bytes within one 256-byte page), or empty when it can.
std::string OverwriteBlockProblem(std::int32_t address, std::size_t size);

}  // namespace tavox::line
