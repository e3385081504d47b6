// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "api/call_frame.h"

#include <algorithm>
#include <cstring>

#include "api/channel_registry.h"

namespace tavox {

// Gives exported calls their shared start and end: GuardChannel turns a channel number into an
// exclusive claim or an error, and the text helpers move strings across the C boundary. CopyText
// leaves a null buffer alone.
void CopyText(std::string_view text, char* buffer) noexcept {
    if (buffer == nullptr)
        return;
    // One byte is kept for the terminating zero.
    const std::size_t n = std::min<std::size_t>(text.size(), TAVOX_TEXT_MAX - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string CopyFileName(const char* fileName) {
    return fileName != nullptr ? std::string(fileName) : std::string();
}

BusyClaim GuardChannel(std::int32_t channel, std::int32_t& result, std::string& text) {
    ChannelLease lease = LeaseChannel(channel);
    if (lease.lookup == ChannelLookup::NoList) {
        result = progBusy;
        text = "USB not connected!!";
        return {};
    }
    if (lease.lookup == ChannelLookup::OutOfRange) {
        result = noProg;
        text = "illegal port number";
        return {};
    }
    bool idle = false;
    // Of two simultaneous callers just one can change false to true; the other gets "Busy".
    if (!lease.reader->Busy.compare_exchange_strong(idle, true)) {
        result = progBusy;
        text = "Busy";
        return {};
    }
    // The claim takes over the lease's reference and clears Busy when destroyed.
    return BusyClaim(std::move(lease.reader));
}

void ReportInternalFailure(std::int32_t* result, char* text) noexcept {
    if (result != nullptr)
        *result = progTimeOutErr;
    CopyText("internal error", text);
}

}  // namespace tavox
