// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "record_text.h"

#include <fmt/format.h>

#include "tavoxlink.h"
#include "tavoxlink.hpp"

namespace tavox::cli {
namespace {

// Lays out a DeviceRecord for a person: one result line, then an indented line for each value the
// step read. RecordText builds the lines and hands each value to Value, which goes through arrays
// item by item, shows an empty one as "(none)" and writes a result object as its name and quoted
// text. Whatever has no form of its own is written as compact JSON.
std::string Value(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return Printable(value.get<std::string>());
    if (value.is_array()) {
        std::string out;
        for (const auto& item : value)
            out += (out.empty() ? "" : ", ") + Value(item);
        return out.empty() ? "(none)" : out;
    }
    if (value.is_object() && value.contains("result") && value.contains("text"))
        return fmt::format("{} \"{}\"", value["result"].get<std::string>(),
                           Printable(value["text"].get<std::string>()));
    // The replace handler turns invalid UTF-8 into the replacement character; the default one
    // would throw and lose the whole text.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string RecordText(const DeviceRecord& r) {
    std::string line =
        fmt::format("ch {:>2}  {:<8}  {:<8}", r.channel, Printable(r.programmer), r.action);
    if (!r.project.empty())
        line += fmt::format("  {}", Printable(r.project));
    if (r.serial)
        line += fmt::format("  serial {}", *r.serial);
    line += fmt::format("  {}  {} \"{}\"  {:.2f} s{}\n", r.passed ? "PASS" : "FAIL",
                        TPrgResultName(r.outcome.code), Printable(r.outcome.text),
                        static_cast<double>(r.duration.count()) / 1000.0,
                        tavoxlink::UsesVirtualProgrammers() ? "  simulated" : "");
    for (const auto& [key, value] : r.data.items()) {
        // An object without "result" is a group: each member gets its own line and the group's key
        // is not shown, so {"a": {"b": 1}} prints "b: 1" only.
        if (value.is_object() && !value.contains("result")) {
            for (const auto& [inner, innerValue] : value.items())
                line += fmt::format("      {:<20} {}\n", Printable(inner) + ":", Value(innerValue));
        } else {
            line += fmt::format("      {:<20} {}\n", key + ":", Value(value));
        }
    }
    return line;
}

}  // namespace tavox::cli
