// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The dashboard's HTTP server: the page's few static files and a read-only JSON API over the
// record store, with the sockets' changes as server-sent events. Nothing it serves changes the
// store. cpp-httplib serves it: a small HTTP library that Debian has (libcpp-httplib-dev), made
// for a server like this one, where Qt's HTTP server would bring Qt into tavox, which has none.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "dashboard_views.h"

namespace tavox::dashboard {

struct ServeSettings {
    std::string host = "127.0.0.1";
    int port = 8470;  // 0: any free port
    std::string storeLocation;
    std::optional<std::string> token;  // needed by /api/ when set
    std::filesystem::path web;         // index.html, dashboard.js, dashboard.css
    std::filesystem::path chartJs = "/usr/share/javascript/chart.js/chart.min.js";
    AlarmSettings alarms;
    std::chrono::milliseconds poll{500};  // how often the live feed reads the sockets' table
    // Connections served at once (a live feed holds one): more wait in the kernel's queue.
    int connections = 48;
};

// Whether a listening address is this host alone (127.0.0.0/8, ::1, localhost).
bool IsLoopback(const std::string& host);

class DashboardServer {
  public:
    // Opens the store (a StoreError when it cannot).
    explicit DashboardServer(ServeSettings settings);
    ~DashboardServer();
    DashboardServer(const DashboardServer&) = delete;
    DashboardServer& operator=(const DashboardServer&) = delete;

    // Binds the address; returns the port (the one chosen for port 0), or throws.
    int Bind();
    // Serves until Stop(), from any thread.
    void Run();
    void Stop();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavox::dashboard
