// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// What every channel operation shares: the status guard, reply time-outs that always come back
// to their default, the checksums and the memory letters.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "channels/usb_reader.h"
#include "protocol/operations.h"

namespace tavox::protocol {

// Refuses a channel whose programmer is not known to be there (StatusCode 0 or noProg): result
// noProg, text "Tavo not found". True when the operation may go on.
bool PassesStatusGuard(const TUSBreader& ch, std::int32_t& result, std::string& text);

// Sets a reply time-out for the answers of one step and puts the default back on every way out.
class ReplyTimeoutScope {
  public:
    ReplyTimeoutScope(TUSBreader& ch, Millis timeout) : ch_(ch) { ch_.SetReplyTimeout(timeout); }
    ~ReplyTimeoutScope() { ch_.SetReplyTimeout(kDefaultReplyTimeout); }
    ReplyTimeoutScope(const ReplyTimeoutScope&) = delete;
    ReplyTimeoutScope& operator=(const ReplyTimeoutScope&) = delete;

  private:
    TUSBreader& ch_;
};

// The 16-bit sum of the data bytes that protects a block transfer.
std::uint16_t WordSum(std::span<const std::uint8_t> data);
// The 8-bit sum that protects a project-file block of a download.
std::uint8_t ByteSum(std::span<const std::uint8_t> data);

// The memory letter of an area: 'f', 'e', 'u'; DownOverBlock sends the capitals.
std::uint8_t MemoryLetter(Area area);
std::uint8_t AreaLetter(Area area);
// The code a failed block transfer of the area reports: dwnLoadErrF, dwnLoadErrE, dwnLoadErrU.
std::int32_t BlockErrorCode(Area area);

}  // namespace tavox::protocol
