// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The twelve-line parameter text of a project (GetProjParams), as far as the command line
// reads it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "part_memory.h"
#include "serial_number.h"

namespace tavox::cli {

inline constexpr std::array<const char*, 12> kParameterLabels = {
    "Project Name",        "File created",     "File downloaded",   "CPU Name",
    "CPU Clock",           "Flash to program", "EEprom to program", "UserRow to program",
    "Auto release target", "Prog Mode",        "Encryption",        "Target powered by"};

// The lines of a text whose lines end in CR LF.
std::vector<std::string> TextLines(const std::string& text);

class ProjectParameters {
  public:
    explicit ProjectParameters(const std::string& text) : lines_(TextLines(text)) {}

    // The line under kParameterLabels[index]; empty when the text is shorter.
    std::string Line(std::size_t index) const;
    // The bytes the project programs into the area: 0 for "none", nothing when unreadable.
    std::optional<std::int32_t> ProgramBytes(SerialArea area) const;
    // The part's memory, never smaller than what the project itself programs.
    PartMemory Memory() const;

  private:
    std::vector<std::string> lines_;
};

// The size in bytes that a parameter line such as "8192 bytes" gives; 0 for "none".
std::optional<std::int32_t> ParameterBytes(std::string_view line);

}  // namespace tavox::cli
