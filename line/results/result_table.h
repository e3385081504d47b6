// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The result codes of tavoxlink.h with their names and meanings, as the library's own list
// gives them: the one table the hosts and other languages read names and texts from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tavoxlink_results.h"

namespace tavox::line {

struct ResultEntry {
    std::int32_t code;
    const char* name;     // the enumerator's name, "resOk"
    const char* meaning;  // the code's general meaning, "the operation succeeded, ..."
};

#define TAVOXLINE_RESULT_ENTRY(code, name, meaning) ResultEntry{code, #name, meaning},
inline constexpr std::array kResultTable = {TAVOXLINK_RESULTS(TAVOXLINE_RESULT_ENTRY)};
#undef TAVOXLINE_RESULT_ENTRY

static_assert(kResultTable.size() == TAVOX_RESULT_COUNT);

// The entry of a code; nothing for a value outside 0 .. TAVOX_RESULT_COUNT - 1.
constexpr std::optional<ResultEntry> FindResult(std::int32_t code) {
    if (code < 0 || code >= static_cast<std::int32_t>(kResultTable.size()))
        return std::nullopt;
    return kResultTable[static_cast<std::size_t>(code)];
}

}  // namespace tavox::line
