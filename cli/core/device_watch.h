// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// `tavox list --watch`: after the list, the programmers plugged in and removed, as they come,
// until the user interrupts.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>

namespace tavox::cli {

// Hears the changes from its construction on, so that none is lost while the list runs.
class DeviceWatch {
  public:
    DeviceWatch();
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Prints a line per arrival and removal until `stop` becomes true; a removal names the
    // channels whose programmer is gone. Needs the channel list of a search (AbortAll) and
    // changes nothing of it.
    void Run(std::ostream& out, const std::atomic<bool>& stop);

    // Run until SIGINT or SIGTERM; returns 0.
    int RunUntilInterrupted(std::ostream& out);

    // The changes the library's thread queues for Run.
    struct Changes;

  private:
    std::unique_ptr<Changes> changes_;
};

}  // namespace tavox::cli
