// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serve_command.h"

#include <pthread.h>

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

#include "access_token.h"
#include "dashboard_server.h"
#include "store_error.h"
#include "store_location.h"

namespace tavox::dashboard {
namespace {

// "ADDR:PORT", "[V6ADDR]:PORT" or ":PORT" (this host only).
bool ParseListen(const std::string& text, std::string& host, int& port) {
    // The last colon splits the text, as an IPv6 address has colons of its own: [::1]:8470 gives
    // [::1] and 8470.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    host = text.substr(0, colon);
    // The host is kept without brackets; RunServe puts them back for the address it prints.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        host = "127.0.0.1";
    const std::string digits = text.substr(colon + 1);
    // Digits only, so a sign or a space is refused, and five at most, so stoi cannot overflow.
    // 99999 gets through here and fails the range check below. Port 0 is accepted and means any
    // free port.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(digits);
    return port <= 65535;
}

std::filesystem::path WebFolder() {
    const std::filesystem::path source = TAVOX_DASHBOARD_WEB_SOURCE;
    if (std::filesystem::exists(source / "index.html"))
        return source;  // a build that is not installed
    return TAVOX_DASHBOARD_WEB_INSTALLED;
}

}  // namespace

int RunServe(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"the line's live dashboard and its JSON API, from the record store",
                 "tavox serve"};
    std::string listen = "127.0.0.1:8470";
    std::optional<std::string> db;
    std::string tokenFile;
    int silentAfter = 15;
    int failingBoards = 3;
    app.add_option("--listen", listen,
                   "ADDR:PORT to listen on; another address than this host's needs --token-file")
        ->capture_default_str();
    app.add_option("--db", db, "the record store (else as tavox finds it)");
    app.add_option("--token-file", tokenFile,
                   "the access token's file, readable by its owner and group only");
    app.add_option("--silent-after", silentAfter,
                   "seconds without a heartbeat after which a station is silent")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600));
    app.add_option("--failing-boards", failingBoards,
                   "a socket whose last this many boards failed is an alarm")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help too, with exit code 0; its various codes for real errors all
        // become 2.
        return app.exit(e, out, err) == 0 ? 0 : 2;
    }
    ServeSettings settings;
    if (!ParseListen(listen, settings.host, settings.port)) {
        err << "tavox serve: --listen takes ADDR:PORT, such as 127.0.0.1:8470\n";
        return 2;
    }
    const bool loopback = IsLoopback(settings.host);
    if (!loopback && tokenFile.empty()) {
        err << fmt::format(
            "tavox serve: listening on {} lets other hosts read the line's records: give "
            "--token-file FILE\n",
            settings.host);
        return 2;
    }
    // Stopped by SIGINT or SIGTERM on a thread of its own; every other thread inherits the mask.
    sigset_t stopSignals;
    // The signals are blocked before the server and the stopper thread are made. One that arrives
    // early then stays pending until sigwait takes it; unblocked, its default action would end the
    // process without Stop.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        if (!tokenFile.empty())
            settings.token = ReadAccessToken(tokenFile);
        settings.storeLocation = store::ChooseLocation(db).location;
        settings.web = WebFolder();
        settings.alarms.silentAfter = std::chrono::seconds(silentAfter);
        settings.alarms.failingBoards = failingBoards;
        // Opening the store and binding come before the stopper thread starts, so a throw from
        // either reaches the catch below with no thread left to join. Bind also has to precede the
        // message, as port 0 becomes a real port only there.
        DashboardServer server(settings);
        const int port = server.Bind();
        // A colon in the host means IPv6, which a URL writes in brackets so that the port can be
        // told apart: ::1 is printed as [::1].
        const std::string host = settings.host.find(':') != std::string::npos
                                     ? "[" + settings.host + "]"
                                     : settings.host;
        out << fmt::format("tavox serve: the dashboard of {} at http://{}:{}/\n",
                           store::Redacted(settings.storeLocation), host, port);
        if (settings.token)
            out << fmt::format(
                "tavox serve: listening on {} for other hosts: a browser must give the token "
                "of {} once\n",
                settings.host, tokenFile);
        // Run blocks until the server is stopped, so without the flush a program reading this
        // output through a pipe might not see the address until then.
        out << std::flush;
        // The thread uses stopSignals and server by reference; after a normal end of Run, the join
        // below keeps both alive until it is done.
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.Stop();
        });
        server.Run();
        // Run ends only through Stop, which the stopper called: it has returned.
        stopper.join();
        return 0;
    } catch (const std::exception& e) {
        err << "tavox serve: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace tavox::dashboard
