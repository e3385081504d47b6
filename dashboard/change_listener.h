// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Hears the stations' writes of their sockets' states at once on PostgreSQL (LISTEN for the
// store's NOTIFY), so the live feed need not wait for its next read. On SQLite, or while the
// server cannot be reached, it hears nothing and the feed reads on its period alone.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace tavox::dashboard {

class ChangeListener {
  public:
    explicit ChangeListener(const std::string& storeLocation);
    ~ChangeListener();
    ChangeListener(const ChangeListener&) = delete;
    ChangeListener& operator=(const ChangeListener&) = delete;

    // Whether it listens (a PostgreSQL store that took the LISTEN).
    bool Listening() const;
    // Waits at most `most` for a change; true when one was heard. Without a listener it returns
    // false at once.
    bool Wait(std::chrono::milliseconds most);

  private:
    class Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace tavox::dashboard
