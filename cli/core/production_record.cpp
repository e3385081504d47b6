// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "production_record.h"

#include <fmt/format.h>

#include "host_identity.h"
#include "tavoxlink.h"
#include "tavoxlink.hpp"

namespace tavox::cli {

// Ties device records to the record store: gathers who runs tavox, hands records to the line layer
// for conversion, and words the notices for virtual programmers. Both notices ask the library anew
// at each call, so on real programmers the warning writes nothing and the mark is empty.
RunIdentity CurrentIdentity(const std::string& version) {
    return {store::StationName(), store::LoginName(), version};
}

void WarnOfSimulatedSeries(std::ostream& err, const std::string& series,
                           const std::string& location) {
    if (!tavoxlink::UsesVirtualProgrammers())
        return;
    err << fmt::format(
        "tavox: warning: this run is on virtual programmers (TAVOX_SIM), yet it draws serial "
        "numbers from the series '{}' of {}: they are used up, and the records are marked "
        "simulated\n",
        Printable(series), location);
}

std::string SimulatedMark() {
    return tavoxlink::UsesVirtualProgrammers() ? ", marked simulated" : "";
}

// The record's data travels as an argument of its own beside the board form.
store::ProductionRecord ToProductionRecord(const DeviceRecord& r, const RunIdentity& identity,
                                           const std::string& series) {
    return line::ToProductionRecord(AsBoardRecord(r), identity, series, r.data);
}

}  // namespace tavox::cli
