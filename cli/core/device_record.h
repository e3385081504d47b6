// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What happened to one device in one step: the production record's line, and the data a step
// read (file list, parameters, fuses, voltage, image file).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cycle/board_record.h"
#include "cycle/serial_settlement.h"
#include "record_time.h"
#include "tavoxlink.hpp"

namespace tavox::cli {

// The result code and text of one call of the library.
using Outcome = tavoxlink::Result;

struct DeviceRecord {
    std::chrono::system_clock::time_point time;
    std::string programmer;  // serial number text, empty when the programmer has none
    int channel = 0;
    std::string action;
    std::string project;
    std::optional<std::uint64_t> serial;  // the number written into the device
    // How far the number may have come, which settles it in its series.
    using SerialReach = line::SerialReach;
    SerialReach serialReach = SerialReach::unknown;
    std::vector<std::string> phases;  // status texts seen during a cycle, in order
    Outcome outcome;
    bool passed = false;
    std::chrono::milliseconds duration{0};
    // What the step read ("files", "parameters", "fuses", "voltage", "image" ...).
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    std::string unit;         // the board's label text, or empty
    bool rework = false;      // programmed again on purpose after it passed
    std::string fingerprint;  // the release the card held, or empty
};

// The record as the line layer keeps a board's record (its data aside).
line::BoardRecord AsBoardRecord(const DeviceRecord& record);

// The record as a JSON object: one entry of --json output, the fields of an --events record.
nlohmann::ordered_json RecordFields(const DeviceRecord& record);

// The same written by SafeJson: one line of a JSON-lines log.
std::string RecordJson(const DeviceRecord& record);

// A JSON document for a file, a terminal or a pipe, written one way everywhere: device texts are
// 8-bit, so anything that is not valid UTF-8 becomes U+FFFD, and every non-ASCII character is
// escaped, so no device text can reach a terminal as a control sequence.
std::string SafeJson(const nlohmann::ordered_json& doc);

// A device text made safe for a terminal: control characters, C0 and C1 (an escape sequence in
// a card file name, say), become '?'.
std::string Printable(std::string_view text);

// The same for a message of several lines: the line ends stay.
std::string PrintableLines(std::string_view text);

// "2026-12-14T16:05:05.123Z", as the record store keeps times.
using store::IsoTime;

}  // namespace tavox::cli
