// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line's gang run on virtual programmers, in one process on the virtual clock: the
// devices run one after another on the test's thread, so the clock has a single driver.
#include "gang.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "end_to_end_fixture.h"
#include "progress_view.h"
#include "record_store.h"
#include "sim/demo_projects.h"
#include "store_error.h"
#include "usage_error.h"
#include "virtual_pacer.h"

namespace tavox::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs plans of steps through RunGang on simulated programmers and checks what comes out: the
// records, the bytes read back from the chips and the state of the serial number series. A test
// describes its programmers as JSON for UseBench, builds the steps with MakeStep and Plan, and
// calls Run, which gives the records step by step and, within a step, device by device. The
// virtual clock is shared by the bench, the pacer and the time limits, so waits of seconds or
// minutes are counted on it. Tests that go through several benches call DropChannels before they
// set up the next one.
constexpr const char* kFast =
    R"("timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1, "eeprom_page_ms": 1,
                  "userrow_ms": 1, "fuses_ms": 1})";

// Gives one JSON object of the bench array; the caller adds the brackets and the commas between
// programmers. The extra text is pasted in as bare members, such as "faults": {...}, without
// braces of its own. It must not hold a "timing" member, because kFast already supplies that key.
std::string Programmer(const std::string& extra = "") {
    return "{" + std::string(kFast) + (extra.empty() ? "" : ", " + extra) + "}";
}

Step MakeStep(StepKind kind, const std::string& file = "") {
    Step step;
    step.kind = kind;
    step.file = file;
    return step;
}

// The plan keeps the plain pointer to the store, so the store must outlive the run. The series
// name "board" has to match the one that Store() opens and NextNumber() asks for. Without a store
// the plan suits only steps that carry no serial number.
GangPlan Plan(std::vector<Step> steps, store::RecordStore* serials = nullptr, bool burn = false) {
    GangPlan plan;
    plan.steps = std::move(steps);
    plan.serials = {serials, "board", "station-1"};
    plan.burnOnFail = burn;
    return plan;
}

// Looks the project up by its card file name and returns a copy, so the caller may keep it after
// the list is gone. An unknown name throws, which fails the test at once instead of comparing a
// chip with an empty image.
sim::Project Demo(const std::string& card) {
    for (const auto& [name, project] : sim::DemoProjects()) {
        if (name == card)
            return project;
    }
    throw std::runtime_error("no demo project " + card);
}

// Holds what each run shares: the pacer on the fixture's clock, the silent progress view, the
// executor and the time-out. A test calls UseBench before Run, as the channels 0, 1, 2... that Run
// hands out refer to the programmers of that bench.
class GangRun : public sim::test::EndToEnd {
  protected:
    // Makes one device for each channel from 0 up and polls every 50 ms. The time-out is read from
    // timeout_ at each call, so a test can change it between two runs.
    GangResult Run(int channels, const GangPlan& plan) {
        std::vector<Device> devices;
        for (int ch = 0; ch < channels; ++ch)
            devices.push_back({ch, ""});
        StepContext context{pacer_, progress_, {std::chrono::milliseconds(50), timeout_}};
        return RunGang(devices, plan, context, executor_, nullptr);
    }

    // Reads through the library's own read-back calls, apart from the gang code under test. Only
    // the EEPROM call takes the count; the Flash and user row calls fill the block on their own,
    // and the result is cut to count afterwards. The count must not exceed 256, the size of the
    // block. A failed read is reported but does not stop the test, so the comparison that follows
    // may fail as well.
    Bytes ReadChip(int ch, SerialArea area, std::int32_t address, int count) {
        std::array<std::uint8_t, 256> block{};
        const auto o = Call([&](auto r, auto t) {
            if (area == SerialArea::EEprom)
                ReadBackChipE(ch, block.data(), address, count, r, t);
            else if (area == SerialArea::Flash)
                ReadBackChipF(ch, block.data(), address, r, t);
            else
                ReadBackChipU(ch, block.data(), address, r, t);
        });
        EXPECT_EQ(o.result, resOk) << o.text;
        return Bytes(block.begin(), block.begin() + count);
    }

    // A new store with the series "board" on a file of this test's own.
    std::unique_ptr<store::RecordStore> Store(std::uint64_t start, std::uint64_t step = 1) {
        // A test that loops over cases opens several stores under the same test name; the counter
        // gives each one its own file.
        static int counter = 0;
        const fs::path path =
            fs::path(testing::TempDir()) /
            (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             std::to_string(counter++) + ".db");
        // A database left by an earlier run would bring its old series along, and the numbers
        // would not begin at the start asked for here.
        fs::remove(path);
        auto opened = store::OpenStore("sqlite:" + path.string());
        // The last field is the end of the series; nullopt leaves it open, so these tests cannot
        // run out of numbers.
        opened->OpenSeries({"board", start, step, std::nullopt});
        return opened;
    }

    // The number the next device would get.
    static std::uint64_t NextNumber(store::RecordStore& numbers) {
        // Takes a number as a device would and settles it as returned, so that looking does not
        // use it up and the next call gives the same one. It still writes to the store, so a test
        // that checks the counters of the series reads them before it calls this.
        const std::vector<std::uint64_t> next = numbers.Issue("board", {{"", 0, "", ""}});
        numbers.Settle("board", {{next.at(0), store::NumberFate::returned}});
        return next.at(0);
    }

    // The base class is built before these members, so clock_ has to be set by its constructor or
    // initialiser, not in SetUp, for this reference to be valid.
    VirtualPacer pacer_{*clock_};
    SilentProgress progress_;
    InlineExecutor executor_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(60)};
};

// Four devices ask for numbers from 500 up, so the second one, whose signature is wrong, draws 501
// and the others keep 500, 502 and 503. The turn is played once with burnOnFail off and once with
// it on, and only the fate of 501 differs.
TEST_F(GangRun, EachChipHoldsItsOwnNumberAndAFailedDeviceHandsItsNumberBack) {
    for (const bool burn : {false, true}) {
        SCOPED_TRACE(burn ? "burn on fail" : "failed devices give their number back");
        UseBench("[" + Programmer() + "," + Programmer(R"("faults": {"wrong_signature": true})") +
                 "," + Programmer() + "," + Programmer() + "]");
        const auto numbers = Store(500);
        Step program = MakeStep(StepKind::program, "Demo328P.PACK");
        program.serial = SerialInjection{SerialArea::EEprom, 0x10, SerialFormat::u32le, 8};
        const Step release = MakeStep(StepKind::release);
        const GangResult result = Run(4, Plan({program, release}, numbers.get(), burn));

        EXPECT_EQ(result.passed, 3);
        // Four program records come first, then three for the release: indexes 0 to 3 and 4 to 6.
        // It is an ASSERT because the lines below index into the list.
        EXPECT_EQ(result.failed, 1);
        // The failed device is left out of the release that follows.
        ASSERT_EQ(result.records.size(), 7u);
        const DeviceRecord& failed = result.records[1];
        EXPECT_FALSE(failed.passed);
        EXPECT_EQ(failed.serial, 501u);
        EXPECT_EQ(failed.outcome.code, SignatureErr);
        EXPECT_EQ(failed.outcome.text, "wrong device ID");
        for (const int i : {4, 5, 6})
            EXPECT_EQ(result.records[static_cast<std::size_t>(i)].action, "release");

        const Bytes image = Demo("Demo328P.PACK").eeprom;
        const std::map<int, std::uint64_t> expected = {{0, 500}, {2, 502}, {3, 503}};
        for (const auto& [ch, number] : expected) {
            EXPECT_EQ(result.records[static_cast<std::size_t>(ch)].serial, number);
            EXPECT_EQ(result.records[static_cast<std::size_t>(ch)].outcome.text,
                      "operation successful");
            // The expected block is the project's EEPROM image filled up to 256 bytes with 0xFF,
            // with the number laid over it at 0x10. For 500, which is 0x1F4, the bytes F4 01 00 00
            // go to 0x10 to 0x13. Comparing the whole block also shows that nothing around the
            // number has changed.
            Bytes want = image;
            want.resize(256, 0xFF);
            const Bytes encoded = EncodeSerial(number, SerialFormat::u32le, 8);
            std::copy(encoded.begin(), encoded.end(), want.begin() + 0x10);
            EXPECT_EQ(ReadChip(ch, SerialArea::EEprom, 0, 256), want) << "channel " << ch;
        }
        // The wrong signature refused the start before any write: the number never reached
        // the chip.
        EXPECT_EQ(NextNumber(*numbers), burn ? 504u : 501u);
        DropChannels();
    }
}

TEST_F(GangRun, NumbersGoIntoEveryAreaInEveryFormat) {
    struct Case {
        const char* project;
        SerialArea area;
        std::int32_t address;
        SerialFormat format;
        Bytes first;  // the bytes of the first device's number, 0x2A (42)
    };
    // The width of 8 counts characters in the text formats: 42 becomes "00000042" in ascii and
    // "0000002A" in hex. The u32be number is four bytes whatever the width, so at 0xFC it fills
    // the last bytes of its 256-byte block exactly, up to 0xFF.
    const Case cases[] = {
        {"Demo328P.PACK",
         SerialArea::Flash,
         0x1F00,
         SerialFormat::ascii,
         {'0', '0', '0', '0', '0', '0', '4', '2'}},
        {"Demo328P.PACK", SerialArea::EEprom, 0xFC, SerialFormat::u32be, {0, 0, 0, 0x2A}},
        {"DemoX128.PACK",
         SerialArea::UserRow,
         0x20,
         SerialFormat::hex,
         {'0', '0', '0', '0', '0', '0', '2', 'A'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(AreaName(c.area)));
        UseBench("[" + Programmer() + "," + Programmer() + "]");
        // A step of 100 gives the second device 142, which differs from 42 in every format used
        // here, so a number written to the wrong chip would show.
        const auto numbers = Store(42, 100);
        Step program = MakeStep(StepKind::program, c.project);
        program.serial = SerialInjection{c.area, c.address, c.format, 8};
        const GangResult result = Run(2, Plan({program}, numbers.get()));
        ASSERT_EQ(result.passed, 2) << result.records[0].outcome.text;
        const int size = static_cast<int>(c.first.size());
        // Rounds down to the start of the 256-byte block, since ReadChip reads one block. The
        // address 0xFC gives page 0 and offset 0xFC; 0x1F00 is a page start already and gives
        // offset 0.
        const std::int32_t page = c.address & ~0xFF;
        const Bytes first = ReadChip(0, c.area, page, 256);
        EXPECT_EQ(
            Bytes(first.begin() + (c.address - page), first.begin() + (c.address - page) + size),
            c.first);
        const Bytes second = ReadChip(1, c.area, page, 256);
        EXPECT_EQ(
            Bytes(second.begin() + (c.address - page), second.begin() + (c.address - page) + size),
            EncodeSerial(142, c.format, 8));
        DropChannels();
    }
}

TEST_F(GangRun, ANumberItsFormatCannotHoldStopsTheRunBeforeAnyDeviceStarts) {
    UseBench("[" + Programmer() + "," + Programmer() + "]");
    const auto numbers = Store(9999);
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    // Four ascii digits hold 9999 but not the 10000 meant for the second device. One number that
    // does not fit stops the whole step, including the first device, whose own number would fit.
    program.serial = SerialInjection{SerialArea::EEprom, 0, SerialFormat::ascii, 4};
    EXPECT_THROW(Run(2, Plan({program}, numbers.get())), UsageError);
    // 9999 and 10000 are both back, and no device was touched: no project was even opened.
    EXPECT_EQ(NextNumber(*numbers), 9999u);
    // A channel on which no project has been opened answers "file closed", which is how the test
    // sees that the run ended before it reached the programmers.
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(Call([&](auto r, auto t) { GetFileState(ch, r, t); }),
                  (sim::test::Outcome{invFName, "file closed"}));
    }
}

TEST_F(GangRun, ProgrammingFaultsEndInTheirRecordedCodeAndText) {
    struct Case {
        const char* fault;
        std::int32_t code;
        const char* text;
        bool phases;  // the cycle ran before it failed
    };
    // Only the verify error arises after the cycle has begun; the other four are refused before a
    // phase is reached. The last case has no project on the card, so it fails when the file is
    // opened.
    const Case cases[] = {
        {R"("faults": {"verify_error": true})", VerifyErr, "Verify error", true},
        {R"("faults": {"limit_exceeded": true})", limitExc, "Device limit exceeded", false},
        {R"("faults": {"protected": true})", ProtectedErr, "device protected", false},
        {R"("faults": {"no_supply": true})", PwrDownErr, "device power down", false},
        {R"("card": {"demo_projects": false})", FileNotFound, "file not found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        UseBench("[" + Programmer(c.fault) + "]");
        const GangResult result = Run(1, Plan({MakeStep(StepKind::program, "Demo328P.PACK")}));
        ASSERT_EQ(result.records.size(), 1u);
        const DeviceRecord& r = result.records[0];
        EXPECT_FALSE(r.passed);
        EXPECT_EQ(r.outcome.code, c.code);
        EXPECT_EQ(r.outcome.text, c.text);
        // The phases end with the text of the outcome, so a refused start may leave one entry.
        // More than one means that at least one real phase was seen.
        EXPECT_EQ(r.phases.size() > 1, c.phases);
        // A device that failed before the start may have no phases at all, and back() on an empty
        // vector is undefined.
        if (!r.phases.empty()) {
            EXPECT_EQ(r.phases.back(), c.text);
        }
        DropChannels();
    }
}

TEST_F(GangRun, AVerifyAfterASerialisedProgramPutsEachDevicesNumberBackInPlace) {
    UseBench("[" + Programmer() + "," + Programmer() + "]");
    const auto numbers = Store(5000);
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    program.serial = SerialInjection{SerialArea::EEprom, 0x20, SerialFormat::u32le, 8};
    const Step verify = MakeStep(StepKind::verify, "Demo328P.PACK");
    // Four steps on two devices give eight records in the order of the steps: 0 and 1 for the
    // program with a number, 2 and 3 for its verify, 4 and 5 for the program without one, 6 and 7
    // for the last verify.
    const GangResult result =
        Run(2, Plan({program, verify, MakeStep(StepKind::program, "Demo328P.PACK"), verify},
                    numbers.get()));
    ASSERT_EQ(result.records.size(), 8u);
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const DeviceRecord& verified = result.records[2 + ch];
        EXPECT_TRUE(verified.passed) << verified.outcome.text;
        // The devices draw their numbers in channel order, so channel 0 has 5000 and channel 1 has
        // 5001. The verify step carries no serial setting itself; the number comes from the
        // program step before it.
        EXPECT_EQ(verified.serial, 5000 + ch);
        EXPECT_EQ(verified.data["note"],
                  "verified with serial number " + std::to_string(5000 + ch));
        // After a program without a number the card file stands alone.
        const DeviceRecord& plain = result.records[6 + ch];
        EXPECT_TRUE(plain.passed) << plain.outcome.text;
        EXPECT_FALSE(plain.serial.has_value());
        EXPECT_FALSE(plain.data.contains("note"));
    }
    // And after an erase.
    const GangResult erased =
        Run(1, Plan({program, MakeStep(StepKind::erase), verify}, numbers.get()));
    ASSERT_EQ(erased.records.size(), 3u);
    EXPECT_FALSE(erased.records[2].serial.has_value());
    EXPECT_EQ(erased.records[2].outcome.code, VerifyErr) << "an erased chip differs";
}

// A store whose numbers cannot be recorded as issued, as on a full disk or a lost server.
class StoreThatCannotIssue final : public store::RecordStore {
  public:
    const std::string& Location() const override { return location_; }
    store::Series OpenSeries(const store::SeriesDefinition&) override { return {}; }
    std::optional<store::Series> FindSeries(std::string_view) override { return {}; }
    std::vector<store::Series> ListSeries() override { return {}; }
    // This is the one call that fails. The others do nothing or return empty values, so a failure
    // seen in the test comes from issuing and from nothing else.
    std::vector<std::uint64_t> Issue(std::string_view,
                                     const std::vector<store::Recipient>&) override {
        throw store::StoreError("cannot write in " + location_);
    }
    void Settle(std::string_view, const std::vector<store::Settlement>&) override {}
    void Import(const store::SeriesDefinition&, std::uint64_t,
                const std::vector<std::uint64_t>&) override {}
    void Add(const store::ProductionRecord&) override {}
    void AddDoneToGone(const store::ProductionRecord&, std::int64_t) override {}
    std::vector<store::ProductionRecord> Records(const store::ReportFilter&) override { return {}; }
    store::Report MakeReport(const store::ReportFilter&) override { return {}; }

  private:
    // Only text for the error message; no file is opened under this path.
    std::string location_ = "sqlite:/full/line.db";
};

// Unlike a number that does not fit its format, a store that cannot write does not throw out of
// Run: each device gets a failed record with the store's message in it.
TEST_F(GangRun, ASerialStateThatCannotBeSavedFailsTheDevicesOfThatStepAndNoChipIsTouched) {
    UseBench("[" + Programmer() + "," + Programmer() + "]");
    StoreThatCannotIssue numbers;
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    program.serial = SerialInjection{SerialArea::EEprom, 0x20, SerialFormat::u32le, 8};
    const GangResult result = Run(2, Plan({program, MakeStep(StepKind::release)}, &numbers));
    EXPECT_EQ(result.failed, 2);
    // Two records, not four, because failed devices are left out of the release step.
    ASSERT_EQ(result.records.size(), 2u);
    for (const DeviceRecord& r : result.records) {
        EXPECT_FALSE(r.passed);
        EXPECT_EQ(r.outcome.code, FileErr);
        EXPECT_NE(r.outcome.text.find("no serial number issued: cannot write in"),
                  std::string::npos)
            << r.outcome.text;
        EXPECT_FALSE(r.serial.has_value());
    }
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(Call([&](auto r, auto t) { GetFileState(ch, r, t); }),
                  (sim::test::Outcome{invFName, "file closed"}));
    }
}

TEST_F(GangRun, EachDeviceChecksItsAddressesAgainstTheOpenProjectsPart) {
    UseBench("[" + Programmer() + "]");
    Step readback = MakeStep(StepKind::readback);
    // The range ends at 0x7FFFFFEF, just inside a signed 32-bit address, but the 256-byte block
    // that holds it ends at the very limit: 0x7FFFFF00 plus 0x100 no longer fits. The range must
    // therefore be refused before such a sum can wrap and look valid.
    readback.readback.address = 0x7FFFFF80;
    readback.readback.size = 0x70;
    readback.readback.out = (fs::path(testing::TempDir()) / "never.hex").string();
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    program.serial = SerialInjection{SerialArea::UserRow, 0, SerialFormat::u32le, 8};
    const auto numbers = Store(1);
    const GangResult result = Run(
        1, Plan({MakeStep(StepKind::program, "Demo328P.PACK"), readback, program}, numbers.get()));
    // The first step opens the project, and with it the part whose limits count. The refused
    // readback ends the device's run, so the third step leaves no record and draws no number for
    // good.
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[1].outcome.code, ParmErr);
    EXPECT_EQ(result.records[1].outcome.text,
              "readback of 112 bytes of flash at 0x7FFFFF80: the ATmega328P's Flash ends at "
              "0x7FFF (32768 bytes)");
    EXPECT_FALSE(fs::exists(readback.readback.out));

    // The serial step needs a run of its own, since the failed readback kept the first run from
    // reaching it.
    const GangResult serial = Run(1, Plan({program}, numbers.get()));
    EXPECT_EQ(serial.records.at(0).outcome.code, ParmErr);
    EXPECT_EQ(serial.records.at(0).outcome.text,
              "the serial number at userrow 0x0 (4 bytes) cannot be written: the ATmega328P has "
              "no user row");
    EXPECT_EQ(NextNumber(*numbers), 1u) << "the number goes back";
}

TEST_F(GangRun, ACycleThatNeverEndsRunsIntoTheTimeOut) {
    // A single Flash page takes 600 s here, far beyond the time-out of 5 s, so the end of the
    // cycle cannot arrive first.
    UseBench(R"([{"timing": {"erase_ms": 1, "flash_page_ms": 600000}}])");
    timeout_ = std::chrono::seconds(5);
    const auto before = clock_->Elapsed();
    const GangResult result = Run(1, Plan({MakeStep(StepKind::program, "Demo328P.PACK")}));
    const DeviceRecord& r = result.records.at(0);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.outcome.code, progTimeOutErr);
    EXPECT_EQ(r.outcome.text, "no end of the cycle within 5 s");
    // The Flash phase shows as it begins; its first page never ends.
    EXPECT_EQ(r.phases, (std::vector<std::string>{"erase Chip", "prog Flash"}));
    EXPECT_GE(clock_->Elapsed() - before, std::chrono::seconds(5));
    // The upper bound leaves one second for opening, starting and the last poll, and shows that
    // the time-out is not stretched as new phases come in.
    EXPECT_LT(clock_->Elapsed() - before, std::chrono::seconds(6));
}

TEST_F(GangRun, AProgrammerPulledInTheCycleEndsAtOnceAndTheOthersGoOn) {
    // The first programmer is pulled 3 s after it was first opened (the search is 1 s of it), in
    // the middle of its 4 s erase; the gang's time-out is a minute.
    UseBench(R"([{"timing": {"erase_ms": 4000}, "faults": {"unplug_after_ms": 3000}},
                 {"timing": {"erase_ms": 4000}}])");
    const auto before = clock_->Elapsed();
    const GangResult result = Run(2, Plan({MakeStep(StepKind::program, "Demo328P.PACK")}));
    ASSERT_EQ(result.records.size(), 2u);
    const DeviceRecord& pulled = result.records[0];
    EXPECT_FALSE(pulled.passed);
    // The code is the same as for a cycle that runs into the time-out; the text tells the two
    // apart.
    EXPECT_EQ(pulled.outcome.code, progTimeOutErr);
    EXPECT_EQ(pulled.outcome.text, "communication error");
    EXPECT_TRUE(result.records[1].passed) << result.records[1].outcome.text;
    // The devices run in turn on one clock, so the limit covers both together: about 3 s until the
    // first is pulled, then the whole cycle of the second with its 4 s erase. Waiting out the
    // minute for the first would break it.
    EXPECT_LT(clock_->Elapsed() - before, timeout_) << "nobody waited for the gang's time-out";
}

}  // namespace
}  // namespace tavox::cli

namespace tavox::cli {
namespace {

// The ways a number can end: used when the chip ended the cycle after the block may have
// reached the programmer, returned only when it provably never reached a chip, and issued for
// good when nobody knows.
TEST_F(GangRun, EachOutcomeSettlesTheNumberAsFarAsItIsKnown) {
    // Matches the three counters of the series that the end of the loop checks.
    enum class Fate { used, returned, issued };
    struct Case {
        const char* what;
        std::string programmer;
        Fate fate;
    };
    // The fault decides how far the number got. The unplugged programmer writes its own JSON
    // instead of calling Programmer, because with the 2 ms erase of kFast the cycle would be over
    // long before the pull at 3000 ms.
    const Case cases[] = {
        {"passed", Programmer(), Fate::used},
        {"verify error after the cycle ran", Programmer(R"("faults": {"verify_error": true})"),
         Fate::used},
        {"the chip lost its supply in the cycle", Programmer(R"("faults": {"cycle_error": 1})"),
         Fate::used},
        {"device limit reached", Programmer(R"("faults": {"limit_exceeded": true})"), Fate::used},
        {"start answer too late: the programmer may run the cycle",
         Programmer(R"("faults": {"start": "late"})"), Fate::issued},
        {"start never answered", Programmer(R"("faults": {"start": "never"})"), Fate::issued},
        {"start answered with a communication error",
         Programmer(R"("faults": {"start_answer": 8})"), Fate::issued},
        {"the programmer lost the target in the cycle",
         Programmer(R"("faults": {"cycle_error": 8})"), Fate::issued},
        {"programmer unplugged in the cycle",
         R"({"timing": {"erase_ms": 5000}, "faults": {"unplug_after_ms": 3000}})", Fate::issued},
        {"block answered with a communication error",
         Programmer(R"("faults": {"checksum_errors": true})"), Fate::issued},
        {"block refused before its data: no file access",
         Programmer(R"("faults": {"block": "never"})"), Fate::returned},
        {"project missing on the card", Programmer(R"("card": {"demo_projects": false})"),
         Fate::returned},
        {"start refused: power down", Programmer(R"("faults": {"no_supply": true})"),
         Fate::returned},
        {"start refused: protected", Programmer(R"("faults": {"protected": true})"),
         Fate::returned},
        {"start refused: wrong signature", Programmer(R"("faults": {"wrong_signature": true})"),
         Fate::returned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseBench("[" + c.programmer + "]");
        const auto numbers = Store(100);
        Step program = MakeStep(StepKind::program, "Demo328P.PACK");
        program.serial = SerialInjection{SerialArea::EEprom, 0x10, SerialFormat::u32le, 8};
        const GangResult result = Run(1, Plan({program}, numbers.get()));
        ASSERT_EQ(result.records.size(), 1u);
        const DeviceRecord& r = result.records[0];
        EXPECT_EQ(r.serial, 100u);
        // Wrapped in a string so that the text is compared; two const char pointers would compare
        // by address.
        EXPECT_EQ(r.passed, std::string(c.what) == "passed") << r.outcome.text;
        const store::Series s = *numbers->FindSeries("board");
        // One number was drawn, so exactly one of the three counters must be 1 and the other two
        // 0.
        EXPECT_EQ(s.used, c.fate == Fate::used ? 1u : 0u) << r.outcome.text;
        EXPECT_EQ(s.returned, c.fate == Fate::returned ? 1u : 0u) << r.outcome.text;
        EXPECT_EQ(s.issued, c.fate == Fate::issued ? 1u : 0u) << r.outcome.text;
        // Comes after the counters have been read, as it draws and returns a number itself. A
        // returned 100 is given out again; a used or still issued one is skipped, and 101 follows.
        EXPECT_EQ(NextNumber(*numbers), c.fate == Fate::returned ? 100u : 101u);
        // Whatever the programmer does next on its own must not meet the next test's bench.
        clock_->SleepFor(std::chrono::seconds(10));
        DropChannels();
    }
}

TEST_F(GangRun, AChipThatFinishesAfterTheTimeOutKeepsItsNumber) {
    // A 2.2 s cycle against a 1 s time-out: the host gives up during the erase, the programmer
    // goes on and writes the number.
    UseBench(R"([{"timing": {"erase_ms": 2200, "flash_page_ms": 1, "verify_page_ms": 1,
                             "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1}}])");
    timeout_ = std::chrono::seconds(1);
    const auto numbers = Store(7000);
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    program.serial = SerialInjection{SerialArea::EEprom, 0x10, SerialFormat::u32le, 8};
    const GangResult first = Run(1, Plan({program}, numbers.get()));
    EXPECT_EQ(first.records.at(0).outcome.code, progTimeOutErr);
    EXPECT_EQ(first.records.at(0).serial, 7000u);

    // The programmer needs a little over 2.2 s for the whole cycle and the host left after 1 s, so
    // 5 s more are enough for it to finish alone.
    clock_->SleepFor(std::chrono::seconds(5));
    // The chip holds 7000, which is 0x1B58, as 58 1B 00 00, although the record says the device
    // failed. This is why the number must not be given out again.
    EXPECT_EQ(ReadChip(0, SerialArea::EEprom, 0x10, 4), EncodeSerial(7000, SerialFormat::u32le, 8));

    // With the time-out of 1 s the second cycle would be given up in its erase as well.
    timeout_ = std::chrono::seconds(60);
    const GangResult second = Run(1, Plan({program}, numbers.get()));
    EXPECT_TRUE(second.records.at(0).passed) << second.records.at(0).outcome.text;
    // Had the first run returned 7000, this device would get it too and two programmed chips would
    // share one number.
    EXPECT_EQ(second.records.at(0).serial, 7001u);
    EXPECT_EQ(ReadChip(0, SerialArea::EEprom, 0x10, 4), EncodeSerial(7001, SerialFormat::u32le, 8));
    // The first number's outcome was unknown when the run ended: it stays issued.
    const store::Series s = *numbers->FindSeries("board");
    EXPECT_EQ(s.issued, 1u);
    EXPECT_EQ(s.used, 1u);
    EXPECT_EQ(s.returned, 0u);
}

// Only a read-back that saved its image names it, with its size; a failed one names neither.
TEST_F(GangRun, AFailedReadbackNamesNoImageAndNoByteCount) {
    struct Case {
        const char* what;
        std::string programmer;
        std::string out;
        bool passed;
    };
    const fs::path dir = fs::path(testing::TempDir());
    // The two failures lie on either side of the read: in the second case the data does not come
    // back, in the third it is read but cannot be saved, because the folder does not exist.
    const Case cases[] = {
        {"saved", Programmer(), (dir / "saved.hex").string(), true},
        {"read refused", Programmer(R"("faults": {"checksum_errors": true})"),
         (dir / "unread.hex").string(), false},
        {"no folder for the image", Programmer(), (dir / "no/such/folder/x.hex").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseBench("[" + c.programmer + "]");
        Step readback = MakeStep(StepKind::readback, "Demo328P.PACK");
        readback.readback.area = SerialArea::EEprom;
        readback.readback.size = 64;
        readback.readback.out = c.out;
        const GangResult result = Run(1, Plan({readback}));
        ASSERT_EQ(result.records.size(), 1u);
        const DeviceRecord& r = result.records[0];
        EXPECT_EQ(r.passed, c.passed) << r.outcome.text;
        EXPECT_EQ(r.data.contains("image"), c.passed) << r.data.dump();
        EXPECT_EQ(r.data.contains("bytes"), c.passed) << r.data.dump();
        if (c.passed) {
            EXPECT_EQ(r.data["image"], c.out);
            EXPECT_EQ(r.data["bytes"], 64);
        }
        DropChannels();
    }
}

TEST_F(GangRun, TheEndOfTheSeriesStopsTheRunBeforeAnyDeviceIsTouched) {
    UseBench("[" + Programmer() + "," + Programmer() + "]");
    const fs::path path = fs::path(testing::TempDir()) / "end_of_series.db";
    fs::remove(path);
    const auto numbers = store::OpenStore("sqlite:" + path.string());
    // Start 1, step 1 and end 1 make a series of a single number. Store() is not used here because
    // its series has no end.
    numbers->OpenSeries({"board", 1, 1, 1});
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    program.serial = SerialInjection{SerialArea::EEprom, 0, SerialFormat::u32le, 8};
    // Two devices need two numbers and only one is left, so the step is refused as a whole; the
    // first device does not start with number 1 while the second goes without.
    EXPECT_THROW(Run(2, Plan({program}, numbers.get())), store::StoreRefusal);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(Call([&](auto r, auto t) { GetFileState(ch, r, t); }),
                  (sim::test::Outcome{invFName, "file closed"}));
    }
}

}  // namespace
}  // namespace tavox::cli
