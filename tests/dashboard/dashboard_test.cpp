// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The dashboard's rules: its token, its alarms and views over a real SQLite store, and the
// server's promises over HTTP (reads only, the token, its headers and bounds, the live feed).
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "access_token.h"
#include "dashboard_server.h"
#include "dashboard_views.h"
#include "record_store.h"
#include "record_time.h"
#include "socket_states.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavox::store::SocketState;

// Deletes whatever an earlier run or call left under this name before making the folder, so a test
// begins with an empty one and no old database or token file can change its result.
fs::path Folder(const char* name) {
    const fs::path folder = fs::path(testing::TempDir()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(AccessToken, OnlyAFileOfOwnerAndGroupWithALongPrintableTokenIsTaken) {
    const fs::path folder = Folder("token");
    struct Case {
        const char* text;
        mode_t mode;
        bool taken;
    };
    // Each taken text has 16 characters before its line end. In the second case the carriage
    // return and the whole second line must be dropped, or the result would not equal the plain
    // token. Mode 0602 lets others write but not read, so a check of the read bit alone would
    // wrongly take it.
    for (const Case c : {Case{"0123456789abcdef\n", 0600, true},
                         Case{"0123456789abcdef\r\nsecond line", 0640, true},
                         Case{"0123456789abcdef\n", 0644, false},  // others may read it
                         Case{"0123456789abcdef\n", 0602, false}, Case{"short\n", 0600, false},
                         Case{"0123456789 abcdef\n", 0600, false}}) {
        SCOPED_TRACE(c.text);
        const fs::path file = folder / "token";
        // Opening an existing file for writing keeps its mode, so removing it gives every case a
        // new file.
        fs::remove(file);
        // The unnamed stream closes at the end of this statement, so the text is on file before
        // the mode changes and the token is read. The mode needs its own chmod because the umask
        // may cut the bits a new file gets.
        std::ofstream(file) << c.text;
        ::chmod(file.c_str(), c.mode);
        if (c.taken)
            EXPECT_EQ(tavox::dashboard::ReadAccessToken(file), "0123456789abcdef");
        else
            EXPECT_THROW(tavox::dashboard::ReadAccessToken(file), std::runtime_error);
    }
    EXPECT_THROW(tavox::dashboard::ReadAccessToken(folder / "missing"), std::runtime_error);
    // The refused pairs differ in the case of the last letter, in one missing character at the
    // end, and in being empty: a matching beginning is not enough.
    EXPECT_TRUE(tavox::dashboard::SameToken("0123456789abcdef", "0123456789abcdef"));
    EXPECT_FALSE(tavox::dashboard::SameToken("0123456789abcdeF", "0123456789abcdef"));
    EXPECT_FALSE(tavox::dashboard::SameToken("0123456789abcde", "0123456789abcdef"));
    EXPECT_FALSE(tavox::dashboard::SameToken("", "0123456789abcdef"));
}

TEST(DashboardViews, NumbersLeftCountNewAndReturnedUpToTheEnd) {
    struct Case {
        std::uint64_t next, step;
        std::optional<std::uint64_t> end;
        std::uint64_t returned;
        std::optional<std::uint64_t> left;
    };
    // With both ends counted, 100 to 199 by 1 gives 99 + 1 = 100. 100 to 190 by 10 gives 9 + 1 =
    // 10 new numbers, and 2 returned ones make 12. With next at 200 the series is past its end,
    // where an unsigned 199 - 200 would wrap to a huge number, so just the 3 returned ones count.
    // A series without an end has no answer.
    for (const Case c : {Case{100, 1, 199, 0, 100}, Case{100, 10, 190, 2, 12},
                         Case{200, 1, 199, 3, 3}, Case{5, 1, std::nullopt, 0, std::nullopt}}) {
        tavox::store::Series s;
        s.next = c.next;
        s.step = c.step;
        s.end = c.end;
        s.returned = c.returned;
        EXPECT_EQ(tavox::dashboard::NumbersLeft(s), c.left) << c.next << " step " << c.step;
    }
}

// One second and 250 thousandths after the epoch are 1250 ms. The refused forms lack the
// milliseconds, have a space for the T, or end in an offset instead of Z; they must give an empty
// result and not throw.
TEST(DashboardViews, StoreTimesAreReadOnlyInTheStoresForm) {
    EXPECT_EQ(tavox::dashboard::StoreTimeMs("1970-01-01T00:00:01.250Z"), 1250);
    for (const char* bad :
         {"", "1970-01-01T00:00:01Z", "1970-01-01 00:00:01.250Z", "1970-01-01T00:00:01.250+0"})
        EXPECT_FALSE(tavox::dashboard::StoreTimeMs(bad)) << bad;
}

// Sets the start of the state and the last heartbeat to the same moment, so a test ages a socket
// by passing an earlier `at`.
SocketState State(std::string station, int channel, std::string state,
                  std::chrono::system_clock::time_point at) {
    SocketState s;
    s.station = std::move(station);
    s.programmer = "TX1";
    s.channel = channel;
    s.state = std::move(state);
    s.since = s.updatedAt = tavox::store::IsoTime(at);
    return s;
}

// A store with records of two sockets of station "a": channel 0 failed its last three boards,
// channel 1 failed three but passed the last; and a series with 50 numbers left.
class DashboardStore : public testing::Test {
  protected:
    // Minutes run from 10 in list order: channel 0 passes at 10:10 and fails at 10:11, 10:12 and
    // 10:13; channel 1 fails from 10:14 to 10:16 and passes at 10:17. Tests name these times and
    // units, so a record put in the middle shifts their expected values.
    void SetUp() override {
        location_ = "sqlite:" + (Folder("store") / "line.db").string();
        records_ = tavox::store::OpenStore(location_);
        int minute = 10;
        for (const auto& [channel, passed] : std::vector<std::pair<int, bool>>{{0, true},
                                                                               {0, false},
                                                                               {0, false},
                                                                               {0, false},
                                                                               {1, false},
                                                                               {1, false},
                                                                               {1, false},
                                                                               {1, true}}) {
            tavox::store::ProductionRecord r;
            r.started = r.ended = "2027-01-02T10:" + std::to_string(minute++) + ":00.000Z";
            r.station = "a";
            r.operatorLogin = "op";
            r.programmer = "TX1";
            r.channel = channel;
            r.action = "program";
            r.project = "Board.pack";
            r.result = passed ? "progDone" : "VerifyErr";
            r.text = passed ? "" : "Verify error";
            r.passed = passed;
            r.phases = "";
            r.data = "{}";
            // `minute` has already moved on here, so a unit's number is one above its start
            // minute: the board started at 10:11 is U-12.
            r.unit = "U-" + std::to_string(minute);
            records_->Add(r);
        }
        // From 1000 to 1049 by 1, both ends counted, 50 numbers are left.
        records_->OpenSeries({"labels", 1000, 1, 1049});
    }
    std::string location_;
    std::unique_ptr<tavox::store::RecordStore> records_;
    // Taken once per test, so that the sockets' ages and the `now` handed to the views are
    // measured from the same moment.
    const std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
};

TEST_F(DashboardStore, AlarmsNameTheFailingSocketTheSilentWorkingStationAndTheEndingSeries) {
    const std::vector<SocketState> sockets = {
        State("a", 0, "failed", now_), State("a", 1, "armed", now_),
        State("b", 0, "programming", now_ - 60s),  // died while it worked
        State("c", 0, "idle", now_ - 600s)};       // closed at the end of its shift
    const auto doc =
        tavox::dashboard::AlarmsJson(*records_, sockets, records_->ListSeries(), now_, {});
    std::vector<std::string> seen;
    // Joins kind, station, series and channel with single spaces, filling an absent field with an
    // empty text or -1. An absent series therefore leaves two spaces in "failing socket a  0", and
    // an alarm without a channel ends in -1.
    for (const auto& a : doc["alarms"])
        seen.push_back(a["kind"].get<std::string>() + " " + a.value("station", "") + " " +
                       a.value("series", "") + " " + std::to_string(a.value("channel", -1)));
    EXPECT_EQ(seen, (std::vector<std::string>{"failing socket a  0", "silent station b  -1",
                                              "series near its end  labels -1"}));
    // The run of failures is counted back from the newest record to the pass at 10:10, so it
    // begins at 10:11.
    EXPECT_EQ(doc["alarms"][0]["since"], "2027-01-02T10:11:00.000Z");  // the first of the three
    EXPECT_EQ(doc["alarms"][2]["text"], "50 numbers left");
}

TEST_F(DashboardStore, LiveGroupsSocketsByStationAndMarksTheSilentOnes) {
    // Station "a" has one fresh socket and one 30 s old, station "b" just one 30 s old. The same
    // age makes "b" silent and not "a", which shows that a station is judged by its newest socket
    // and not by its oldest.
    const std::vector<SocketState> sockets = {State("a", 0, "armed", now_),
                                              State("a", 1, "passed", now_ - 30s),
                                              State("b", 0, "armed", now_ - 30s)};
    const auto live = tavox::dashboard::LiveJson(sockets, now_, {});
    ASSERT_EQ(live["stations"].size(), 2u);
    EXPECT_EQ(live["stations"][0]["station"], "a");
    EXPECT_FALSE(live["stations"][0]["silent"]);  // its newest heartbeat counts
    EXPECT_EQ(live["stations"][0]["sockets"].size(), 2u);
    EXPECT_TRUE(live["stations"][1]["silent"]);
}

// The server on a free port of this host, over the fixture's store.
class DashboardHttp : public DashboardStore {
  protected:
    // Kept apart from SetUp so that each test chooses its token. Bind runs on the test's thread
    // before Run gets its own, so `port_` holds the port the system picked for 0 by the time
    // Client() reads it.
    void Start(std::optional<std::string> token = std::nullopt) {
        tavox::dashboard::ServeSettings settings;
        settings.port = 0;
        settings.storeLocation = location_;
        settings.token = std::move(token);
        settings.web = TAVOX_DASHBOARD_WEB;
        // A short period, so that the live feed test sees a write soon without a notification from
        // the database.
        settings.poll = 20ms;
        server_ = std::make_unique<tavox::dashboard::DashboardServer>(settings);
        port_ = server_->Bind();
        thread_ = std::thread([this] { server_->Run(); });
    }
    // Runs even when an ASSERT has left the test early. Stop must come before join, since the
    // thread stays inside Run until then, and a std::thread destroyed while still joinable would
    // end the whole test program.
    void TearDown() override {
        if (server_)
            server_->Stop();
        if (thread_.joinable())
            thread_.join();
    }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port_);
        // A server that stops answering fails the request after 5 s instead of hanging the test.
        c.set_read_timeout(5s);
        return c;
    }
    std::unique_ptr<tavox::dashboard::DashboardServer> server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(DashboardHttp, ServesThePageAndTheApiWithAStrictPolicyAndChangesNothing) {
    Start();
    httplib::Client c = Client();
    const auto page = c.Get("/");
    // A failed connection gives an empty result, which must not be dereferenced below.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const std::string policy = page->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");

    struct Case {
        const char* path;
        int status;
    };
    // Known paths with a missing or unreadable parameter answer 400. Paths outside the page and
    // the API answer 404, also when they climb out of the web folder with "..".
    for (const Case& k :
         {Case{"/api/live", 200}, Case{"/api/alarms", 200}, Case{"/api/series", 200},
          Case{"/api/report?by=hour,station", 200}, Case{"/api/report?by=colour", 400},
          Case{"/api/report?since=yesterday", 400}, Case{"/api/history?q=U-12", 200},
          Case{"/api/history", 400}, Case{"/etc/passwd", 404}, Case{"/../CMakeLists.txt", 404}}) {
        const auto r = c.Get(k.path);
        ASSERT_TRUE(r) << k.path;
        EXPECT_EQ(r->status, k.status) << k.path << ": " << r->body;
    }
    const auto history = c.Get("/api/history?q=U-12");
    EXPECT_NE(history->body.find("\"unit\":\"U-12\""), std::string::npos) << history->body;
    // 15 characters of path and parameter name and 300 of text make a target of 315, which is
    // refused for its length instead of being searched for.
    const std::string longQuery = "/api/history?q=" + std::string(300, 'x');
    EXPECT_EQ(c.Get(longQuery.c_str())->status, 414);
    // An httplib result owns its response and cannot be copied, so the loop takes it by reference.
    for (const auto& r :
         {c.Post("/api/live"), c.Put("/api/live", "", "text/plain"), c.Delete("/api/live")}) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 405);
    }
}

TEST_F(DashboardHttp, TheApiWantsTheTokenAsHeaderOrCookieThePageDoesNot) {
    Start("0123456789abcdef");
    httplib::Client c = Client();
    EXPECT_EQ(c.Get("/")->status, 200);
    EXPECT_EQ(c.Get("/dashboard.js")->status, 200);
    struct Case {
        httplib::Headers headers;
        int status;
    };
    // The wrong tokens differ in the last character or lack it. The accepted cookie stands second
    // in its header, so the server has to find it by name among others.
    for (const Case& k : {Case{{}, 401}, Case{{{"X-Tavox-Token", "0123456789abcdef"}}, 200},
                          Case{{{"X-Tavox-Token", "0123456789abcdeX"}}, 401},
                          Case{{{"Cookie", "other=1; tavox_token=0123456789abcdef"}}, 200},
                          Case{{{"Cookie", "tavox_token=0123456789abcde"}}, 401}}) {
        const auto r = c.Get("/api/live", k.headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, k.status) << (k.headers.empty() ? "" : k.headers.begin()->second);
    }
}

TEST_F(DashboardHttp, TheLiveFeedSendsASocketsChange) {
    Start();
    auto writer = tavox::store::ConnectToStore(location_);
    std::string received;
    std::thread reader([&] {
        httplib::Client c = Client();
        // The feed does not end by itself: returning false makes httplib drop the connection,
        // which ends Get. One event may arrive in several pieces, so the search runs over all the
        // text received so far.
        c.Get("/api/events", [&](const char* data, std::size_t size) {
            received.append(data, size);
            return received.find("\"state\":\"failed\"") == std::string::npos;
        });
    });
    std::this_thread::sleep_for(100ms);  // the first event: no socket yet
    tavox::store::WriteSocketStates(*writer, {State("a", 0, "failed", now_)});
    // `received` has no lock; it may be read here only because the thread that fills it has ended.
    reader.join();
    EXPECT_NE(received.find("event: live\ndata: {"), std::string::npos);
    EXPECT_NE(received.find("\"state\":\"failed\""), std::string::npos);
}

TEST_F(DashboardHttp, BrowsersAskingForTheSameReportWithinSecondsShareOne) {
    Start();
    httplib::Client c = Client();
    const std::string first = c.Get("/api/report?include_simulated=1")->body;
    // A copy of a stored record with its id cleared goes in as one more board, so a newly computed
    // report would differ. The equal body below shows that the first answer was used again.
    tavox::store::ProductionRecord r = records_->Records({}).front();
    r.id.clear();
    records_->Add(r);
    EXPECT_EQ(c.Get("/api/report?include_simulated=1")->body, first);
    EXPECT_NE(c.Get("/api/report?include_simulated=1&by=hour")->body, first);  // another report
}

TEST(DashboardServe, OnlyThisHostIsLoopback) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
        EXPECT_TRUE(tavox::dashboard::IsLoopback(host)) << host;
    for (const char* host : {"0.0.0.0", "192.168.1.5", "::", "128.0.0.1", "localhost.evil"})
        EXPECT_FALSE(tavox::dashboard::IsLoopback(host)) << host;
}

}  // namespace
