// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "cycle/serial_settlement.h"

#include <fmt/format.h>

#include <exception>

#include "tavoxlink.h"

namespace tavox::line {

// Decides what becomes of a serial number from the stage its cycle reached and the code answered
// there. The ReachAfter functions turn these into a SerialReach, and FateOf turns that into a fate
// or none. IssueNumbers draws the numbers before the cycle, and SettleNumbers passes their fates
// to the store afterwards. A code that a stage does not list counts as unknown, so a doubtful
// number is not handed back.
SerialReach ReachAfterOpen() {
    return SerialReach::never;
}

SerialReach ReachAfterBlock(std::int32_t code) {
    return BlockSurelyRefused(code) ? SerialReach::never : SerialReach::unknown;
}

SerialReach ReachAfterStart(std::int32_t code) {
    return StartSurelyRefused(code) ? SerialReach::never : SerialReach::unknown;
}

// A time-out outweighs the code, whatever that is.
SerialReach ReachAfterCycle(std::int32_t code, bool timedOut) {
    return !timedOut && CycleEndFromTheChip(code) ? SerialReach::chip : SerialReach::unknown;
}

bool BlockSurelyRefused(std::int32_t code) {
    return code == FileErr || code == noProg || code == progBusy || code == ParmErr;
}

// The stage matters as much as the code: SignatureErr as a start answer means the number never
// reached the chip, but as the end of a cycle it uses the number up.
bool StartSurelyRefused(std::int32_t code) {
    return code == PwrDownErr || code == SignatureErr || code == ProtectedErr ||
           code == NotEmptyErr || code == noProg || code == progBusy;
}

bool CycleEndFromTheChip(std::int32_t code) {
    return code == progDone || code == VerifyErr || code == PwrDownErr || code == PwrSupplyErr ||
           code == SignatureErr || code == ProtectedErr || code == NotEmptyErr || code == limitExc;
}

std::vector<std::uint64_t> IssueNumbers(store::RecordStore& store, std::string_view series,
                                        const std::vector<store::Recipient>& recipients,
                                        const SerialPlace& place) {
    const std::vector<std::uint64_t> taken = store.Issue(series, recipients);
    try {
        // The bytes are dropped; the loop is there for the exception.
        for (const std::uint64_t number : taken)
            SerialBytes(number, place.format, place.width);
    } catch (const SerialNumberError&) {
        // All the numbers go back, not just the unfit one, since the caller gets none: with u32le,
        // 4294967295 and 4294967296 drawn together are both returned.
        std::vector<store::Settlement> untouched;
        for (const std::uint64_t number : taken)
            untouched.push_back({number, store::NumberFate::returned});
        store.Settle(series, untouched);
        throw;
    }
    return taken;
}

std::optional<store::NumberFate> FateOf(SerialReach reach, bool burnOnFail) {
    switch (reach) {
        case SerialReach::unknown:
            return std::nullopt;
        case SerialReach::never:
            return burnOnFail ? store::NumberFate::used : store::NumberFate::returned;
        case SerialReach::chip:
            return store::NumberFate::used;
    }
    return std::nullopt;
}

std::string NumberList(const std::vector<std::uint64_t>& numbers) {
    std::string list;
    for (const std::uint64_t n : numbers)
        list += (list.empty() ? "" : ", ") + std::to_string(n);
    return list;
}

std::string SettleNumbers(store::RecordStore& store, std::string_view series,
                          const std::vector<NumberReach>& numbers, bool burnOnFail) {
    std::vector<store::Settlement> settled;
    std::vector<std::uint64_t> settling;
    for (const NumberReach& n : numbers) {
        // A number of unknown reach enters neither list: with 5 never and 6 unknown, only 5 is
        // settled, and a store failure names only 5.
        if (const std::optional<store::NumberFate> fate = FateOf(n.reach, burnOnFail)) {
            settled.push_back({n.number, *fate});
            settling.push_back(n.number);
        }
    }
    if (settled.empty())
        return {};
    try {
        store.Settle(series, settled);
        return {};
    } catch (const std::exception& e) {
        return fmt::format("{}; the serial numbers {} stay issued", e.what(), NumberList(settling));
    } catch (...) {
        // Reached by a thrown value that is no std::exception and so has no what() to quote.
        return fmt::format("the store failed; the serial numbers {} stay issued",
                           NumberList(settling));
    }
}

}  // namespace tavox::line
