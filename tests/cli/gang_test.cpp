// The command line's gang run on virtual programmers, in one process on the virtual clock: the
// devices run one after another on the test's thread, so the clock has a single driver.
#include "gang.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "end_to_end_fixture.h"
#include "progress_view.h"
#include "sim/demo_projects.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class VirtualPacer final : public Pacer {
  public:
    explicit VirtualPacer(test::VirtualClock& clock) : clock_(clock) {}
    void Sleep(std::chrono::milliseconds d) override { clock_.SleepFor(d); }
    std::chrono::steady_clock::time_point Now() override {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(clock_.Now()));
    }

  private:
    test::VirtualClock& clock_;
};

constexpr const char* kFast =
    R"("timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1, "eeprom_page_ms": 1,
                  "userrow_ms": 1, "fuses_ms": 1})";

std::string Programmer(const std::string& extra = "") {
    return "{" + std::string(kFast) + (extra.empty() ? "" : ", " + extra) + "}";
}

Step MakeStep(StepKind kind, const std::string& file = "") {
    Step step;
    step.kind = kind;
    step.file = file;
    return step;
}

GangPlan Plan(std::vector<Step> steps, SerialState* serials = nullptr, bool burn = false) {
    GangPlan plan;
    plan.steps = std::move(steps);
    plan.serials = serials;
    plan.burnOnFail = burn;
    return plan;
}

sim::Project Demo(const std::string& card) {
    for (const auto& [name, project] : sim::DemoProjects()) {
        if (name == card)
            return project;
    }
    throw std::runtime_error("no demo project " + card);
}

class GangRun : public sim::test::EndToEnd {
  protected:
    GangResult Run(int channels, const GangPlan& plan) {
        std::vector<Device> devices;
        for (int ch = 0; ch < channels; ++ch)
            devices.push_back({ch, ""});
        StepContext context{pacer_, progress_, {std::chrono::milliseconds(50), timeout_}};
        return RunGang(devices, plan, context, executor_, nullptr);
    }

    Bytes ReadChip(int ch, SerialArea area, std::int32_t address, int count) {
        std::array<std::uint8_t, 256> block{};
        const auto o = Call([&](auto r, auto t) {
            if (area == SerialArea::eeprom)
                ReadBackChipE(ch, block.data(), address, count, r, t);
            else if (area == SerialArea::flash)
                ReadBackChipF(ch, block.data(), address, r, t);
            else
                ReadBackChipU(ch, block.data(), address, r, t);
        });
        EXPECT_EQ(o.result, resOk) << o.text;
        return Bytes(block.begin(), block.begin() + count);
    }

    fs::path StatePath() {
        const fs::path path = fs::path(testing::TempDir()) /
                              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove(path);
        return path;
    }

    VirtualPacer pacer_{*clock_};
    SilentProgress progress_;
    InlineExecutor executor_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(60)};
};

TEST_F(GangRun, EachChipHoldsItsOwnNumberAndAFailedDeviceHandsItsNumberBack) {
    for (const bool burn : {false, true}) {
        SCOPED_TRACE(burn ? "burn on fail" : "failed devices give their number back");
        UseBench("[" + Programmer() + "," + Programmer(R"("faults": {"wrong_signature": true})") +
                 "," + Programmer() + "," + Programmer() + "]");
        SerialState state(StatePath(), {500, 1});
        Step program = MakeStep(StepKind::program, "Demo328P.PACK");
        program.serial = SerialInjection{SerialArea::eeprom, 0x10, SerialFormat::u32le, 8};
        const Step release = MakeStep(StepKind::release);
        const GangResult result = Run(4, Plan({program, release}, &state, burn));

        EXPECT_EQ(result.passed, 3);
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
            Bytes want = image;
            want.resize(256, 0xFF);
            const Bytes encoded = EncodeSerial(number, SerialFormat::u32le, 8);
            std::copy(encoded.begin(), encoded.end(), want.begin() + 0x10);
            EXPECT_EQ(ReadChip(ch, SerialArea::eeprom, 0, 256), want) << "channel " << ch;
        }
        EXPECT_EQ(state.Next(), burn ? 504u : 501u);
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
    const Case cases[] = {
        {"Demo328P.PACK",
         SerialArea::flash,
         0x1F00,
         SerialFormat::ascii,
         {'0', '0', '0', '0', '0', '0', '4', '2'}},
        {"Demo328P.PACK", SerialArea::eeprom, 0xFC, SerialFormat::u32be, {0, 0, 0, 0x2A}},
        {"DemoX128.PACK",
         SerialArea::userrow,
         0x20,
         SerialFormat::hex,
         {'0', '0', '0', '0', '0', '0', '2', 'A'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(AreaName(c.area)));
        UseBench("[" + Programmer() + "," + Programmer() + "]");
        SerialState state(StatePath(), {42, 100});
        Step program = MakeStep(StepKind::program, c.project);
        program.serial = SerialInjection{c.area, c.address, c.format, 8};
        const GangResult result = Run(2, Plan({program}, &state));
        ASSERT_EQ(result.passed, 2) << result.records[0].outcome.text;
        const int size = static_cast<int>(c.first.size());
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
    SerialState state(StatePath(), {9999, 1});
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    program.serial = SerialInjection{SerialArea::eeprom, 0, SerialFormat::ascii, 4};
    EXPECT_THROW(Run(2, Plan({program}, &state)), UsageError);
    // 9999 and 10000 are both back, and no device was touched: no project was even opened.
    EXPECT_EQ(state.Next(), 9999u);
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
        EXPECT_EQ(r.phases.size() > 1, c.phases);
        if (!r.phases.empty()) {
            EXPECT_EQ(r.phases.back(), c.text);
        }
        DropChannels();
    }
}

TEST_F(GangRun, AVerifyAfterASerialisedProgramPutsEachDevicesNumberBackInPlace) {
    UseBench("[" + Programmer() + "," + Programmer() + "]");
    SerialState state(StatePath(), {5000, 1});
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    program.serial = SerialInjection{SerialArea::eeprom, 0x20, SerialFormat::u32le, 8};
    const Step verify = MakeStep(StepKind::verify, "Demo328P.PACK");
    const GangResult result = Run(
        2, Plan({program, verify, MakeStep(StepKind::program, "Demo328P.PACK"), verify}, &state));
    ASSERT_EQ(result.records.size(), 8u);
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const DeviceRecord& verified = result.records[2 + ch];
        EXPECT_TRUE(verified.passed) << verified.outcome.text;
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
    const GangResult erased = Run(1, Plan({program, MakeStep(StepKind::erase), verify}, &state));
    ASSERT_EQ(erased.records.size(), 3u);
    EXPECT_FALSE(erased.records[2].serial.has_value());
    EXPECT_EQ(erased.records[2].outcome.code, VerifyErr) << "an erased chip differs";
}

TEST_F(GangRun, ASerialStateThatCannotBeSavedFailsTheDevicesOfThatStepAndNoChipIsTouched) {
    UseBench("[" + Programmer() + "," + Programmer() + "]");
    const fs::path folder = StatePath();
    fs::create_directories(folder);
    SerialState state(folder / "serials.json", {1, 1});
    fs::remove_all(folder);  // the disk is gone from under the state file
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    program.serial = SerialInjection{SerialArea::eeprom, 0x20, SerialFormat::u32le, 8};
    const GangResult result = Run(2, Plan({program, MakeStep(StepKind::release)}, &state));
    EXPECT_EQ(result.failed, 2);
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
    readback.readback.address = 0x7FFFFF80;
    readback.readback.size = 0x70;
    readback.readback.out = (fs::path(testing::TempDir()) / "never.hex").string();
    Step program = MakeStep(StepKind::program, "Demo328P.PACK");
    program.serial = SerialInjection{SerialArea::userrow, 0, SerialFormat::u32le, 8};
    SerialState state(StatePath(), {1, 1});
    const GangResult result =
        Run(1, Plan({MakeStep(StepKind::program, "Demo328P.PACK"), readback, program}, &state));
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[1].outcome.code, ParmErr);
    EXPECT_EQ(result.records[1].outcome.text,
              "readback of 112 bytes of flash at 0x7FFFFF80: the ATmega328P's Flash ends at "
              "0x7FFF (32768 bytes)");
    EXPECT_FALSE(fs::exists(readback.readback.out));

    const GangResult serial = Run(1, Plan({program}, &state));
    EXPECT_EQ(serial.records.at(0).outcome.code, ParmErr);
    EXPECT_EQ(serial.records.at(0).outcome.text,
              "the serial number at userrow 0x0 (4 bytes) cannot be written: the ATmega328P has "
              "no user row");
    EXPECT_EQ(state.Next(), 1u) << "the number goes back";
}

TEST_F(GangRun, ACycleThatNeverEndsRunsIntoTheTimeOut) {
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
    EXPECT_LT(clock_->Elapsed() - before, std::chrono::seconds(6));
}

}  // namespace
}  // namespace tavox::cli
