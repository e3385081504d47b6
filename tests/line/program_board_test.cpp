// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A board programmed as a line programs it, on virtual programmers and the virtual clock, with
// a record store of the test's own: the number issued, written into the chip, verified in
// place, settled as far as it got, and every cycle recorded.
#include "cycle/program_board.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cycle/serial_place_check.h"
#include "end_to_end_fixture.h"
#include "pacer_on_virtual_clock.h"
#include "sim/demo_projects.h"

namespace tavox::line {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Builds one programmer of the bench as JSON, with phases of 1 or 2 ms so that a cycle ends long
// before the plan's time limits. `extra` is one or more members without outer braces, such as
// "faults": {...}; the comma is added only when there is something to follow it, since JSON allows
// no trailing comma.
std::string Programmer(const std::string& extra = "") {
    return R"({"timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1,
                          "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1})" +
           (extra.empty() ? "" : ", " + extra) + "}";
}

// A test sets up the bench first, then opens a store and calls Program, which works on channel 0
// of that bench. The store belongs to the test and is handed over as a plain pointer, so it has to
// outlive the call.
class ProgrammingABoard : public sim::test::EndToEnd {
  protected:
    // A new store on a file of this test's own; with the series "board" from `start`.
    std::unique_ptr<store::RecordStore> Store(std::optional<std::uint64_t> start,
                                              std::optional<std::uint64_t> end = std::nullopt) {
        // Shared by all calls in the process, so a test that opens a store for each of its cases
        // gets board0.db, board1.db and so on, and no number or record carries over from one case
        // to the next.
        static int counter = 0;
        const fs::path path =
            fs::path(testing::TempDir()) / ("board" + std::to_string(counter++) + ".db");
        // The counter starts again at 0 in each run while the temporary folder may keep its files.
        // An old file would bring its series and records into the new test.
        fs::remove(path);
        auto opened = store::OpenStore("sqlite:" + path.string());
        if (start)
            opened->OpenSeries({"board", *start, 1, end});
        return opened;
    }

    // The number takes four bytes as u32le, 0x10 to 0x13 of the EEPROM. The 2 s in `follow` matter
    // to the fault cases: an erase of 5000 ms outlasts them, while the timings from Programmer
    // stay far below.
    BoardPlan Plan(bool verify = true, bool burn = false) const {
        BoardPlan plan;
        plan.project = "Demo328P.PACK";
        plan.series = "board";
        plan.place = {tavoxlink::MemoryArea::EEprom, 0x10, SerialFormat::u32le, 8};
        plan.verify = verify;
        plan.burnOnFail = burn;
        plan.follow = {50ms, 2s};
        plan.placeCheck = PartMemoryCheck();
        return plan;
    }

    // `numbers` may be null, which is the case of a line without a store. The callback appends
    // each phase text to shown_, which is not cleared between calls, so its exact content can be
    // compared only after a single Program.
    BoardRun Program(store::RecordStore* numbers, const BoardPlan& plan) {
        return ProgramBoard(numbers, 0, "5A170001", plan, author_, pacer_,
                            [&](const tavoxlink::Result& phase) { shown_.push_back(phase.text); });
    }

    // Reads back through the programmer what the chip holds, not what the plan meant to write.
    // `count` may be at most 256, the size of the buffer. The check is EXPECT_EQ because ASSERT_EQ
    // cannot be used in a function that returns a value.
    Bytes ReadEeprom(std::int32_t address, int count) {
        std::array<std::uint8_t, 256> block{};
        const auto o =
            Call([&](auto r, auto t) { ReadBackChipE(0, block.data(), address, count, r, t); });
        EXPECT_EQ(o.result, resOk) << o.text;
        return Bytes(block.begin(), block.begin() + count);
    }

    const RecordAuthor author_{"station-7", "operator", "9.9.9"};
    // Built from the base class's clock_, which therefore has to exist when the base is
    // constructed. Waiting during a cycle then moves virtual time and costs no real time.
    test::PacerOnVirtualClock pacer_{*clock_};
    std::vector<std::string> shown_;
};

TEST_F(ProgrammingABoard, TheNumberIsWrittenVerifiedInPlaceSettledAndRecorded) {
    UseBench("[" + Programmer() + "]");
    const auto numbers = Store(500);
    const BoardRun run = Program(numbers.get(), Plan());

    EXPECT_TRUE(run.passed) << run.outcome.text;
    EXPECT_EQ(run.notStarted, BoardRun::NotStarted::no);
    EXPECT_TRUE(run.problems.empty());
    EXPECT_EQ(run.outcome.code, progDone);
    // 500 is 0x1F4; with the low byte first that is F4 01 00 00.
    EXPECT_EQ(ReadEeprom(0x10, 4), (Bytes{0xF4, 0x01, 0x00, 0x00}));  // 500, u32le
    // The order matters as well as the texts: both memories are written before the first of them
    // is verified.
    EXPECT_EQ(shown_, (std::vector<std::string>{"erase Chip", "prog Flash", "prog EEprom",
                                                "verify Flash", "verify EEprom"}));

    const store::Series s = *numbers->FindSeries("board");
    // Number 500 has moved from issued to used, so nothing is left open, and the next board would
    // get 501.
    EXPECT_EQ(s.used, 1u);
    EXPECT_EQ(s.issued, 0u);
    EXPECT_EQ(s.next, 501u);

    const std::vector<store::ProductionRecord> stored = numbers->Records({});
    // An ASSERT, because the code below reads stored[1] and must not run with fewer records.
    ASSERT_EQ(stored.size(), 2u);
    for (const store::ProductionRecord& r : stored) {
        EXPECT_EQ(r.series, "board");
        EXPECT_EQ(r.serial, 500u);
        EXPECT_EQ(r.station, "station-7");
        EXPECT_EQ(r.programmer, "5A170001");
        EXPECT_EQ(r.project, "Demo328P.PACK");
        EXPECT_EQ(r.result, "progDone");
        EXPECT_TRUE(r.passed);
    }
    EXPECT_EQ(stored[0].action, "program");
    // The phases are joined by semicolons and end with the closing text of the cycle, which the
    // callback was not given as a phase.
    EXPECT_EQ(stored[0].phases, "erase Chip;prog Flash;prog EEprom;operation successful");
    EXPECT_EQ(stored[1].action, "verify");
    EXPECT_EQ(stored[1].data, R"({"note":"verified with serial number 500"})");

    // This JSON is made from the records in the run itself, not from the store, so both ways out
    // are checked. The serial number is a JSON number, and the program record has no "data" key at
    // all instead of an empty one.
    const nlohmann::json json = nlohmann::json::parse(BoardRecordsJson(run.records));
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["action"], "program");
    EXPECT_EQ(json[0]["serial"], 500);
    EXPECT_EQ(json[0]["result"], "progDone");
    EXPECT_FALSE(json[0].contains("data"));
    EXPECT_EQ(json[1]["data"]["note"], "verified with serial number 500");
}

TEST_F(ProgrammingABoard, EachFaultSettlesTheNumberAsFarAsItGot) {
    // Returned means that the number can go back to the series because the chip did not get it.
    // Used means that it is spent. Issued means that it stays open, because the answers do not
    // tell whether it reached the chip.
    enum class Fate { used, returned, issued };
    struct Case {
        const char* what;
        std::string programmer;
        bool burn;
        std::int32_t code;
        Fate fate;
        // Cases that leave this out write to 0x10. The one at 0x3FE needs four bytes, 0x3FE to
        // 0x401, and so runs two bytes past the end of the EEPROM.
        std::int32_t address = 0x10;
    };
    // The result code alone does not decide the fate. FileErr gives the number back when the file
    // is missing or the block is refused, but leaves it issued when the start is not answered,
    // since the programmer may have begun. A wrong signature returns the number unless burnOnFail
    // is set, which spends it.
    const Case cases[] = {
        // The ATmega328P's EEprom ends at 0x3FF: the block is never sent.
        {"number beyond the part's EEprom", Programmer(), false, ParmErr, Fate::returned, 0x3FE},
        {"verify error in the cycle", Programmer(R"("faults": {"verify_error": true})"), false,
         VerifyErr, Fate::used},
        {"start refused: wrong signature", Programmer(R"("faults": {"wrong_signature": true})"),
         false, SignatureErr, Fate::returned},
        {"start refused, burn on fail", Programmer(R"("faults": {"wrong_signature": true})"), true,
         SignatureErr, Fate::used},
        {"project missing on the card", Programmer(R"("card": {"demo_projects": false})"), false,
         FileNotFound, Fate::returned},
        {"block refused before its data", Programmer(R"("faults": {"block": "never"})"), false,
         FileErr, Fate::returned},
        {"block answered with a communication error",
         Programmer(R"("faults": {"checksum_errors": true})"), false, progTimeOutErr, Fate::issued},
        {"start never answered", Programmer(R"("faults": {"start": "never"})"), false, FileErr,
         Fate::issued},
        {"no end within the time-out", R"({"timing": {"erase_ms": 5000}})", false, progTimeOutErr,
         Fate::issued},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseBench("[" + c.programmer + "]");
        // A fresh store for each case, so that each one is given number 100 again and the counts
        // below start from zero.
        const auto numbers = Store(100);
        BoardPlan plan = Plan(true, c.burn);
        plan.place.address = c.address;
        const BoardRun run = Program(numbers.get(), plan);

        EXPECT_FALSE(run.passed);
        EXPECT_EQ(run.outcome.code, c.code) << run.outcome.text;
        // A failed program is not verified.
        ASSERT_EQ(run.records.size(), 1u);
        EXPECT_EQ(run.records[0].serial, 100u);
        const store::Series s = *numbers->FindSeries("board");
        // The three checks together say that the one number is counted in exactly one place.
        EXPECT_EQ(s.used, c.fate == Fate::used ? 1u : 0u);
        EXPECT_EQ(s.returned, c.fate == Fate::returned ? 1u : 0u);
        EXPECT_EQ(s.issued, c.fate == Fate::issued ? 1u : 0u);
        const std::vector<store::ProductionRecord> stored = numbers->Records({});
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].code, c.code);
        EXPECT_FALSE(stored[0].passed);
        // Whatever the programmer does next on its own must not meet the next case's bench.
        clock_->SleepFor(10s);
        // The channels belong to this case's bench and have to go before UseBench sets up the next
        // one.
        DropChannels();
    }
}

TEST_F(ProgrammingABoard, WithoutANumberTheBoardIsNotTouched) {
    struct Case {
        const char* what;
        std::optional<std::uint64_t> seriesStart;
        // A case with an end also has its one number used up before the board is started.
        std::optional<std::uint64_t> seriesEnd;
        // Without it Program gets a null pointer, but the store is still opened, so that the test
        // can check that nothing was recorded.
        bool withStore;
        BoardRun::NotStarted why;
    };
    const Case cases[] = {
        {"no such series", std::nullopt, std::nullopt, true, BoardRun::NotStarted::noSeries},
        {"no store", 1, std::nullopt, false, BoardRun::NotStarted::noSeries},
        // The series holds one number, used up below.
        {"the series at its end", 1, 1, true, BoardRun::NotStarted::refused},
        // 2^32 does not fit u32le: it goes back to the series untouched.
        {"a number its format cannot hold", 0x100000000ULL, std::nullopt, true,
         BoardRun::NotStarted::unfit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseBench("[" + Programmer() + "]");
        const auto numbers = Store(c.seriesStart, c.seriesEnd);
        // The series runs from 1 to 1. Issuing that number and settling it as used leaves none;
        // without this step Program would get number 1 and program the board.
        if (c.seriesEnd)
            numbers->Settle("board", {{numbers->Issue("board", {{"", 0, "", ""}}).at(0),
                                       store::NumberFate::used}});
        const BoardRun run = Program(c.withStore ? numbers.get() : nullptr, Plan());

        // All four cases end with the same code, FileErr, so notStarted is what tells the reasons
        // apart.
        EXPECT_EQ(run.notStarted, c.why);
        EXPECT_FALSE(run.passed);
        EXPECT_EQ(run.outcome.code, FileErr);
        EXPECT_FALSE(run.outcome.text.empty());
        EXPECT_TRUE(run.records.empty());
        EXPECT_TRUE(numbers->Records({}).empty());
        // The greatest u32le value is 4294967295 and the number issued is one more. It was taken
        // from the series before the format was checked, so it has to be counted as returned.
        if (c.why == BoardRun::NotStarted::unfit) {
            EXPECT_EQ(numbers->FindSeries("board")->returned, 1u);
        }
        // The project was never opened: the chip cannot even be read back.
        std::array<std::uint8_t, 4> block{};
        EXPECT_EQ(
            Call([&](auto r, auto t) { ReadBackChipE(0, block.data(), 0x10, 4, r, t); }).result,
            FileErr);
        DropChannels();
    }
}

TEST_F(ProgrammingABoard, WithoutASeriesTheBoardIsProgrammedAndRecordedWithoutANumber) {
    UseBench("[" + Programmer() + "]");
    const auto numbers = Store(std::nullopt);
    BoardPlan plan = Plan();
    // An empty series name asks for no number at all. A name that the store does not know is
    // different: it stops the board with noSeries.
    plan.series.clear();
    const BoardRun run = Program(numbers.get(), plan);

    EXPECT_TRUE(run.passed) << run.outcome.text;
    ASSERT_EQ(run.records.size(), 2u);
    // The second record is the verification, whose note would otherwise name the serial number.
    EXPECT_EQ(run.records[1].note, std::nullopt);
    const std::vector<store::ProductionRecord> stored = numbers->Records({});
    ASSERT_EQ(stored.size(), 2u);
    // No number is stored as nullopt, not as 0, which could be taken for a real serial number.
    EXPECT_EQ(stored[0].serial, std::nullopt);
    EXPECT_EQ(stored[0].series, "");
    // The card's own image, no number in it.
    const sim::Project demo = [] {
        for (const auto& [name, project] : sim::DemoProjects())
            if (name == "Demo328P.PACK")
                return project;
        return sim::Project{};
    }();
    // The four bytes 0x10 to 0x13, where a number would have gone, must equal the image on the
    // card; the end at 0x14 is exclusive.
    EXPECT_EQ(ReadEeprom(0x10, 4), Bytes(demo.eeprom.begin() + 0x10, demo.eeprom.begin() + 0x14));
}

}  // namespace
}  // namespace tavox::line
