// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// tavox -v: every library call on stderr, and the observer that shows them for as long as a
// command line runs.
#pragma once

#include <map>
#include <mutex>
#include <ostream>
#include <string_view>

#include "device_record.h"
#include "library_call.h"

namespace tavox::cli {

// tavox -v: every library call on stderr; repeats of an unchanged status poll are left out.
class CallPrinter {
  public:
    explicit CallPrinter(std::ostream& err) : err_(err) {}

    void operator()(int channel, std::string_view function, const Outcome& outcome);

  private:
    std::ostream& err_;
    std::mutex mutex_;
    std::map<int, Outcome> lastStatus_;
};

// Leaves the call observer as it found it, also when the session ends with an exception.
class WatchedCalls {
  public:
    explicit WatchedCalls(CallObserver observer) { SetCallObserver(std::move(observer)); }
    ~WatchedCalls() { SetCallObserver({}); }
    WatchedCalls(const WatchedCalls&) = delete;
    WatchedCalls& operator=(const WatchedCalls&) = delete;
};

}  // namespace tavox::cli
