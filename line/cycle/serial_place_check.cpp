// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "cycle/serial_place_check.h"

#include <fmt/format.h>

#include "parameters/project_parameters.h"

namespace tavox::line {

// Measures the serial number's block and asks RangeProblem whether the part takes it there, adding
// the place to any objection. PartMemoryCheck wraps this as a callback that parses the parameter
// text on each call.
std::string SerialPlaceProblem(const SerialPlace& place, const PartMemory& memory) {
    // Zero will do as the number, since the length depends only on the format and width: 4 bytes
    // for the binary formats, `width` for the others.
    const std::size_t size = SerialBytes(0, place.format, place.width).size();
    const std::string problem =
        RangeProblem(memory, place.area, place.address, static_cast<std::int64_t>(size));
    if (problem.empty())
        return {};
    return fmt::format("the serial number at {} 0x{:X} ({} bytes) cannot be written: {}",
                       AreaName(place.area), place.address, size, problem);
}

SerialPlaceCheck PartMemoryCheck() {
    return [](const std::string& parameters, const SerialPlace& place) {
        return SerialPlaceProblem(place, ProjectParameters::Parse(parameters).Memory());
    };
}

}  // namespace tavox::line
