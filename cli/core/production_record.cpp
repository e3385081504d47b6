// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "production_record.h"

#include <fmt/format.h>

#include "host_identity.h"
#include "tavoxlink.h"
#include "tavoxlink.hpp"

namespace tavox::cli {

RunIdentity CurrentIdentity(const std::string& version) {
    return {store::HostName(), store::LoginName(), version};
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

store::ProductionRecord ToProductionRecord(const DeviceRecord& r, const RunIdentity& identity,
                                           const std::string& series) {
    store::ProductionRecord p;
    p.started = IsoTime(r.time);
    p.ended = IsoTime(r.time + r.duration);
    p.station = identity.station;
    p.operatorLogin = identity.operatorLogin;
    p.version = identity.version;
    p.programmer = r.programmer;
    p.channel = r.channel;
    p.action = r.action;
    p.project = r.project;
    p.series = r.serial ? series : "";
    p.serial = r.serial;
    for (const std::string& phase : r.phases)
        p.phases += (p.phases.empty() ? "" : ";") + phase;
    p.result = TPrgResultName(r.outcome.code);
    p.code = r.outcome.code;
    p.text = r.outcome.text;
    p.passed = r.passed;
    p.durationMs = r.duration.count();
    p.data = r.data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    p.simulated = tavoxlink::UsesVirtualProgrammers();
    return p;
}

}  // namespace tavox::cli
