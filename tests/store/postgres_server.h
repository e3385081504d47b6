// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The PostgreSQL server of pg_virtualenv driven from outside, for tests of outages: frozen
// (SIGSTOP on all its processes), stopped and started again. Only for tests that run alone.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pqxx/pqxx>
#include <string>
#include <thread>

namespace tavox::store::test {

// The server that PGHOST names, driven from outside.
class Server {
  public:
    Server() {
        pqxx::connection c("postgresql://");
        pqxx::nontransaction w(c);
        cluster_ = w.exec1("SHOW cluster_name")[0].as<std::string>();
        dataDirectory_ = w.exec1("SHOW data_directory")[0].as<std::string>();
    }
    // Every process of the server, those of its open connections too: the postmaster and its
    // children (each of which has a session of its own).
    void Freeze() const { Signal(SIGSTOP); }
    void Thaw() const { Signal(SIGCONT); }
    void Stop() const { Cluster("stop -m fast"); }
    // Started again, unless it runs.
    void Start() const {
        if (Answers())
            return;
        Cluster("start");
        for (int i = 0; i < 50; ++i) {
            try {
                pqxx::connection probe("postgresql://");
                return;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }

  private:
    void Signal(int signal) const {
        const pid_t postmaster = Postmaster();
        if (postmaster <= 0)
            return;
        ::kill(postmaster, signal);
        for (const std::filesystem::directory_entry& process :
             std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(process.path() / "stat");
            std::string pid, name, state;
            pid_t parent = 0;
            // "pid (comm) state ppid ...": a server process's name holds no blank.
            if (stat >> pid >> name >> state >> parent && parent == postmaster)
                ::kill(static_cast<pid_t>(std::stol(pid)), signal);
        }
    }
    static bool Answers() {
        try {
            pqxx::connection probe("postgresql://?connect_timeout=2");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    pid_t Postmaster() const {
        std::ifstream pid(std::filesystem::path(dataDirectory_) / "postmaster.pid");
        pid_t number = 0;
        pid >> number;
        return number;
    }
    void Cluster(const std::string& action) const {
        const std::size_t slash = cluster_.find('/');
        const std::string command = "pg_ctlcluster " + cluster_.substr(0, slash) + " " +
                                    cluster_.substr(slash + 1) + " " + action + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string cluster_;
    std::string dataDirectory_;
};

}  // namespace tavox::store::test
