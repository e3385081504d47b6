// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A device record as the record store keeps it: the record itself plus who, where and with
// which tavox it was made.
#pragma once

#include <string>

#include "device_record.h"
#include "record_store.h"

namespace tavox::cli {

struct RunIdentity {
    std::string station;        // the PC's host name
    std::string operatorLogin;  // the user who runs tavox
    std::string version;        // of tavox
};

// This process's host name, login and version.
RunIdentity CurrentIdentity(const std::string& version);

// `series` goes with records that carry a serial number.
store::ProductionRecord ToProductionRecord(const DeviceRecord& record, const RunIdentity& identity,
                                           const std::string& series);

}  // namespace tavox::cli
