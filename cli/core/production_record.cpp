// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "production_record.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

#include "tavoxlink.h"

namespace tavox::cli {
namespace {

// Turns a device record into the flat form the record store keeps. CurrentIdentity gathers host
// name and login, and ToProductionRecord copies that identity into each record it converts.
// Neither lookup fails outwards: an unknown host becomes "?" and an unknown account its numeric
// user id.
std::string HostName() {
    std::array<char, 256> name{};
    // The last byte is held back and stays zero, so even a name cut short is terminated.
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return "?";
    return name.data();
}

// The account of the real user, so that sudo or a set-uid wrapper names the operator.
std::string Login() {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 for a missing account as well, so `found` has to be checked too.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr)
        return found->pw_name;
    return std::to_string(::getuid());
}

}  // namespace

RunIdentity CurrentIdentity(const std::string& version) {
    return {HostName(), Login(), version};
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
    // By default dump throws on invalid UTF-8; with `replace` a damaged text still yields a
    // record.
    p.data = r.data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return p;
}

}  // namespace tavox::cli
