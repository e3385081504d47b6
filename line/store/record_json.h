// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// A production record given as JSON by a host that runs its own cycles: the fields of a record
// as `tavox --json` writes them, read into the record the store keeps.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "record_store.h"

namespace tavox::line {

// A record text that is no record: the message names the field and what it must be.
class InvalidRecord : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Who makes the records of this process, for the fields a record text leaves out.
struct RecordMaker {
    std::string station;        // the PC's host name
    std::string operatorLogin;  // the user
    std::string version;        // of the host, or of the layer
    bool simulated = false;     // the process runs on virtual programmers
};

// One JSON object:
//   "time"        the start, UTC ("2026-12-14T16:05:05.123Z"; the seconds' fraction may be
//                 left out), required;
//   "action"      "program", "verify", ... (not empty), required;
//   "code"        the result code, required; "result" its name, which must then agree;
//   "passed"      true or false, required;
//   "programmer", "project", "text"   texts, empty when left out; "channel" 0 to 15;
//   "serial"      the number written, or null; "series" the series it came from, required
//                 with a number;
//   "phases"      the status texts seen, in order; "duration_ms" from 0; "data" an object;
//   "simulated"   made on virtual programmers (default: as `maker` says);
//   "station", "operator", "version"  instead of `maker`'s;
//   "present_to_done_ms", "done_to_gone_ms"  an unattended line's times, from 0;
//   "id"          the record's own id (1 to 64 letters, digits, '-' or '_'), so a host that
//                 adds it again after an unknown outcome has it kept once;
//   "unit"        the board's label text (see UnitProblem()), or null;
//   "rework"      the board was programmed again on purpose after it passed (default false);
//   "fingerprint" the release the card held: lower-case hexadecimal digits, or null.
// Any other field, a value of the wrong kind or out of range is an InvalidRecord.
store::ProductionRecord RecordFromJson(std::string_view text, const RecordMaker& maker);

}  // namespace tavox::line
