// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "project_parameters.h"

#include <algorithm>
#include <charconv>

namespace tavox::cli {
namespace {

constexpr std::size_t kCpuName = 3;
constexpr std::size_t kFlashBytes = 5;
constexpr std::size_t kEepromBytes = 6;
constexpr std::size_t kUserRowBytes = 7;
constexpr std::size_t kProgMode = 9;

}  // namespace

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string ProjectParameters::Line(std::size_t index) const {
    return index < lines_.size() ? lines_[index] : std::string();
}

std::optional<std::int32_t> ProjectParameters::ProgramBytes(SerialArea area) const {
    const std::size_t line = area == SerialArea::Flash    ? kFlashBytes
                             : area == SerialArea::EEprom ? kEepromBytes
                                                          : kUserRowBytes;
    return ParameterBytes(Line(line));
}

PartMemory ProjectParameters::Memory() const {
    PartMemory memory = PartMemoryFor(Line(kCpuName), Line(kProgMode));
    // A project that programs more than the table knows of the part is right about its part.
    memory.flash =
        std::max<std::int64_t>(memory.flash, ProgramBytes(SerialArea::Flash).value_or(0));
    memory.eeprom =
        std::max<std::int64_t>(memory.eeprom, ProgramBytes(SerialArea::EEprom).value_or(0));
    memory.userrow =
        std::max<std::int64_t>(memory.userrow, ProgramBytes(SerialArea::UserRow).value_or(0));
    return memory;
}

std::optional<std::int32_t> ParameterBytes(std::string_view line) {
    if (line == "none")
        return 0;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc{} || std::string_view(end, line.data() + line.size() - end) != " bytes")
        return std::nullopt;
    return value;
}

}  // namespace tavox::cli
