// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Units, rework and the release in the records: kept as given, found again per board or per
// serial number, and a store of the version before them migrated with its records.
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

}  // namespace
}  // namespace tavox::store::test
