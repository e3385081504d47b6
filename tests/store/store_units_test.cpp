// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Units, rework and the release in the records: kept as given, found again per board or per
// serial number, and a store of the version before them migrated with its records.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <memory>

#include "schema.h"
#include "store_contract.h"

namespace tavox::store::test {
namespace {

using testing::ElementsAre;

// The version before units came.
constexpr int kSchemaWithoutUnits = 5;

ProductionRecord Attempt(const std::string& started, const std::string& unit, bool passed) {
    ProductionRecord r;
    r.started = started;
    r.ended = started;
    r.station = "st1";
    r.operatorLogin = "anna";
    r.version = "1.0.0";
    r.programmer = "00000003";
    r.channel = 2;
    r.action = "program";
    r.project = "LineBoar.PACK";
    r.result = passed ? "progDone" : "VerifyErr";
    r.code = passed ? 2 : 27;
    r.text = passed ? "operation successful" : "verify error";
    r.passed = passed;
    r.durationMs = 1500;
    r.data = "{}";
    r.unit = unit;
    return r;
}

TEST_P(RecordStoreContract, ARecordKeepsItsUnitReworkAndFingerprint) {
    ProductionRecord first = Attempt("2026-12-01T08:00:00.000Z", "B-0001", true);
    first.fingerprint = std::string(64, 'a');
    ProductionRecord again = Attempt("2026-12-01T09:00:00.000Z", "B-0001", true);
    again.rework = true;
    const ProductionRecord without = Attempt("2026-12-01T10:00:00.000Z", "", false);
    for (const ProductionRecord& r : {first, again, without})
        store_->Add(r);

    const std::vector<ProductionRecord> back = store_->Records({});
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].unit, "B-0001");
    EXPECT_FALSE(back[0].rework);
    EXPECT_EQ(back[0].fingerprint, first.fingerprint);
    EXPECT_TRUE(back[1].rework);
    EXPECT_EQ(back[1].fingerprint, "") << "a release not known stays unknown";
    EXPECT_EQ(back[2].unit, "") << "a board without a label";
}

TEST_P(RecordStoreContract, AStoreOfTheVersionBeforeUnitsGainsTheirColumns) {
    backend_ = GetParam()();
    PrepareSchema(*ConnectTo(backend_->Location()), "old", kSchemaWithoutUnits);
    backend_->Execute(
        "INSERT INTO records (started_at, ended_at, station, operator, version, programmer, "
        "channel, action, project, series, serial, phases, result, code, text, passed, "
        "duration_ms, data) VALUES ('2026-12-01T08:00:00.000Z', '2026-12-01T08:00:02.000Z', "
        "'st1', 'anna', '1.0.0', '00000001', 0, 'program', 'A.PACK', NULL, NULL, '', "
        "'progDone', 2, 'operation successful', 1, 2000, '{}')");

    const std::unique_ptr<RecordStore> migrated = Another();
    ProductionRecord board = Attempt("2026-12-02T08:00:00.000Z", "B-0002", true);
    board.rework = true;
    board.fingerprint = "0123456789abcdef";
    migrated->Add(board);

    const std::vector<ProductionRecord> back = migrated->Records({});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].text, "operation successful");
    EXPECT_EQ(back[0].unit, "");
    EXPECT_FALSE(back[0].rework) << "a record from before was no rework";
    EXPECT_EQ(back[0].fingerprint, "");
    EXPECT_EQ(back[1].unit, "B-0002");
    EXPECT_TRUE(back[1].rework);
    EXPECT_EQ(back[1].fingerprint, "0123456789abcdef");
    EXPECT_EQ(SchemaVersion(*ConnectTo(backend_->Location())), kSchemaVersion);
}

TEST_P(RecordStoreContract, HistoryFindsEveryAttemptOnABoardByUnitOrSerialNumber) {
    ProductionRecord failed = Attempt("2026-12-01T08:00:00.000Z", "B-7", false);
    ProductionRecord passed = Attempt("2026-12-01T08:01:00.000Z", "B-7", true);
    passed.series = "board";
    passed.serial = 41;
    ProductionRecord other = Attempt("2026-12-01T08:02:00.000Z", "B-8", true);
    ProductionRecord numbered = Attempt("2026-12-01T08:03:00.000Z", "", true);
    numbered.series = "board";
    numbered.serial = 41;  // the same number in another board: both are found by it
    ProductionRecord digits = Attempt("2026-12-01T08:04:00.000Z", "41", false);
    for (const ProductionRecord& r : {failed, passed, other, numbered, digits})
        store_->Add(r);

    const auto startsOf = [&](std::string_view asked) {
        std::vector<std::string> starts;
        for (const ProductionRecord& r : store_->History(asked))
            starts.push_back(r.started);
        return starts;
    };
    EXPECT_THAT(startsOf("B-7"),
                ElementsAre("2026-12-01T08:00:00.000Z", "2026-12-01T08:01:00.000Z"));
    EXPECT_THAT(startsOf("41"), ElementsAre("2026-12-01T08:01:00.000Z", "2026-12-01T08:03:00.000Z",
                                            "2026-12-01T08:04:00.000Z"))
        << "a number finds its serial number and a unit of that text";
    EXPECT_THAT(startsOf("B-9"), ElementsAre());
    EXPECT_THAT(startsOf("99999999999999999999"), ElementsAre()) << "beyond any stored number";
    EXPECT_THAT(startsOf("b-7"), ElementsAre()) << "a unit is its text exactly";
}

// A bench of three sockets where the third always fails verify.
void AddBench(RecordStore& store) {
    for (int board = 0; board < 4; ++board) {
        for (int socket = 1; socket <= 3; ++socket) {
            ProductionRecord r =
                Attempt(fmt::format("2026-12-01T0{}:00:0{}.000Z", 8 + board % 2, socket),
                        fmt::format("U{}-{}", board, socket), socket != 3);
            r.programmer = fmt::format("0000000{}", socket);
            r.channel = socket - 1;
            r.presentToDoneMs = 1000 * socket;
            r.fingerprint = board < 2 ? "aaaa" : "bbbb";
            store.Add(r);
        }
    }
}

// Sockets that differ only in their channel, or only in their station, are each found.
TEST_P(RecordStoreContract, AGroupedReportNamesEveryFailingSocketInOrder) {
    const struct {
        const char* station;
        int channel;
        bool passed;
    } boards[] = {{"st2", 1, false},
                  {"st1", 1, false},
                  {"st1", 0, true},
                  {"st1", 2, false},
                  {"st2", 0, false}};
    int second = 0;
    for (const auto& b : boards) {
        ProductionRecord r =
            Attempt(fmt::format("2026-12-01T08:00:{:02}.000Z", second++), "", b.passed);
        r.station = b.station;
        r.programmer = "00000001";
        r.channel = b.channel;
        store_->Add(r);
    }
    std::vector<std::string> named;
    for (const FailingSocket& f : store_->MakeGroupedReport({}, {}, 1).failingSockets)
        named.push_back(fmt::format("{}/{}", f.socket.station, f.socket.channel));
    EXPECT_THAT(named, ElementsAre("st1/1", "st1/2", "st2/0", "st2/1"));
}

TEST_P(RecordStoreContract, AGroupedReportNamesTheSocketWhoseLatestBoardsFailed) {
    AddBench(*store_);
    ProductionRecord recovered = Attempt("2026-12-01T10:00:00.000Z", "U9", false);
    recovered.programmer = "00000001";
    recovered.channel = 0;
    store_->Add(recovered);  // one failure after passes names no socket

    const GroupedReport report = store_->MakeGroupedReport({}, {Grouping::programmer}, 3);
    ASSERT_EQ(report.failingSockets.size(), 1u);
    EXPECT_EQ(report.failingSockets[0].socket.programmer, "00000003");
    EXPECT_EQ(report.failingSockets[0].socket.channel, 2);
    EXPECT_EQ(report.failingSockets[0].lastResult, "VerifyErr");
    EXPECT_TRUE(store_->MakeGroupedReport({}, {}, 5).failingSockets.empty())
        << "fewer boards than the setting asks for";

    ASSERT_EQ(report.groups.size(), 3u);
    EXPECT_THAT(report.groups[2].keys, ElementsAre("00000003"));
    EXPECT_EQ(report.groups[2].passed, 0);
    EXPECT_EQ(report.groups[2].failed, 4);
    EXPECT_EQ(report.groups[0].failed, 1);
    EXPECT_EQ(report.groups[1].meanPresentToDoneMs, std::optional<double>(2000));

    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].result, "VerifyErr");
    EXPECT_EQ(report.failures[0].records, 5);
    ASSERT_EQ(report.fingerprints.size(), 3u);
    EXPECT_EQ(report.fingerprints[0].fingerprint, "") << "the record that names no release";
    EXPECT_EQ(report.fingerprints[1].fingerprint, "aaaa");
    EXPECT_EQ(report.fingerprints[1].failed, 2);
    EXPECT_EQ(report.presentToDone.records, 12);
    EXPECT_EQ(report.presentToDone.meanMs, std::optional<double>(2000));
    EXPECT_EQ(report.presentToDone.longestMs, std::optional<std::int64_t>(3000));
}

TEST_P(RecordStoreContract, GroupsCombineInTheOrderAsked) {
    AddBench(*store_);
    const GroupedReport report =
        store_->MakeGroupedReport({}, {Grouping::hour, Grouping::channel}, 3);
    ASSERT_EQ(report.groups.size(), 6u);
    EXPECT_THAT(report.groups[0].keys, ElementsAre("2026-12-01T08", "0"));
    EXPECT_THAT(report.groups[5].keys, ElementsAre("2026-12-01T09", "2"));
    EXPECT_EQ(report.groups[5].failed, 2);
    const GroupedReport byDay = store_->MakeGroupedReport({}, {Grouping::day}, 3);
    ASSERT_EQ(byDay.groups.size(), 1u);
    EXPECT_THAT(byDay.groups[0].keys, ElementsAre("2026-12-01"));
}

TEST_P(RecordStoreContract, FirstPassYieldCountsAUnitByItsFirstAttempt) {
    // B-1 fails, then passes; B-2 passes, then is reworked; two boards without a label, one
    // failed.
    ProductionRecord reworked = Attempt("2026-12-01T08:03:00.000Z", "B-2", true);
    reworked.rework = true;
    for (const ProductionRecord& r : {Attempt("2026-12-01T08:00:00.000Z", "B-1", false),
                                      Attempt("2026-12-01T08:01:00.000Z", "B-1", true),
                                      Attempt("2026-12-01T08:02:00.000Z", "B-2", true), reworked,
                                      Attempt("2026-12-01T08:04:00.000Z", "", true),
                                      Attempt("2026-12-01T08:05:00.000Z", "", false)})
        store_->Add(r);

    const GroupedReport report = store_->MakeGroupedReport({}, {}, 3);
    ASSERT_EQ(report.yields.size(), 1u);
    const UnitYield& y = report.yields[0];
    EXPECT_EQ(y.units, 2);
    EXPECT_EQ(y.unitsFirstPassed, 1);
    EXPECT_EQ(y.unitAttempts, 4);
    EXPECT_EQ(y.reworks, 1);
    EXPECT_EQ(y.devices, 2);
    EXPECT_EQ(y.devicesPassed, 1);
    EXPECT_DOUBLE_EQ(y.FirstPassYield(), 0.5);
    EXPECT_EQ(y.Basis(), "units and devices");

    // A unit first programmed before the period is no first attempt within it.
    ReportFilter later;
    later.since = "2026-12-01T08:01:00.000Z";
    const GroupedReport fromLater = store_->MakeGroupedReport(later, {}, 3);
    ASSERT_EQ(fromLater.yields.size(), 1u);
    EXPECT_EQ(fromLater.yields[0].units, 1) << "only B-2 was first programmed from then on";
    EXPECT_EQ(fromLater.yields[0].unitsFirstPassed, 1);
}

}  // namespace
}  // namespace tavox::store::test
