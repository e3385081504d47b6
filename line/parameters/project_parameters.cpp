// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "parameters/project_parameters.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

namespace tavox::line {
namespace {

using Member = std::string ProjectParameters::*;

// The members in the order of the text's lines, beside kParameterCaptions.
constexpr std::array<Member, kParameterCount> kFields = {
    &ProjectParameters::projectName,       &ProjectParameters::fileCreated,
    &ProjectParameters::fileDownloaded,    &ProjectParameters::cpuName,
    &ProjectParameters::cpuClock,          &ProjectParameters::flashToProgram,
    &ProjectParameters::eepromToProgram,   &ProjectParameters::userRowToProgram,
    &ProjectParameters::autoReleaseTarget, &ProjectParameters::progMode,
    &ProjectParameters::encryption,        &ProjectParameters::targetPoweredBy};

bool IsBreak(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

// The text's lines when it is twelve lines ended by CR LF (the last one may lack it) and no
// line holds another break; nothing otherwise.
std::optional<std::vector<std::string_view>> WellFormedLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        if (lines.size() == kParameterCount || std::any_of(line.begin(), line.end(), IsBreak))
            return std::nullopt;
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    if (lines.size() != kParameterCount)
        return std::nullopt;
    return lines;
}

// Up to twelve lines of any other text: runs of CR, LF and NUL separate lines, so empty lines
// are skipped.
std::vector<std::string_view> NonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (lines.size() < kParameterCount) {
        while (at < text.size() && IsBreak(text[at]))
            ++at;
        if (at == text.size())
            break;
        const std::size_t start = at;
        while (at < text.size() && !IsBreak(text[at]))
            ++at;
        lines.push_back(text.substr(start, at - start));
    }
    return lines;
}

}  // namespace

ProjectParameters ProjectParameters::Parse(std::string_view text) {
    std::optional<std::vector<std::string_view>> wellFormed = WellFormedLines(text);
    const std::vector<std::string_view> lines =
        wellFormed ? std::move(*wellFormed) : NonEmptyLines(text);
    ProjectParameters parameters;
    for (std::size_t i = 0; i < lines.size(); ++i)
        parameters.*kFields[i] = std::string(lines[i]);
    return parameters;
}

const std::string& ProjectParameters::Field(std::size_t index) const {
    static const std::string none;
    return index < kParameterCount ? this->*kFields[index] : none;
}

std::optional<std::int32_t> ProjectParameters::ProgramBytes(MemoryArea area) const {
    switch (area) {
        case MemoryArea::Flash:
            return ParameterBytes(flashToProgram);
        case MemoryArea::EEprom:
            return ParameterBytes(eepromToProgram);
        case MemoryArea::UserRow:
            return ParameterBytes(userRowToProgram);
    }
    return std::nullopt;
}

PartMemory ProjectParameters::Memory() const {
    PartMemory memory = PartMemoryFor(cpuName, progMode);
    // A project that programs more than the table knows of the part is right about its part.
    memory.flash =
        std::max<std::int64_t>(memory.flash, ProgramBytes(MemoryArea::Flash).value_or(0));
    memory.eeprom =
        std::max<std::int64_t>(memory.eeprom, ProgramBytes(MemoryArea::EEprom).value_or(0));
    memory.userrow =
        std::max<std::int64_t>(memory.userrow, ProgramBytes(MemoryArea::UserRow).value_or(0));
    return memory;
}

bool ProjectParameters::Encrypted() const {
    return encryption != "none";
}

std::optional<bool> ProjectParameters::AutoRelease() const {
    if (autoReleaseTarget == "yes")
        return true;
    if (autoReleaseTarget == "no")
        return false;
    return std::nullopt;
}

std::optional<ProgMode> ProjectParameters::Mode() const {
    const std::string_view mode = progMode;
    if (mode == "SPI")
        return ProgMode::SPI;
    if (mode == "JTAG")
        return ProgMode::JTAG;
    if (mode == "PDI")
        return ProgMode::PDI;
    if (mode == "TPI")
        return ProgMode::TPI;
    return std::nullopt;
}

std::optional<TargetSupply> ProjectParameters::Supply() const {
    if (targetPoweredBy == "Target itself")
        return TargetSupply::Itself;
    if (targetPoweredBy.starts_with("Tavo "))
        return TargetSupply::Programmer;
    return std::nullopt;
}

std::optional<std::int32_t> ParameterBytes(std::string_view line) {
    if (line == "none")
        return 0;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc{} || value < 0 ||
        std::string_view(end, line.data() + line.size() - end) != " bytes")
        return std::nullopt;
    return value;
}

}  // namespace tavox::line
