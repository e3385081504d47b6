// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The operator's scans: a unit bound to one panel's next board or to the next board in any
// socket, taken by the board that starts, and a unit that passed refused unless rework.
#include <gmock/gmock.h>

#include <unistd.h>
#include <filesystem>

#include "line_store.h"
#include "logic/unit_refusal.h"
#include "logic/unit_scan.h"
#include "record_store.h"
#include "units/unit_attempts.h"

namespace tavox::station::test {
namespace {

using ::testing::HasSubstr;

// One UnitScan serves the whole table, so the cases run in order and each sees what the earlier
// ones bound: the first leaves B-0002 waiting for panel 0, and that is why the fifth, the same
// unit for panel 4, is refused.
TEST(UnitScan, RefusesWhatCannotNameABoardAndAUnitThatWaitsAlready) {
    struct Case {
        const char* name;
        QString line;
        int ch;
        bool refused;
    };
    UnitScan scan;
    ASSERT_EQ(scan.Bind(QStringLiteral("B-0001"), 2, false), QString());
    const Case cases[] = {
        {"a scanner's line end and spaces are dropped", QStringLiteral("  B-0002\r\n"), 0, false},
        {"an empty line", QStringLiteral("\r\n"), 0, true},
        {"a control character inside", QStringLiteral("B\t3"), 0, true},
        {"waits for panel 2 already", QStringLiteral("B-0001"), UnitScan::kAnySocket, true},
        {"waits for panel 0 already", QStringLiteral("B-0002"), 4, true},
        {"the same panel scanned again", QStringLiteral("B-0001"), 2, false},
        {"too long", QString(200, QLatin1Char('x')), 1, true},
    };
    for (const Case& c : cases) {
        // Bind answers with an empty string when it takes the unit and with the reason when it
        // refuses, so a non-empty answer counts as refused.
        EXPECT_EQ(!scan.Bind(c.line, c.ch, false).isEmpty(), c.refused) << c.name;
    }
    // The two refused lines for panel 0 came after B-0002 was bound, so this also shows that a
    // refusal leaves the waiting unit in place.
    EXPECT_EQ(scan.Shown(0), QStringLiteral("B-0002"));
    EXPECT_EQ(scan.Shown(1), QString());
}

// The digit counts panels from 1 and the result from 0, so "3:B-0001" gives panel 2 and unit
// B-0001. A line that does not fit, be it for a digit outside 1 to 8, a second digit or nothing
// after the colon, is kept whole as a unit for any socket, prefix included.
TEST(UnitScan, ALineNamesItsPanelByADigitAndAColon) {
    const std::pair<const char*, std::pair<int, QString>> cases[] = {
        {"3:B-0001", {2, QStringLiteral("B-0001")}},
        {"8:X", {7, QStringLiteral("X")}},
        {"9:X", {UnitScan::kAnySocket, QStringLiteral("9:X")}},  // no ninth panel
        {"0:X", {UnitScan::kAnySocket, QStringLiteral("0:X")}},
        {"12:X", {UnitScan::kAnySocket, QStringLiteral("12:X")}},
        {"3:", {UnitScan::kAnySocket, QStringLiteral("3:")}},
        {"B-0001", {UnitScan::kAnySocket, QStringLiteral("B-0001")}},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(UnitScan::Addressed(QString::fromLatin1(line)), expected) << line;
    }
}

TEST(UnitScan, APanelsOwnUnitGoesFirstThenTheAnySocketOnesInTheirOrder) {
    UnitScan scan;
    ASSERT_EQ(scan.Bind(QStringLiteral("ANY-1"), UnitScan::kAnySocket, false), QString());
    ASSERT_EQ(scan.Bind(QStringLiteral("ANY-2"), UnitScan::kAnySocket, true), QString());
    ASSERT_EQ(scan.Bind(QStringLiteral("OWN-5"), 5, false), QString());

    // OWN-5 was bound last and still goes first, because panel 5 takes the unit bound to it before
    // it draws on the shared queue.
    EXPECT_EQ(scan.Take(5)->unit, QStringLiteral("OWN-5"));
    EXPECT_EQ(scan.Take(5)->unit, QStringLiteral("ANY-1"));
    const auto second = scan.Take(3);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->unit, QStringLiteral("ANY-2"));
    // The rework mark given to Bind travels with the unit to the board that takes it.
    EXPECT_TRUE(second->rework);
    EXPECT_FALSE(scan.Take(3));
    // A panel shows the unit of the board it programmed last, and none after a board without.
    EXPECT_EQ(scan.Shown(5), QStringLiteral("ANY-1"));
    EXPECT_EQ(scan.Shown(3), QString());
}

TEST(UnitScan, AUnitOfABoardNeverStartedWaitsForThatPanelsNextBoard) {
    UnitScan scan;
    ASSERT_EQ(scan.Bind(QStringLiteral("U-7"), UnitScan::kAnySocket, false), QString());
    const auto taken = scan.Take(1);
    ASSERT_TRUE(taken);
    // Return binds the unit to panel 1, although it was scanned for any socket. It does not go
    // back to the shared queue, so panel 0 finds nothing to take.
    scan.Return(1, *taken);
    EXPECT_EQ(scan.Shown(1), QStringLiteral("U-7"));
    EXPECT_FALSE(scan.Take(0));
    EXPECT_EQ(scan.Take(1)->unit, QStringLiteral("U-7"));
    // Once programmed it may be scanned again (the store decides whether it is rework).
    EXPECT_EQ(scan.Bind(QStringLiteral("U-7"), 0, false), QString());
    scan.Clear(0);
    EXPECT_FALSE(scan.Take(0));
}

// Runs the refusal against a real SQLite store: Add writes records, AttemptsOnUnit reads them back
// and UnitRefusal judges them.
class UnitRefusalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // database.
        db_ = std::filesystem::path(::testing::TempDir()) /
              ("unit-refusal-" + std::to_string(::getpid()) + ".db");
        // A file left by an earlier run under the same process id would add its records to the
        // counts.
        std::filesystem::remove(db_);
        store_ = store::OpenStore("sqlite:" + db_.string());
    }
    void TearDown() override {
        // The store goes first, so that the database is closed before its file is removed.
        store_.reset();
        std::filesystem::remove(db_);
    }
    void Add(const std::string& unit, const std::string& action, bool passed,
             std::optional<std::uint64_t> serial = std::nullopt, bool rework = false) {
        store::ProductionRecord r;
        r.id = store::NewRecordId();
        // The counter is the last digit of the seconds, giving 01, 02 and so on in the order of
        // adding. That holds for up to nine records in a test; a tenth would give three digits.
        r.started = r.ended = "2026-12-14T16:05:0" + std::to_string(++added_) + ".000Z";
        r.station = "bench-1";
        r.programmer = "TL000123";
        r.channel = 3;
        r.action = action;
        r.project = "LineBoar.PACK";
        r.unit = unit;
        r.serial = serial;
        r.rework = rework;
        r.passed = passed;
        r.result = passed ? "resOk" : "progVerifyErr";
        r.code = passed ? 0 : 7;
        store_->Add(r);
    }
    std::filesystem::path db_;
    std::unique_ptr<store::RecordStore> store_;
    int added_ = 0;
};

// B-1 has a failed program step and a passed verify step, and neither one refuses it.
TEST_F(UnitRefusalTest, OnlyAPassedProgramStepOfThatUnitRefusesAndReworkLetsItThrough) {
    Add("B-1", "program", false);
    Add("B-1", "verify", true);
    // A board whose serial number has the digits of the unit "42" is another board.
    Add("", "program", true, 42);
    Add("B-2", "program", true);
    Add("B-2", "program", true, std::nullopt, true);

    EXPECT_EQ(UnitRefusal("B-1", line::AttemptsOnUnit(*store_, "B-1"), false), QString());
    EXPECT_EQ(UnitRefusal("42", line::AttemptsOnUnit(*store_, "42"), false), QString());

    const line::UnitAttempts passed = line::AttemptsOnUnit(*store_, "B-2");
    EXPECT_EQ(passed.attempts.size(), 2u);
    const QString box = UnitRefusal("B-2", passed, false);
    EXPECT_THAT(box.toStdString(), HasSubstr("'B-2' passed already"));
    EXPECT_THAT(box.toStdString(), HasSubstr("Rework"));
    // The box lists the earlier attempts with station, programmer, channel, action and outcome.
    // Channel 3 of the record appears as 3, not shifted by one, and the rework mark comes from the
    // second B-2 record.
    EXPECT_THAT(box.toStdString(), HasSubstr("bench-1  TL000123 ch 3  program  passed (rework)"));
    // The same attempts give no refusal once the new scan is itself marked as rework.
    EXPECT_EQ(UnitRefusal("B-2", passed, true), QString());
}

}  // namespace
}  // namespace tavox::station::test
