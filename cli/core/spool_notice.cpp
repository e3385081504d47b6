// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "spool_notice.h"

#include <fmt/format.h>

namespace tavox::cli {

// Words the store's spool counts as one line: waiting entries win over delivered ones, and refused
// entries are added to either or stand alone.
std::string SpoolNotice(const store::StoreState& state) {
    std::string notice;
    if (state.waiting > 0) {
        notice = fmt::format(
            "the record store is out ({}): {} {} wait in the spool {}; the next run that reaches "
            "the store delivers them",
            state.problem.empty() ? std::string("it did not answer") : state.problem, state.waiting,
            state.waiting == 1 ? "entry" : "entries", state.spoolFile);
    } else if (state.delivered > 0) {
        notice =
            fmt::format("{} spooled {} went into the record store, the last at {}", state.delivered,
                        state.delivered == 1 ? "entry" : "entries", state.lastDelivered);
    }
    // With 1 delivered and 2 held, the notice reads "1 spooled entry went into ...; 2 spooled
    // entries refused ...". With all three counts at zero it stays empty, which callers take as
    // nothing to tell.
    if (state.held > 0) {
        notice += fmt::format("{}{} spooled {} refused by the store stay in {}",
                              notice.empty() ? "" : "; ", state.held,
                              state.held == 1 ? "entry" : "entries", state.spoolFile);
    }
    return notice;
}

}  // namespace tavox::cli
