// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "usage_error.h"

namespace tavox::cli {
namespace {

namespace fs = std::filesystem;

// Checks the file that remembers which serial numbers of a series are used, so that later runs
// continue it. The fixture gives each test an emptied folder named after the test, which keeps one
// test's file and lock away from another's. Tests open a SerialState, take or give back numbers,
// then either read the stored JSON directly or open the file again as a new run would. Since an
// open state holds the file, it must be destroyed before the next one opens.
class SerialStateTest : public ::testing::Test {
  protected:
    SerialStateTest() {
        folder_ = fs::path(testing::TempDir()) /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    nlohmann::json Stored() { return nlohmann::json::parse(std::ifstream(path())); }
    fs::path path() const { return folder_ / "serial.json"; }

    fs::path folder_;
};

using Numbers = std::vector<std::uint64_t>;

TEST_F(SerialStateTest, NewSeriesStartsAtStartAndIsWrittenBeforeUse) {
    SerialState state(path(), {1000, 10});
    // If the run is cut off after this point, the numbers are lost rather than given to two
    // devices.
    EXPECT_EQ(state.Take(3), (Numbers{1000, 1010, 1020}));
    // Already on disk while the devices are still being programmed.
    EXPECT_EQ(Stored()["next"], 1030);
    EXPECT_EQ(state.Next(), 1030u);
}

TEST_F(SerialStateTest, NextRunContinuesWhereTheLastEnded) {
    { SerialState(path(), {1, 1}).Take(4); }
    SerialState again(path(), {1, 1});
    EXPECT_EQ(again.Take(2), (Numbers{5, 6}));
}

TEST_F(SerialStateTest, ReturnedNumbersGoToTheNextDevicesFirst) {
    {
        SerialState state(path(), {100, 1});
        const Numbers taken = state.Take(4);
        // Of 100 to 103, the numbers 101 and 103 come back. The next run hands those out first and
        // then goes on with 104.
        state.GiveBack({taken[1], taken[3]});  // two devices failed
        EXPECT_EQ(state.Next(), 101u);
    }
    SerialState again(path(), {100, 1});
    EXPECT_EQ(again.Take(3), (Numbers{101, 103, 104}));
    EXPECT_EQ(Stored()["returned"].size(), 0u);
}

TEST_F(SerialStateTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    // Held by pointer so that the test can let go of the file at a chosen moment.
    auto first = std::make_unique<SerialState>(path(), SerialSeries{1, 1});
    EXPECT_THROW(SerialState(path(), {1, 1}), UsageError);
    first.reset();
    EXPECT_NO_THROW(SerialState(path(), {1, 1}));
}

TEST_F(SerialStateTest, RefusesAnotherSeriesOrADamagedFile) {
    { SerialState(path(), {1000, 1}).Take(1); }
    EXPECT_THROW(SerialState(path(), {2000, 1}), UsageError);
    EXPECT_THROW(SerialState(path(), {1000, 2}), UsageError);
    // Empty, cut short, without the next number, and of the wrong type: each is refused, because
    // starting afresh could repeat numbers already in devices.
    for (const char* damaged : {"", "{", R"({"start":1000,"step":1})", R"({"start":"x"})"}) {
        std::ofstream(path()) << damaged;
        EXPECT_THROW(SerialState(path(), {1000, 1}), UsageError) << damaged;
    }
}

TEST_F(SerialStateTest, LeavesNoTemporaryFilesBehind) {
    SerialState state(path(), {1, 1});
    state.Take(2);
    state.GiveBack({1});
    std::vector<std::string> names;
    // The directory is listed in no fixed order, hence the sort below.
    for (const auto& entry : fs::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"serial.json", "serial.json.lock"}));
}

}  // namespace
}  // namespace tavox::cli
