// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Bench files and TAVOX_SIM: what a bench says reaches the programmers; every mistake is
// reported with where it is, and an invalid setting gives no bus and no crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "sim/bench_file.h"
#include "sim/memory_card.h"
#include "sim/sim_bus.h"
#include "virtual_clock.h"

namespace tavox::sim {
namespace {

// Checks the way from a bench description or a TAVOX_SIM value to virtual programmers, and the
// memory card they use. ReadBench and ParseBench report failure through an empty result plus an
// error text that names the place, while CreateBus returns null and writes its message to stderr.
// The example bench is compared field by field, and broken inputs are compared by a part of their
// message. The card tests cover which names are accepted and how a card backed by a folder keeps
// the files on disk in step.
TEST(BenchFile, TheExampleBenchReads) {
    std::string error;
    const std::optional<Bench> bench = ReadBench(TAVOX_SIM_EXAMPLE_BENCH, error);
    ASSERT_TRUE(bench) << error;
    EXPECT_EQ(bench->latency, Millis{1});
    ASSERT_EQ(bench->programmers.size(), 4u);
    const ProgrammerConfig& first = bench->programmers[0];
    EXPECT_EQ(first.serial, 0x00C0FFEEu);
    EXPECT_EQ(first.firmwareMinor, 12);
    EXPECT_EQ(first.target.signature, (std::array<std::uint8_t, 3>{0x1E, 0x95, 0x0F}));
    EXPECT_EQ(first.target.flashSize, 32768u);
    // Counted in steps of 10 mV, so 500 is 5.00 V.
    EXPECT_EQ(first.target.supply10mV, 500);
    EXPECT_EQ(first.target.fuses[0], 0x62);
    const ProgrammerConfig& second = bench->programmers[1];
    EXPECT_EQ(second.product, "Tavox P/R");
    EXPECT_EQ(second.card.folder->filename(), "programmer2");
    // Accepts an absolute path, or one that lies two levels below the folder of the bench file. A
    // relative folder is thus taken from where the bench is, not from the working directory.
    EXPECT_TRUE(second.card.folder->is_absolute() ||
                second.card.folder->parent_path().parent_path() ==
                    std::filesystem::path(TAVOX_SIM_EXAMPLE_BENCH).parent_path());
    EXPECT_TRUE(second.target.programmed);
    EXPECT_EQ(second.timing.erase, Millis{40});
    const ProgrammerConfig& third = bench->programmers[2];
    EXPECT_TRUE(third.faults.verifyError);
    EXPECT_EQ(third.faults.start.mode, AnswerTiming::Mode::Late);
    EXPECT_EQ(third.latency, Millis{2});
    EXPECT_EQ(bench->programmers[3].card.state, CardState::Missing);
    EXPECT_EQ(bench->programmers[3].faults.unplugAfter, Millis{60000});
}

TEST(BenchFile, MistakesAreReportedWithTheirPlace) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The second string is searched for inside the message, so an entry gives just the part that
    // matters. List positions count from 0. The misspelt "serail" is intended: an unknown key is
    // an error and is not skipped. The entry with seventeen empty programmers is one over the
    // limit.
    const Case cases[] = {
        {"[", "not valid JSON"},
        {"{}", "programmers: expected a list"},
        {R"({"programmers":[{"serail":1}]})", "programmers[0]: unknown key \"serail\""},
        {R"({"programmers":[{"serial":"XYZ"}]})", "programmers[0].serial: expected hexadecimal"},
        {R"({"programmers":[{"serial":-1}]})", "programmers[0].serial"},
        {R"({"programmers":[{"faults":{"start":"soon"}}]})", "programmers[0].faults.start"},
        {R"({"programmers":[{"card":{"state":"broken"}}]})", "programmers[0].card.state"},
        {R"({"programmers":[{"target":{"fuses":[1,2]}}]})",
         "programmers[0].target.fuses: expected 6 bytes"},
        {R"({"programmers":[{"firmware":"gone"}]})", "programmers[0].firmware"},
        {R"({"programmers":[{"product":"A product name far too long for the record"}]})",
         "programmers[0].product"},
        {R"({"programmers":[{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})", "at most 16"},
        {R"({"programmers":[{"faults":{"target_comm":5}}]})",
         "programmers[0].faults.target_comm: expected 7 or 8"},
        {R"({"programmers":[{"faults":{"cycle_error":70}}]})",
         "programmers[0].faults.cycle_error"},  // 'F' is a phase, not an end
        {R"({"programmers":[{"faults":{"param_record":"odd"}}]})",
         "programmers[0].faults.param_record"},
        {R"({"programmers":[{"timing":{"flash_kib_ms":"slow"}}]})",
         "programmers[0].timing.flash_kib_ms"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseBench(c.text, ".", error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

class SimSetting : public ::testing::Test {
  protected:
    // The environment belongs to the whole process. Left at "fast", the variable would make
    // CreateBus fail in later tests too; here it is removed even when a check fails.
    ~SimSetting() override { unsetenv("TAVOX_SIM_LATENCY_MS"); }
    tavox::test::ScopedVirtualClock clock_;
};

TEST_F(SimSetting, InvalidValuesGiveAClearMessageAndNoBus) {
    // These are no number, one above the limit of 16, a negative count, a number with a tail, a
    // file that does not exist and a number too large for the integer types.
    const char* values[] = {"abc", "17", "-1", "4x", "/no/such/bench.json", "99999999999999999999"};
    for (const char* value : values) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(CreateBus(value), nullptr) << value;
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("TAVOX_SIM="), std::string::npos) << value;
        EXPECT_NE(message.find("no virtual programmers"), std::string::npos) << value;
    }
    const std::string broken = testing::TempDir() + "/broken_bench.json";
    // The unnamed stream is destroyed at the end of this statement, so the file is complete when
    // CreateBus reads it.
    std::ofstream(broken) << R"({"programmers":[{"serial":"nope"}]})";
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateBus(broken), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("programmers[0].serial"),
              std::string::npos);
    // The count "2" used below is valid, so the latency is the one reason left for refusing the
    // bus.
    setenv("TAVOX_SIM_LATENCY_MS", "fast", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateBus("2"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TAVOX_SIM_LATENCY_MS"),
              std::string::npos);
}

TEST_F(SimSetting, ANumberGivesThatManyProgrammers) {
    // Blanks around the number are accepted. 0 is a valid setting as well: it gives a bus without
    // devices, not a null bus.
    for (const int n : {0, 1, 16}) {
        const std::shared_ptr<usb::Bus> bus = CreateBus(" " + std::to_string(n) + " ");
        ASSERT_NE(bus, nullptr);
        for (int i = 0; i < n; ++i)
            EXPECT_NE(bus->Open(i).device, nullptr) << i;
        // Indexes run from 0 to n - 1, so n is the first one without a device.
        EXPECT_EQ(bus->Open(n).device, nullptr);
    }
}

TEST(MemoryCard, NamesThatCouldLeaveTheCardAreRefused) {
    // Covers the empty name, a leading dot, both kinds of path separator, a drive colon, a control
    // character and the '*' that List uses as a wildcard.
    for (const char* bad : {"", ".hidden", "../up.PACK", "a/b.PACK", "a\\b.PACK", "c:x.PACK",
                            "tab\t.PACK", "star*.PACK"}) {
        EXPECT_FALSE(MemoryCard::ValidName(bad)) << bad;
    }
    // 64 characters is the longest name accepted.
    EXPECT_FALSE(MemoryCard::ValidName(std::string(65, 'a')));
    EXPECT_TRUE(MemoryCard::ValidName(std::string(64, 'a')));
    EXPECT_TRUE(MemoryCard::ValidName("MyBoard.PACK"));
}

TEST(MemoryCard, AFolderCardReadsAndWritesItsFolder) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "tavox_card";
    // Files left by an earlier run would be taken onto the card and upset the counts below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Old.PACK") << "old";
    std::string error;
    MemoryCard card;
    ASSERT_TRUE(card.UseFolder(folder, error)) << error;
    ASSERT_NE(card.Find("OLD.pack"), nullptr);
    EXPECT_EQ(card.Find("Old.PACK")->data, (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(card.Add({"New.PACK", {1, 2, 3}, 0, 0}));
    EXPECT_TRUE(std::filesystem::exists(folder / "New.PACK"));
    // Names differing just in case are the same file, so this is a duplicate of New.PACK and is
    // refused.
    EXPECT_FALSE(card.Add({"new.pack", {4}, 0, 0}));
    EXPECT_TRUE(card.Remove("old.PACK"));
    // The name was removed in another spelling than the one on disk, and the file with the
    // original spelling must be gone.
    EXPECT_FALSE(std::filesystem::exists(folder / "Old.PACK"));
    EXPECT_EQ(card.List("*.*"), (std::vector<std::string>{"New.PACK"}));
    // New.PACK is still on the card, so fourteen more make fifteen files, which is a full card.
    // The files are empty: the number of files fills it, not their size.
    for (int i = 0; i < 14; ++i)
        EXPECT_TRUE(card.Add({"F" + std::to_string(i), {}, 0, 0}));
    EXPECT_TRUE(card.Full());
    EXPECT_FALSE(card.Add({"Extra", {}, 0, 0}));
    EXPECT_EQ(card.List("F1*").size(), 5u);  // F1, F10 to F13
}

}  // namespace
}  // namespace tavox::sim
