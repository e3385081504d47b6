// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// What becomes of a serial number after its board's cycle, from how far the number got. A
// number is issued before its overwrite block is sent; it goes back to its series only when it
// provably never reached a chip, and every unknown outcome consumes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/serial_block.h"
#include "record_store.h"

namespace tavox::line {

// How far the number may have come.
enum class SerialReach {
    // Provably never reached a chip (the project did not open, the overwrite block or the
    // start was refused): it may go to another device.
    never,
    // The device passed, or the chip ended the cycle with a failure, after the block may have
    // reached the programmer: the number is used.
    chip,
    // Nobody knows (a time-out, a late or missing start answer, a block answered with a
    // communication error, a lost programmer): the number stays issued for good.
    unknown,
};

// The project did not open, or its parameters could not be read, before the block was sent.
SerialReach ReachAfterOpen();
// The overwrite block (DownOverBlockF/E/U) was answered with `code`, which is not resOk.
SerialReach ReachAfterBlock(std::int32_t code);
// The cycle's start (ProgDevice, VerifyDevice ...) was answered with `code`, which is not resOk.
SerialReach ReachAfterStart(std::int32_t code);
// The status poll ended the cycle with `code`, or gave up on it (`timedOut`).
SerialReach ReachAfterCycle(std::int32_t code, bool timedOut);

// Refusals of an overwrite block that leave no trace on the programmer: the block's data was
// never sent (no open file, no programmer, a busy channel, bad parameters). The library reports
// a block that got no answer with the same code as one that was refused, so those count as
// written.
bool BlockSurelyRefused(std::int32_t code);
// Start answers that the programmer gives before it touches the chip. A missing answer reads
// as FileErr (and a late one: the programmer may run the cycle all the same), so that one does
// not count.
bool StartSurelyRefused(std::int32_t code);
// Ends of a cycle that the programmer reports from the chip. A time-out, a communication error
// or a lost programmer tell nothing of what the chip holds.
bool CycleEndFromTheChip(std::int32_t code);

// One number of `series` per recipient, in order, all recorded `issued` before any board is
// touched. A number that `place` cannot hold (too many digits, over 32 bits) sends every number
// of the call back untouched and throws SerialNumberError. The store's own errors (StoreError,
// StoreRefusal) pass as they are.
std::vector<std::uint64_t> IssueNumbers(store::RecordStore& store, std::string_view series,
                                        const std::vector<store::Recipient>& recipients,
                                        const SerialPlace& place);

// What the series does with the number: returned only when it never reached a chip and the
// line does not burn those (`burnOnFail`), used otherwise; nothing (it stays issued, never
// handed out again) when nobody knows.
std::optional<store::NumberFate> FateOf(SerialReach reach, bool burnOnFail);

struct NumberReach {
    std::uint64_t number = 0;
    SerialReach reach = SerialReach::unknown;
};

// Settles the numbers of `series` in one call of the store, each by FateOf. Returns empty, or
// what went wrong: "<the store's reason>; the serial numbers 5, 6 stay issued" (numbers left
// issued are lost, never handed out twice). Never throws.
std::string SettleNumbers(store::RecordStore& store, std::string_view series,
                          const std::vector<NumberReach>& numbers, bool burnOnFail);

// "5, 6, 7".
std::string NumberList(const std::vector<std::uint64_t>& numbers);

}  // namespace tavox::line
