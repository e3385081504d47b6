// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "state_import.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "usage_error.h"

namespace tavox::cli {
namespace {

// Reads a serial state file into an OldSerialState and refuses it at the first thing that does not
// fit. ReadOldSerialState checks from the outside in: readable, valid JSON, an object, all four
// keys present, then each value. Whole does the check for each number, so the start, step, next
// and returned numbers obey one rule. The result is returned only when everything has passed.
std::uint64_t Whole(const nlohmann::json& value, const std::string& what,
                    const std::filesystem::path& path) {
    // Negative numbers, fractions and numbers beyond 2^64 (which JSON reads as fractions) are
    // all refused here, so nothing wraps.
    if (!value.is_number_unsigned())
        throw UsageError(fmt::format("{}: {} is {}, not a whole number of 0 or more", path.string(),
                                     what, value.dump()));
    return value.get<std::uint64_t>();
}

}  // namespace

OldSerialState ReadOldSerialState(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in)
        throw UsageError(fmt::format("cannot read {}: {}", path.string(), std::strerror(errno)));
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw UsageError(fmt::format("{} is no JSON file: {}", path.string(), e.what()));
    }
    if (!doc.is_object())
        throw UsageError(fmt::format("{}: expected a JSON object", path.string()));
    // Presence is tested first because operator[] on a document that is not const would add a
    // missing key as null, and the error would then speak of a wrong value.
    for (const char* key : {"start", "step", "next", "returned"}) {
        if (!doc.contains(key))
            throw UsageError(fmt::format("{}: \"{}\" is missing", path.string(), key));
    }
    OldSerialState state;
    state.start = Whole(doc["start"], "start", path);
    state.step = Whole(doc["step"], "step", path);
    // Whole lets 0 through, which is fine for start and next, but a series with step 0 would never
    // advance.
    if (state.step == 0)
        throw UsageError(fmt::format("{}: step is 0", path.string()));
    state.next = Whole(doc["next"], "next", path);
    if (!doc["returned"].is_array())
        throw UsageError(fmt::format("{}: returned is no list", path.string()));
    for (const auto& n : doc["returned"])
        state.returned.push_back(Whole(n, "a returned number", path));
    return state;
}

}  // namespace tavox::cli
