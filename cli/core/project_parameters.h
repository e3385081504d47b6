// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The project's parameters (GetProjParams) as the command line reads them: the line layer's
// parsed value, and the part's memory from it.
#pragma once

#include <string>
#include <vector>

#include "parameters/part_memory.h"
#include "parameters/project_parameters.h"
#include "serial_number.h"

namespace tavox::cli {

using line::AreaTitle;
using line::ParameterBytes;
using line::PartMemory;
using line::PartMemoryFor;
using line::RangeProblem;

inline constexpr const auto& kParameterLabels = line::kParameterCaptions;

// The lines of a text whose lines end in CR LF.
std::vector<std::string> TextLines(const std::string& text);

// The line layer's parameters, read from a GetProjParams text.
class ProjectParameters : public line::ProjectParameters {
  public:
    explicit ProjectParameters(const std::string& text) : line::ProjectParameters(Parse(text)) {}
};

}  // namespace tavox::cli
