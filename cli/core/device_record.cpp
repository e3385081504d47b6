// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "device_record.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tavoxlink.h"
#include "tavoxlink.hpp"
#include "utf8_text.h"

namespace tavox::cli {

namespace {

// The length of the UTF-8 sequence whose lead byte is `lead`, in text known to be valid.
std::size_t SequenceLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t valid = store::ValidUtf8Prefix(text);
        for (std::size_t at = 0; at < valid;) {
            const auto u = static_cast<unsigned char>(text[at]);
            const std::size_t length = SequenceLength(u);
            // C1 controls (CSI, OSC ...) act on a terminal as UTF-8 (C2 80 to C2 9F) as well;
            // other non-ASCII text is left as it is.
            const bool control = length == 1 ? u < 0x20 || u == 0x7F
                                             : length == 2 && u == 0xC2 &&
                                                   static_cast<unsigned char>(text[at + 1]) <= 0x9F;
            out += control ? std::string_view("?") : text.substr(at, length);
            at += length;
        }
        if (valid == text.size())
            break;
        // A byte that is no UTF-8: a C1 control as a raw 8-bit byte becomes '?' too.
        const auto raw = static_cast<unsigned char>(text[valid]);
        out += raw <= 0x9F ? '?' : text[valid];
        text.remove_prefix(valid + 1);
    }
    return out;
}

std::string PrintableLines(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out += Printable(text.substr(at, end - at));
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
    return out;
}

line::BoardRecord AsBoardRecord(const DeviceRecord& r) {
    return {r.time,    r.programmer, r.channel,  r.action,     r.project, r.serial, r.phases,
            r.outcome, r.passed,     r.duration, std::nullopt, r.unit,    r.rework, r.fingerprint};
}

nlohmann::ordered_json RecordFields(const DeviceRecord& r) {
    return line::BoardRecordFields(AsBoardRecord(r), r.data);
}

std::string RecordJson(const DeviceRecord& r) {
    return SafeJson(RecordFields(r));
}

std::string SafeJson(const nlohmann::ordered_json& doc) {
    return doc.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace tavox::cli
