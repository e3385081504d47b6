// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Who may change a line and who may only run it. The system-wide configuration file may name
// a Unix group of engineers:
//
//   engineers = tavox-eng
//   # the PAM service that checks an engineer's login at a station, and how many minutes
//   # (1 to 720) the station then stays unlocked
//   unlock_service = tavox
//   unlock_minutes = 15
//
// Without the key every user may do everything, as on a PC one person runs alone. With it, the
// engineering operations (what changes a card, a chip's protection, a station's settings or a
// series) are for members of the group; the production operations stay everyone's. A group the
// system does not know makes nobody an engineer, and the rule says so.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store_location.h"

namespace tavox::line {

enum class Operation {
    // engineering
    download,
    remove,  // a card file deleted
    erase,
    fuses,       // fuses programmed on their own
    lockBits,    // lock bits programmed on their own
    blockTests,  // the block tests that write the card's project file or the chip
    overwriteModes,
    serialSettings,
    projectSettings,
    newSeries,
    seriesChange,
    // production
    search,
    program,
    programAll,
    unattended,
    verify,
    readOnlyView,
    scanField,
};

// Every operation, the engineering ones first.
std::span<const Operation> AllOperations();
bool IsEngineering(Operation operation);
// "download", "delete", "erase", "fuses", "lock bits", "block tests", "overwrite modes",
// "serial settings", "project settings", "new series", "series change", "search", "program",
// "program all", "unattended", "verify", "read-only views", "scan field".
std::string_view OperationName(Operation operation);
std::optional<Operation> OperationNamed(std::string_view name);

struct EngineerRule {
    std::string group;        // empty: the configuration names none, everyone may do everything
    bool groupKnown = false;  // the system has a group of that name
    std::string user;         // the login of the real user
    bool engineer = true;     // the real user may run the engineering operations
    std::string unlockService = "tavox";  // the PAM service of a station's unlock
    std::chrono::minutes unlockFor{15};   // how long an unlock lasts

    bool Allows(Operation operation) const { return engineer || !IsEngineering(operation); }
    // For an operation the rule refuses: "download is an engineering step: only members of
    // tavox-eng may run it" (and that the group does not exist, when it does not).
    std::string Refusal(Operation operation) const;
};

// The rule for the real user of this process, from the configuration file (TAVOX_CONFIG, else
// /etc/tavox/tavox.conf). A configuration file that cannot be read or that its reader refuses is
// a store::StoreRefusal, as for the store's own keys.
EngineerRule CurrentEngineerRule(const store::EnvironmentLookup& env = store::ProcessEnvironment);

// The group named in the configuration, or empty.
std::string EngineersGroup(const store::EnvironmentLookup& env = store::ProcessEnvironment);

// Whether `login` is a member of `group` (its primary group or a supplementary one). False for
// a login or a group the system does not know. `groupKnown` (may be null) tells which.
bool IsMember(const std::string& login, const std::string& group, bool* groupKnown = nullptr);

}  // namespace tavox::line
