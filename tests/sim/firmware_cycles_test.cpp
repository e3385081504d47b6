// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cycles, erase and the blank check: start answers, status bytes and their pace.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace tavox::sim::test {
namespace {

struct StatusByte {
    std::uint8_t value;
    Millis at;
};

class Cycles : public SimFixture {
  protected:
    std::uint8_t StartCycle(std::uint8_t sub) {
        Host().SendCommand(2, 'Q');
        Host().SendByte(sub);
        if (sub == 'V' || sub == 'v' || sub == 'd')
            Host().SendByte(0);
        return Host().ReceiveByte(Millis{5000}).value_or(0xEE);
    }

    // Status bytes until an end or error byte, with the time each arrived; Letters() shows
    // them as text, the bytes below 0x20 as '0' + byte.
    std::vector<StatusByte> RunToEnd() {
        std::vector<StatusByte> seen;
        while (true) {
            const std::optional<std::uint8_t> b = Host().ReceiveByte(Millis{1000});
            if (!b)
                break;
            seen.push_back({*b, Now()});
            if (*b != 'c' && *b != 'F' && *b != 'E' && *b != 'U')
                break;
        }
        return seen;
    }

    static std::string Letters(const std::vector<StatusByte>& seen) {
        std::string s;
        for (const StatusByte& b : seen)
            s += b.value >= 0x20 ? static_cast<char>(b.value) : '0' + b.value;
        return s;
    }
};

TEST_F(Cycles, ProgrammingAnnouncesEachPhaseAsItBeginsAtTheChipsPace) {
    Start();
    // 14950 bytes of Flash in 512-byte pages (29 full ones and 102 bytes), 460 bytes of
    // EEprom in 32-byte pages, a user row.
    Open("DemoX128.PACK");
    const Millis start = Now();
    ASSERT_EQ(StartCycle('P'), ACK);
    const std::vector<StatusByte> seen = RunToEnd();
    EXPECT_EQ(Letters(seen), "c" + std::string(30, 'F') + std::string(15, 'E') + "U0");
    ASSERT_EQ(seen.size(), 48u);
    // Default pace: erase 50 ms; a Flash page written at 125 ms/KiB and read back at 50 ms/KiB;
    // 128 ms per EEprom page; 20 ms for the user row.
    const Millis flash{29 * (63 + 25) + (12 + 5)};
    const std::pair<std::size_t, Millis> expected[] = {
        {0, Millis{0}},                                    // the erase begins
        {1, Millis{50}},                                   // the first Flash page begins
        {2, Millis{50 + 88}},                              // the second
        {31, Millis{50} + flash},                          // the first EEprom page
        {46, Millis{50} + flash + Millis{15 * 128}},       // the user row
        {47, Millis{50} + flash + Millis{15 * 128 + 20}},  // done
    };
    for (const auto& [index, at] : expected)
        EXPECT_EQ(seen[index].at - start, at) << index;
}

TEST_F(Cycles, BenchTimingSetsThePace) {
    Start(R"({"timing":{"erase_ms":10,"flash_page_ms":5,"verify_page_ms":2,"eeprom_page_ms":4,
                        "userrow_ms":5}})");
    Open("DemoX128.PACK");
    const Millis start = Now();
    ASSERT_EQ(StartCycle('P'), ACK);
    const std::vector<StatusByte> seen = RunToEnd();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().at - start, Millis{10 + 30 * 7 + 15 * 4 + 5});
    EXPECT_EQ(StartCycle('v'), ACK);
    const Millis verify = Now();
    EXPECT_EQ(RunToEnd().back().at - verify, Millis{30 * 2});

    host_.reset();
    Start(R"({"timing":{"flash_kib_ms":1024,"verify_kib_ms":0}})");
    Open("DemoX128.PACK");
    ASSERT_EQ(StartCycle('f'), ACK);
    const Millis flash = Now();
    const std::vector<StatusByte> pages = RunToEnd();
    ASSERT_EQ(pages.size(), 31u);
    EXPECT_EQ(pages[1].at - flash, Millis{512});  // one millisecond a byte
}

TEST_F(Cycles, VerifyComparesWithTheOpenProject) {
    Start();
    Open("DemoX128.PACK");
    ASSERT_EQ(StartCycle('P'), ACK);
    RunToEnd();
    EXPECT_EQ(StartCycle('V'), ACK);
    EXPECT_EQ(Letters(RunToEnd()), std::string(30, 'F') + std::string(15, 'E') + "U0");
    EXPECT_EQ(StartCycle('v'), ACK);
    EXPECT_EQ(Letters(RunToEnd()), std::string(30, 'F') + "0");
    EXPECT_EQ(StartCycle('d'), ACK);
    EXPECT_EQ(Letters(RunToEnd()), std::string(15, 'E') + "0");
    // After an erase the first page differs.
    Host().SendCommand(2, 'Q');
    Host().SendByte('E');
    EXPECT_EQ(Answers(3), (Bytes{ACK, ACK, 0}));
    EXPECT_EQ(StartCycle('V'), ACK);
    EXPECT_EQ(Letters(RunToEnd()), "F6");
}

TEST_F(Cycles, StartAnswers) {
    struct Case {
        const char* programmer;
        std::uint8_t sub;
        std::uint8_t answer;
        std::optional<std::string> status;  // what the cycle sends afterwards, '0' for 0
    };
    const Case cases[] = {
        {"{}", 'f', ACK, std::string(62, 'F') + "0"},  // 7822 bytes in 128-byte pages
        {"{}", 'e', ACK, "EEEEEE0"},                   // 190 bytes in 32-byte pages
        {"{}", 'U', ACK, "0"},                         // an SPI project has no user row
        {"{}", 'F', ACK, ""},  // fuses answer when they are done, and send nothing more
        {"{}", 'L', ACK, ""},
        {R"({"target":{"state":"programmed"}})", 'P', 5, std::nullopt},
        {R"({"target":{"state":"programmed"}})", 'f', 5, ""},
        {R"({"faults":{"no_supply":true}})", 'P', 1, ""},
        {R"({"faults":{"wrong_signature":true}})", 'V', 3, ""},
        {R"({"faults":{"protected":true}})", 'P', 4, ""},
        {R"({"faults":{"limit_exceeded":true}})", 'P', ACK, "L"},
        {R"({"faults":{"count_exhausted":true}})", 'e', ACK, "?"},  // 15
        {R"({"faults":{"not_empty":true}})", 'P', 5, "c5"},
        {R"({"faults":{"verify_error":true}})", 'P', ACK, "cF6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.programmer) + " " + static_cast<char>(c.sub));
        host_.reset();
        Start(c.programmer);
        Open("Demo328P.PACK");
        EXPECT_EQ(StartCycle(c.sub), c.answer);
        if (c.status) {
            EXPECT_EQ(Letters(RunToEnd()), *c.status);
        }
    }
}

TEST_F(Cycles, NoOpenFileOrARunningCycleRefusesAStart) {
    Start();
    EXPECT_EQ(StartCycle('P'), NAK);
    Open("Demo328P.PACK");
    EXPECT_EQ(StartCycle('P'), ACK);
    EXPECT_EQ(Host().ReceiveByte(), 'c');
    EXPECT_EQ(StartCycle('P'), NAK);
}

TEST_F(Cycles, LateAndMissingStartAnswers) {
    Start(R"({"faults":{"start":"late"}})");
    Open("Demo328P.PACK");
    const Millis start = Now();
    EXPECT_EQ(StartCycle('e'), ACK);
    EXPECT_EQ(Now() - start, Millis{3500});
    host_.reset();
    Start(R"({"faults":{"start":"never"}})");
    Open("Demo328P.PACK");
    EXPECT_EQ(StartCycle('e'), 0xEE);
    EXPECT_EQ(Host().Queued(), 0u);
}

TEST_F(Cycles, EraseAnswersThreeTimesTheLastWhenTheChipIsErased) {
    struct Case {
        const char* programmer;
        Bytes answers;
        Millis last;  // when the third answer came
    };
    const Case cases[] = {
        {"{}", {ACK, ACK, 0}, Millis{50}},
        {R"({"timing":{"erase_ms":40}})", {ACK, ACK, 0}, Millis{40}},
        {R"({"faults":{"erase":"late"}})", {ACK, ACK, 0}, Millis{2550}},
        {R"({"faults":{"not_empty":true}})", {ACK, ACK, 5}, Millis{50}},
        {R"({"faults":{"no_supply":true}})", {ACK, NAK}, Millis{0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programmer);
        host_.reset();
        Start(c.programmer);
        Open("Demo328P.PACK");
        const Millis start = Now();
        Host().SendCommand(2, 'Q');
        Host().SendByte('E');
        Bytes answers;
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            answers.push_back(Host().ReceiveByte(Millis{5000}).value_or(0xEE));
        }
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(Now() - start, c.last);
    }
    host_.reset();
    Start(R"({"faults":{"erase":"never"}})");
    Open("Demo328P.PACK");
    Host().SendCommand(2, 'Q');
    Host().SendByte('E');
    EXPECT_EQ(Answers(3), (Bytes{ACK, ACK}));
}

TEST_F(Cycles, BlankCheckReportsTheChip) {
    Start();
    Host().SendCommand(2, 'Q');
    Host().SendByte('c');
    EXPECT_EQ(Answers(1), (Bytes{NAK}));
    Open("Demo328P.PACK");
    Host().SendCommand(2, 'Q');
    Host().SendByte('c');
    EXPECT_EQ(Answers(2), (Bytes{ACK, 0}));
    ASSERT_EQ(StartCycle('e'), ACK);
    RunToEnd();
    Host().SendCommand(2, 'Q');
    Host().SendByte('c');
    EXPECT_EQ(Answers(2), (Bytes{ACK, 5}));
}

TEST_F(Cycles, ProgrammingFusesWritesTheProjectsFuses) {
    Start();
    Open("Demo328P.PACK");  // packed with F=FF, H=DA, E=FD
    ASSERT_EQ(StartCycle('F'), ACK);
    RunToEnd();
    for (const auto& [selector, value] : {std::pair{'F', 0xFF}, {'H', 0xDA}, {'E', 0xFD}}) {
        Host().SendCommand(2, 'Q');
        Host().SendByte('g');
        Host().SendByte(static_cast<std::uint8_t>(selector));
        EXPECT_EQ(Answers(3), (Bytes{CR, ACK, static_cast<std::uint8_t>(value)}));
    }
}

}  // namespace
}  // namespace tavox::sim::test
