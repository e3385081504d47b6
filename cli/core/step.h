// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One action of the command line on one device: what it is and how it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cycle/serial_block.h"
#include "cycle_follower.h"
#include "device_record.h"
#include "image_file.h"
#include "pacer.h"
#include "project_parameters.h"
#include "serial_number.h"

namespace tavox::cli {

enum class StepKind {
    list,
    files,
    params,
    download,
    remove,
    program,
    verify,
    erase,
    check,
    fuses,
    voltage,
    readback,
    release
};

std::string_view StepName(StepKind kind);

// How far a cycle has come when the programmer reports this status: erase, Flash, EEprom, user
// row in that order.
double PhaseFraction(std::int32_t code);

// Where a serial number goes: area, address, format and the digits of the ascii and hex formats.
using SerialInjection = line::SerialPlace;

// `out` "-" sends the image to standard output.
inline constexpr std::string_view kStandardOutput = "-";

struct ReadbackRequest {
    SerialArea area = SerialArea::Flash;
    std::string out;  // may hold {channel} and {programmer}; "-" for standard output
    std::int32_t address = 0;
    std::optional<std::int32_t> size;  // bytes; from the open project's parameters when absent
    ImageFormat format = ImageFormat::ihex;
};

struct Step {
    StepKind kind = StepKind::list;
    std::string file;      // card file, or the PC path of a download
    bool replace = false;  // download: delete a card file of the same name first
    // program: the number to write before the cycle; verify: the number a program step before
    // it wrote, written into the open file again so the chip is compared with it in place.
    std::optional<SerialInjection> serial;
    ReadbackRequest readback;
};

struct Device {
    int channel = 0;
    std::string programmer;  // serial number text
};

// Told about each device's progress; called from the device's own thread.
class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    virtual void Started(const Device& device, std::string_view action) = 0;
    // `fraction`: how far the step has come, 0 to 1, as far as its phases tell.
    virtual void Phase(const Device& device, const Outcome& status, double fraction) = 0;
    virtual void Finished(const DeviceRecord& record) = 0;
};

struct StepContext {
    Pacer& pacer;
    ProgressSink& progress;
    FollowSettings follow;
    std::ostream* imageOut = nullptr;  // standard output, for a read-back with --out -
};

// Runs the step on one device; `serial` is the number to write when the step injects one.
DeviceRecord RunStep(const Step& step, const Device& device, std::optional<std::uint64_t> serial,
                     StepContext& context);

// Fills {channel} and {programmer} into a file name pattern.
std::string ExpandPattern(std::string_view pattern, const Device& device);

// Why the serial number block cannot go into the part, or empty when it can.
std::string SerialRangeProblem(const SerialInjection& where, const PartMemory& memory);

// Why the read-back cannot be made from the part, or empty when it can.
std::string ReadbackRangeProblem(SerialArea area, std::int64_t address, std::int64_t size,
                                 const PartMemory& memory);

}  // namespace tavox::cli
