// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Publishes the states of a host's sockets into the record store for the line's dashboard. A
// host calls Publish on every change from any thread; the call only hands the state over and
// never waits for the store. A thread of the publisher writes what changed at once and every
// socket again on each heartbeat. While the store is out the latest state of each socket waits
// (older ones of the same socket are superseded), and is written when it is back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "socket_states.h"

namespace tavox::line {

class SocketPublisher {
  public:
    // Writes states; throws while the store cannot take them.
    using Writer = std::function<void(const std::vector<store::SocketState>&)>;

    SocketPublisher(Writer writer, std::chrono::milliseconds heartbeat = std::chrono::seconds(3));
    // A writer into the store at `location`, connected on first use and again after an error.
    static Writer StoreWriter(std::string location);

    // Writes what is still waiting, unless the store was out at the last try, and stops the
    // thread.
    ~SocketPublisher();
    SocketPublisher(const SocketPublisher&) = delete;
    SocketPublisher& operator=(const SocketPublisher&) = delete;

    // Takes the socket's new state. `passed`, `failed`, `since` and `updatedAt` are the
    // publisher's: a socket's counts go up each time it comes into "passed" or "failed".
    void Publish(store::SocketState state);

    // How many times the writer failed (for a host's own notice of the store).
    int Failures() const;

  private:
    using Key = std::tuple<std::string, std::string, int>;
    void Run();

    Writer writer_;
    std::chrono::milliseconds heartbeat_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<Key, store::SocketState> latest_;
    std::map<Key, bool> waiting_;  // changed since the last write that succeeded
    int failures_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tavox::line
