// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The units scanned while `tavox auto` runs: bound to a channel or to any socket, taken by the
// board that starts, and the lines read from a pipe as a terminal would give them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "auto_scan.h"

namespace tavox::cli {
namespace {

TEST(ScannedUnits, BindsToTheNamedChannelOrAnySocketAndRefusesWhatCannotBeBound) {
    struct Case {
        const char* line;
        bool refused;
    };
    ScannedUnits units({0, 3});
    const Case cases[] = {
        {"3:B-0001\r", false},  // channel 3's next board
        {"A-0001", false},      // any socket
        {"  A-0002  ", false},  // a scanner's spaces go
        {"7:B-0002", true},     // no channel 7 in this run
        {"A-0001", true},       // waits already
        {"0:A-0001", true},     // waits already, for any socket
        {"3:B-0001", false},    // channel 3 scanned again with the same unit
        {"", true},             // an empty line
        {"3:", false},          // nothing after the colon: a unit of its own
        {"A\x01"
         "B",
         true},  // a control character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!units.Bind(c.line).empty(), c.refused) << c.line;
    }
    EXPECT_EQ(units.WaitingFor(3), "B-0001");
    EXPECT_EQ(units.ForAnySocket(), 3U);

    EXPECT_EQ(units.Take(3), "B-0001");
    EXPECT_EQ(units.Take(3), "A-0001");
    EXPECT_EQ(units.Take(0), "A-0002");
    EXPECT_EQ(units.Take(0), "3:");
    EXPECT_EQ(units.Take(0), std::nullopt);
    // Once taken, a unit may be scanned again.
    EXPECT_EQ(units.Bind("0:B-0001"), "");
}

class ScanPipe : public ::testing::Test {
  protected:
    ScanPipe() { EXPECT_EQ(::pipe(fds_), 0); }
    ~ScanPipe() override {
        ::close(fds_[0]);
        if (fds_[1] >= 0)
            ::close(fds_[1]);
    }
    void Write(const std::string& text) {
        ASSERT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void CloseWriter() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }
    std::vector<std::string> ReadAll(const std::atomic<bool>& stop) {
        std::vector<std::string> lines;
        ReadScanLines(fds_[0], stop, [&](const std::string& line) { lines.push_back(line); });
        return lines;
    }
    int fds_[2] = {-1, -1};
};

TEST_F(ScanPipe, LinesArriveWholeWhateverTheChunksAndAnOverlongOneIsCutOnce) {
    Write("A-1\r\n3:B");
    Write("-2\n");
    Write(std::string(5000, 'x') + "\nC-3");  // the tail of the long line is not a unit
    CloseWriter();
    const std::atomic<bool> stop{false};
    const std::vector<std::string> lines = ReadAll(stop);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], "A-1\r");
    EXPECT_EQ(lines[1], "3:B-2");
    EXPECT_EQ(lines[2], std::string(4096, 'x'));
    EXPECT_EQ(lines[3], "C-3");  // the last line, without its Enter, when the input ends
}

TEST_F(ScanPipe, AnInputNobodyTypesIntoDoesNotHoldTheEnd) {
    std::atomic<bool> stop{false};
    std::thread reader([&] { EXPECT_TRUE(ReadAll(stop).empty()); });
    stop = true;
    reader.join();  // within a poll's 100 ms; a read that blocked would hang here
}

}  // namespace
}  // namespace tavox::cli
