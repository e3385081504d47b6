// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// What happened to one board in one cycle, as a value: for the store, and as JSON with the
// fields of a `tavox --json` record.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "record_store.h"
#include "tavoxlink.hpp"

namespace tavox::line {

struct BoardRecord {
    std::chrono::system_clock::time_point time;  // the cycle's start
    std::string programmer;                      // its serial number text, or empty
    int channel = 0;
    std::string action;  // "program", "verify"
    std::string project;
    std::optional<std::uint64_t> serial;  // the number written into the board
    std::vector<std::string> phases;
    tavoxlink::Result outcome;
    bool passed = false;
    std::chrono::milliseconds duration{0};
    std::optional<std::string> note;  // "verified with serial number N"
    std::string unit;                 // the board's label text, or empty
    bool rework = false;              // programmed again on purpose after it passed
    std::string fingerprint;          // the release the card held, or empty
};

// Who made the records, and with which program.
struct RecordAuthor {
    std::string station;        // the PC's host name
    std::string operatorLogin;  // the user
    std::string version;        // of the program
};

// The record's fields, as a value: those of a `tavox --json` record. `data` is what the step read
// (tavox's file lists, fuses ...); the record's note joins it, and it stands under "data" unless
// it is empty.
nlohmann::ordered_json BoardRecordFields(
    const BoardRecord& record, nlohmann::ordered_json data = nlohmann::ordered_json::object());

// The records as a JSON array, written as tavox writes its --json records: device texts are
// 8-bit, so what is not valid UTF-8 becomes U+FFFD, and every non-ASCII character is escaped.
std::string BoardRecordsJson(const std::vector<BoardRecord>& records);

// `series` goes with records that carry a serial number; `data` as for BoardRecordFields.
store::ProductionRecord ToProductionRecord(
    const BoardRecord& record, const RecordAuthor& author, const std::string& series,
    nlohmann::ordered_json data = nlohmann::ordered_json::object());

}  // namespace tavox::line
