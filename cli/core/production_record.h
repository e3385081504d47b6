// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A device record as the record store keeps it: the record itself plus who, where and with
// which tavox it was made.
#pragma once

#include <ostream>
#include <string>

#include "cycle/board_record.h"
#include "device_record.h"
#include "record_store.h"

namespace tavox::cli {

// Who runs tavox where: the PC's host name, the user, tavox's version.
using RunIdentity = line::RecordAuthor;

// This process's host name, login and version.
RunIdentity CurrentIdentity(const std::string& version);

// On virtual programmers, a run that draws numbers from `series` in the store at `location`
// says on `err` that it uses up real numbers for boards nobody touched.
void WarnOfSimulatedSeries(std::ostream& err, const std::string& series,
                           const std::string& location);

// ", marked simulated" after the store in a summary of a run on virtual programmers.
std::string SimulatedMark();

// `series` goes with records that carry a serial number.
store::ProductionRecord ToProductionRecord(const DeviceRecord& record, const RunIdentity& identity,
                                           const std::string& series);

}  // namespace tavox::cli
