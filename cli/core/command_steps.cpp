// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "command_steps.h"

#include <fmt/format.h>

#include <filesystem>

#include "serial_number.h"
#include "usage_error.h"
#include "whole_file.h"

namespace tavox::cli {

// Turns the parsed options into a step or a series definition, with a UsageError for the input it
// rejects itself. BuildStep fills the fields that belong to the given kind; a kind without a case
// of its own carries just its kind and file. Both functions parse the same --serial text:
// BuildStep uses the start number to size the block it checks, and SeriesFor puts start and step
// into the definition.
Step BuildStep(StepKind kind, Options& o) {
    Step step;
    step.kind = kind;
    step.file = o.file[kind];
    switch (kind) {
        case StepKind::download:
            if (!std::filesystem::is_regular_file(step.file))
                throw UsageError(fmt::format("download: no such file: {}", step.file));
            // Read whole before any card is touched: --replace deletes the card's file first.
            if (const std::string why = WhyNotReadable(step.file); !why.empty())
                throw UsageError(fmt::format("download: cannot read {}: {}", step.file, why));
            step.replace = o.replace;
            break;
        case StepKind::readback:
            step.readback.area = ParseSerialArea(o.area);
            step.readback.out = o.out;
            step.readback.address = ParseAddress(o.address);
            // An empty option leaves the size unset, which keeps "not given" apart from a number;
            // an explicit 0 is refused.
            if (!o.size.empty()) {
                step.readback.size = ParseAddress(o.size);
                if (*step.readback.size == 0)
                    throw UsageError("readback: --size must be at least 1");
            }
            step.readback.format = ParseImageFormat(o.format);
            break;
        case StepKind::program:
            if (!o.serial.empty()) {
                SerialInjection injection;
                injection.area = ParseSerialArea(o.serialArea);
                injection.address = ParseAddress(o.serialAddress);
                injection.format = ParseSerialFormat(o.serialFormat);
                injection.width = o.serialWidth;
                const SerialSeries series = ParseSerialSeries(o.serial);
                // The byte count to check comes from encoding the series' start in the chosen
                // format and width.
                CheckOverwriteBlock(
                    injection.address,
                    EncodeSerial(series.start, injection.format, injection.width).size());
                step.serial = injection;
            }
            break;
        default:
            break;
    }
    return step;
}

store::SeriesDefinition SeriesFor(const Options& o) {
    const SerialSeries series = ParseSerialSeries(o.serial);
    store::SeriesDefinition wanted{o.series, series.start, series.step, std::nullopt};
    if (!o.serialEnd.empty()) {
        const SerialSeries end = ParseSerialSeries(o.serialEnd);
        // The end goes through the series parser, so a colon has to be refused here. With a start
        // of 100, an end of 100 is accepted and 99 is refused.
        if (o.serialEnd.find(':') != std::string::npos || end.start < series.start)
            throw UsageError(fmt::format("invalid --serial-end '{}': give a number of {} or more",
                                         o.serialEnd, series.start));
        wanted.end = end.start;
    }
    return wanted;
}

}  // namespace tavox::cli
