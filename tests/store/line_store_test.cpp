// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A line's store across an outage, on a SQLite store that a switch takes away and gives back:
// the spool keeps what the store missed and delivers it once, the pause keeps an outage cheap,
// and a lease carries serial numbers through it.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "line_store.h"
#include "store_error.h"

namespace tavox::store {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The store at the other end of the line: every call fails while `down`, and with
// `loseAnswers` an Add is kept but its caller is told it failed (a commit whose answer never
// came).
struct Outage {
    bool down = false;
    bool loseAnswers = false;
    int opens = 0;
};

class OutageStore final : public RecordStore {
  public:
    OutageStore(std::unique_ptr<RecordStore> inner, Outage& outage)
        : inner_(std::move(inner)), outage_(outage) {}
    const std::string& Location() const override { return inner_->Location(); }
    Series OpenSeries(const SeriesDefinition& w) override { return Up().OpenSeries(w); }
    std::optional<Series> FindSeries(std::string_view n) override { return Up().FindSeries(n); }
    std::vector<Series> ListSeries() override { return Up().ListSeries(); }
    std::vector<std::uint64_t> Issue(std::string_view s, const std::vector<Recipient>& r) override {
        return Up().Issue(s, r);
    }
    void Settle(std::string_view s, const std::vector<Settlement>& t) override {
        Up().Settle(s, t);
    }
    void Import(const SeriesDefinition& w, std::uint64_t n,
                const std::vector<std::uint64_t>& r) override {
        Up().Import(w, n, r);
    }
    void Add(const ProductionRecord& r) override {
        Up().Add(r);
        if (outage_.loseAnswers)
            throw StoreError("the answer of the commit never came");
    }
    void AddDoneToGone(const ProductionRecord& r, std::int64_t ms) override {
        Up().AddDoneToGone(r, ms);
    }
    std::vector<ProductionRecord> Records(const ReportFilter& f) override {
        return Up().Records(f);
    }
    Report MakeReport(const ReportFilter& f) override { return Up().MakeReport(f); }

  private:
    RecordStore& Up() {
        if (outage_.down)
            throw StoreError("server closed the connection unexpectedly");
        return *inner_;
    }
    std::unique_ptr<RecordStore> inner_;
    Outage& outage_;
};

class LineStoreTest : public testing::Test {
  protected:
    LineStoreTest() {
        folder_ = fs::path(testing::TempDir()) /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        location_ = "sqlite:" + (folder_ / "line.db").string();
    }

    std::unique_ptr<LineStore> Line(std::size_t lease = 0, bool spool = true) {
        StoreSettings settings;
        settings.connectTimeout = std::chrono::seconds(5);
        settings.serialLease = lease;
        return std::make_unique<LineStore>(
            [this]() -> std::unique_ptr<RecordStore> {
                ++outage_.opens;
                if (outage_.down)
                    throw StoreError("could not connect to server: Connection refused");
                return std::make_unique<OutageStore>(OpenStore(location_), outage_);
            },
            location_, spool ? std::make_unique<RecordSpool>(folder_ / "spool.db") : nullptr,
            settings, [this] { return now_; });
    }
    // What the store holds, read past the line.
    std::vector<ProductionRecord> Stored() { return OpenStore(location_)->Records({}); }
    static ProductionRecord Board(int channel) {
        ProductionRecord r;
        r.started = "2026-12-14T16:05:05.123Z";
        r.ended = "2026-12-14T16:05:09.000Z";
        r.station = "st1";
        r.programmer = "0000000" + std::to_string(channel);
        r.channel = channel;
        r.action = "program";
        r.result = "progDone";
        r.passed = true;
        return r;
    }
    void Later(std::chrono::seconds by) { now_ += by; }

    fs::path folder_;
    std::string location_;
    Outage outage_;
    Clock::time_point now_{};
};

TEST_F(LineStoreTest, WhatTheStoreMissedWaitsInTheSpoolAndArrivesOnceInOrder) {
    const auto line = Line();
    line->OpenSeries({"s", 100, 1, std::nullopt});
    line->Add(Board(1));
    const std::vector<std::uint64_t> taken = line->Issue("s", {{"00000002", 2, "st1", "P"}});

    outage_.down = true;
    ProductionRecord simulated = Board(2);
    simulated.simulated = true;  // made on virtual programmers: it stays marked in the spool
    line->Add(simulated);
    line->AddDoneToGone(Board(2), 700);
    line->Settle("s", {{taken.front(), NumberFate::used}});
    line->Add(Board(3));
    StoreState state = line->State();
    EXPECT_FALSE(state.reachable);
    EXPECT_THAT(state.problem, testing::HasSubstr("connection"));
    EXPECT_EQ(state.waiting, 4u);
    EXPECT_TRUE(state.lastDelivered.empty());

    outage_.down = false;
    Later(std::chrono::seconds(5));
    EXPECT_TRUE(line->Deliver());
    state = line->State();
    EXPECT_TRUE(state.reachable);
    EXPECT_EQ(state.waiting, 0u);
    EXPECT_EQ(state.delivered, 4u);
    EXPECT_FALSE(state.lastDelivered.empty());

    const std::vector<ProductionRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].channel, 2);
    EXPECT_EQ(stored[1].doneToGoneMs, 700);  // the gone time came after its record
    EXPECT_TRUE(stored[1].simulated);
    EXPECT_FALSE(stored[2].simulated);
    EXPECT_EQ(stored[2].channel, 3);
    const std::optional<Series> s = OpenStore(location_)->FindSeries("s");
    EXPECT_EQ(s->used, 1u);
    EXPECT_EQ(s->issued, 0u);
    // Delivered entries are gone from the spool: a second line delivers nothing again.
    EXPECT_TRUE(Line()->Deliver());
    EXPECT_EQ(Stored().size(), 3u);
}

// Every field of a record, through the spool and into the store: one that the spool's entries
// leave out comes back with its default.
TEST_F(LineStoreTest, ARecordComesOutOfTheSpoolAsItWentIn) {
    ProductionRecord full;
    full.started = "2026-12-14T16:05:05.123Z";
    full.ended = "2026-12-14T16:05:07.456Z";
    full.station = "st1";
    full.operatorLogin = "anna";
    full.version = "1.0.0";
    full.programmer = "5A170001";
    full.channel = 3;
    full.action = "program";
    full.project = "Demo328P.PACK";
    full.series = "s";
    full.serial = 240100;
    full.phases = "prog Flash;prog EEprom";
    full.result = "VerifyErr";
    full.code = 12;
    full.text = "Verify error";
    full.passed = false;
    full.durationMs = 2333;
    full.data = R"({"note":"x"})";
    full.presentToDoneMs = 4100;
    full.doneToGoneMs = 900;
    full.simulated = true;
    const auto line = Line();
    line->OpenSeries({"s", 240100, 1, std::nullopt});
    outage_.down = true;
    line->Add(full);
    outage_.down = false;
    Later(std::chrono::seconds(5));
    ASSERT_TRUE(line->Deliver());
    const std::vector<ProductionRecord> stored = OpenStore(location_)->Records({});
    ASSERT_EQ(stored.size(), 1u);
    const ProductionRecord& back = stored.front();
    EXPECT_EQ(back.started, full.started);
    EXPECT_EQ(back.ended, full.ended);
    EXPECT_EQ(back.station, full.station);
    EXPECT_EQ(back.operatorLogin, full.operatorLogin);
    EXPECT_EQ(back.version, full.version);
    EXPECT_EQ(back.programmer, full.programmer);
    EXPECT_EQ(back.channel, full.channel);
    EXPECT_EQ(back.action, full.action);
    EXPECT_EQ(back.project, full.project);
    EXPECT_EQ(back.series, full.series);
    EXPECT_EQ(back.serial, full.serial);
    EXPECT_EQ(back.phases, full.phases);
    EXPECT_EQ(back.result, full.result);
    EXPECT_EQ(back.code, full.code);
    EXPECT_EQ(back.text, full.text);
    EXPECT_EQ(back.passed, full.passed);
    EXPECT_EQ(back.durationMs, full.durationMs);
    EXPECT_EQ(back.data, full.data);
    EXPECT_EQ(back.presentToDoneMs, full.presentToDoneMs);
    EXPECT_EQ(back.doneToGoneMs, full.doneToGoneMs);
    EXPECT_EQ(back.simulated, full.simulated);
}

TEST_F(LineStoreTest, ARecordDeliveredTwiceIsKeptOnce) {
    // The store took the record but its answer was lost: the record goes to the spool all the
    // same, and its second delivery changes nothing.
    const auto line = Line();
    line->Add(Board(1));
    outage_.loseAnswers = true;
    line->Add(Board(2));
    outage_.loseAnswers = false;
    EXPECT_EQ(line->State().waiting, 1u);
    Later(std::chrono::seconds(5));
    EXPECT_TRUE(line->Deliver());
    EXPECT_EQ(Stored().size(), 2u);

    // A process that died between delivering and deleting left the entry in the spool.
    RecordSpool spool(folder_ / "spool.db");
    SpoolEntry again;
    again.record = Stored().back();
    again.record.id = NewRecordId();
    line->Add(again.record);
    spool.Put(location_, again);
    EXPECT_TRUE(Line()->Deliver());
    EXPECT_EQ(Stored().size(), 3u);
}

TEST_F(LineStoreTest, AStoreThatFailedIsAskedAgainOnlyAfterThePause) {
    const auto line = Line();
    line->Add(Board(1));
    EXPECT_EQ(outage_.opens, 1);
    outage_.down = true;
    line->Add(Board(2));  // the open connection fails: into the spool
    line->Add(Board(3));  // within the pause: into the spool without a try
    EXPECT_EQ(outage_.opens, 1);
    Later(std::chrono::seconds(5));
    line->Add(Board(4));
    EXPECT_EQ(outage_.opens, 2);
    outage_.down = false;
    line->Add(Board(5));  // still within the pause after that try
    EXPECT_EQ(Stored().size(), 1u);
    Later(std::chrono::seconds(5));
    line->Add(Board(6));
    EXPECT_EQ(outage_.opens, 3);
    std::vector<int> channels;
    for (const ProductionRecord& r : Stored())
        channels.push_back(r.channel);
    EXPECT_THAT(channels, testing::ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST_F(LineStoreTest, WithoutASpoolARecordTheStoreMissedIsAnError) {
    const auto line = Line(0, false);
    outage_.down = true;
    EXPECT_THROW(line->Add(Board(1)), StoreError);
}

TEST_F(LineStoreTest, ALeaseCarriesNumbersThroughAnOutageAndNeverGivesOneTwice) {
    const auto line = Line(3);
    line->OpenSeries({"s", 100, 1, std::nullopt});
    const std::vector<Recipient> one = {{"00000001", 1, "st1", "P"}};
    std::vector<std::uint64_t> given = line->Issue("s", one);
    EXPECT_EQ(line->Leased("s"), 3u);
    // The numbers held are issued in the store, so nobody else gets them.
    EXPECT_EQ(OpenStore(location_)->FindSeries("s")->issued, 4u);
    EXPECT_EQ(OpenStore(location_)->Issue("s", one), std::vector<std::uint64_t>{104});

    outage_.down = true;
    for (int i = 0; i < 3; ++i)
        given.push_back(line->Issue("s", one).front());
    EXPECT_THROW(line->Issue("s", one), StoreError);
    EXPECT_THAT(given, testing::ElementsAre(100, 101, 102, 103));

    outage_.down = false;
    Later(std::chrono::seconds(5));
    EXPECT_EQ(line->Issue("s", one), std::vector<std::uint64_t>{105});
    EXPECT_EQ(line->Leased("s"), 3u);
    EXPECT_EQ(OpenStore(location_)->FindSeries("s")->issued, 9u);
}

TEST_F(LineStoreTest, WithoutALeaseAnOutageStopsTheNumbers) {
    const auto line = Line();
    line->OpenSeries({"s", 100, 1, std::nullopt});
    outage_.down = true;
    EXPECT_THROW(line->Issue("s", {{"00000001", 1, "st1", "P"}}), StoreError);
}

TEST(StoreSettings, ComeFromTheEnvironmentThenTheFileThenTheDefaults) {
    const fs::path file = fs::path(testing::TempDir()) / "settings.conf";
    {
        std::ofstream out(file);
        out << "db = sqlite:/tmp/x.db\nconnect_timeout = 3\nserial_lease = 20\n";
    }
    struct Case {
        std::map<std::string, std::string> env;
        long connectMs;
        long statementMs;
        std::size_t lease;
        const char* refusal;  // a text of the refusal, or none
    };
    for (const Case& c : {
             Case{{}, 3000, 10000, 20, nullptr},
             Case{{{"TAVOX_STATEMENT_TIMEOUT", "0.5"}}, 3000, 500, 20, nullptr},
             Case{{{"TAVOX_CONNECT_TIMEOUT", "7"}, {"TAVOX_SERIAL_LEASE", "0"}},
                  7000,
                  10000,
                  0,
                  nullptr},
             Case{{{"TAVOX_CONNECT_TIMEOUT", "0"}}, 0, 0, 0, "TAVOX_CONNECT_TIMEOUT"},
             Case{{{"TAVOX_STATEMENT_TIMEOUT", "10s"}}, 0, 0, 0, "statement_timeout"},
             Case{{{"TAVOX_SERIAL_LEASE", "-1"}}, 0, 0, 0, "serial_lease"},
             Case{{{"TAVOX_CONFIG", "/nonexistent/tavox.conf"}}, 5000, 10000, 0, nullptr},
         }) {
        const auto env = [&](const char* name) -> std::string {
            if (const auto at = c.env.find(name); at != c.env.end())
                return at->second;
            return std::string(name) == "TAVOX_CONFIG" ? file.string() : std::string();
        };
        try {
            const StoreSettings s = ReadStoreSettings(env);
            EXPECT_EQ(c.refusal, nullptr) << "accepted: " << c.env.begin()->second;
            EXPECT_EQ(s.connectTimeout.count(), c.connectMs);
            EXPECT_EQ(s.statementTimeout.count(), c.statementMs);
            EXPECT_EQ(s.serialLease, c.lease);
        } catch (const StoreRefusal& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_THAT(e.what(), testing::HasSubstr(c.refusal));
        }
    }
}

}  // namespace
}  // namespace tavox::store
