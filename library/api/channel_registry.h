// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The channel list of the process and the way calls reach its channels.
//
// A call holds its channel through a lease (a shared reference) for as long as it runs, so that
// AbortAll, from another thread or from the caller's own message handlers, never frees a channel
// under a call: it retires the old channels (their devices closed, their waits ended) and the
// last lease frees each one.
//
// While a search builds the new list, only the searching thread (its message handlers) sees the
// partly built list; other threads see no list until the search has ended.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "channels/usb_rdr_lst.h"

namespace tavox {

enum class ChannelLookup { NoList, OutOfRange, Found };

struct ChannelLease {
    ChannelLookup lookup = ChannelLookup::NoList;
    std::shared_ptr<TUSBreader> reader;  // set when found
};

// Channel `n` of the list the calling thread sees.
ChannelLease LeaseChannel(std::int32_t n);

// Every channel of the list the calling thread sees, in order; false when there is no list.
bool LeaseAllChannels(std::vector<std::shared_ptr<TUSBreader>>& channels);

// The list the calling thread sees, or null (before the first AbortAll, or while another
// thread searches), held like a channel's lease: an AbortAll meanwhile retires it but frees it
// only when the last holder lets go. For tests and benchmarks that look inside between calls.
std::shared_ptr<TUSBRdrLst> CurrentChannels();

// AbortAll: retires the current list and searches anew. One search runs at a time; a search
// started from the searching thread's own message handlers replaces the one it interrupts.
void RebuildChannels();

// Retires the current list and forgets it (at unload, and for tests).
void DropChannels();

}  // namespace tavox
