// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "call_printer.h"

#include <fmt/format.h>

#include <string>

#include "tavoxlink.h"

namespace tavox::cli {

// Writes one line per library call to err_, holding the mutex throughout so that calls from
// several channels neither mix their lines nor race on the remembered status.
void CallPrinter::operator()(int channel, std::string_view function, const Outcome& outcome) {
    const std::scoped_lock lock(mutex_);
    if (function == "GetProgStatus") {
        const auto [at, fresh] = lastStatus_.try_emplace(channel, outcome);
        // try_emplace leaves an existing entry alone, so this compares with the channel's previous
        // poll; a first poll is fresh and gets printed.
        if (!fresh && at->second.code == outcome.code && at->second.text == outcome.text)
            return;
        at->second = outcome;
    }
    std::string text = outcome.text;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n"))
        text.replace(at, 2, " | ");
    const std::string where = channel < 0 ? std::string("     ") : fmt::format("ch {:>2}", channel);
    err_ << fmt::format("{}  {} -> {} ({}) \"{}\"\n", where, function, TPrgResultName(outcome.code),
                        outcome.code, Printable(text))
         << std::flush;
}

}  // namespace tavox::cli
