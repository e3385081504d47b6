// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Whole operations over real libusb against the virtual programmer behind emulated USB: a full
// programming run, and a download whose programmer is unplugged half-way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "api/tavoxlink.h"
#include "channels/message_pump.h"
#include "quick_clock.h"
#include "sim/sim_bus.h"
#include "usb_fixture.h"

namespace tavox::test {
namespace {

using std::chrono::steady_clock;

// Puts virtual programmers behind emulated USB devices and drives them through the library's
// public calls. A test adds its programmers first, then calls AbortAll, whose search turns them
// into channels, and only then uses channel 0. Calls share one result and one text buffer, so each
// outcome has to be checked before the next call overwrites it.
class SequenceTest : public UsbFixture {
  protected:
    // Virtual programmers behind emulated devices on bus 1, ports 1, 2, ...
    bool AddVirtualProgrammers(int count) {
        sim_ = sim::CreateBus(std::to_string(count));
        if (sim_ == nullptr)
            return false;
        for (int i = 0; i < count; ++i) {
            usb::OpenResult opened = sim_->Open(i);
            if (opened.device == nullptr)
                return false;
            // Index 0 gets port 1 and address 2, index 1 gets port 2 and address 3, so ports and
            // addresses stay distinct. The emulated device takes over the opened one.
            devices_.push_back(
                &AddEmulated(Layout(1, std::to_string(i + 1), i + 2), std::move(opened.device)));
        }
        Libusb();
        return true;
    }

    // Installed before the test body runs and removed before the base fixture's members go.
    ScopedQuickClock clock_;
    std::shared_ptr<usb::Bus> sim_;
    // Not owned: the fixture's testbed holds the devices, and as a base class member it outlives
    // these pointers.
    std::vector<EmulatedDevice*> devices_;
    std::int32_t result_ = -1;
    char text_[TAVOX_TEXT_MAX] = {};
};

// Returns the first line that is not blank, without trailing spaces and carriage returns: "
// \r\nDEMO \r\nX" gives "DEMO". Leading spaces of that line stay, and text with no such line gives
// an empty string.
std::string FirstLine(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            return line;
    }
    return {};
}

TEST_F(SequenceTest, FullProgrammingRunOverLibusb) {
    if (!AddVirtualProgrammers(1))
        GTEST_SKIP() << "the virtual programmer is not built in";
    AbortAll();
    std::int32_t count = 0;
    GetProgIDs(&count, text_);
    ASSERT_EQ(count, 1);

    InitChannel(0, &result_, text_);
    EXPECT_EQ(result_, progFound) << text_;
    CheckProgrammer(0, &result_, text_);
    EXPECT_EQ(result_, MMCok) << text_;
    GetFileNames(0, &result_, text_);
    ASSERT_EQ(result_, resOk) << text_;
    // Taking whichever project the programmer lists first keeps the test free of a fixed name.
    const std::string project = FirstLine(text_);
    ASSERT_FALSE(project.empty());
    OpenAfile(0, project.c_str(), &result_, text_);
    ASSERT_EQ(result_, resOk) << text_;
    ProgDevice(0, &result_, text_);
    ASSERT_EQ(result_, resOk) << text_;

    // Twenty real seconds: steady_clock is not sped up by the quick clock. The loop also stops on
    // a communication error, so a broken run fails without waiting for the limit.
    const auto limit = steady_clock::now() + std::chrono::seconds(20);
    do {
        std::this_thread::sleep_for(Millis{20});
        GetProgStatus(0, &result_, text_);
    } while (result_ != progDone && result_ != progTimeOutErr && steady_clock::now() < limit);
    EXPECT_EQ(result_, progDone) << text_;
    EXPECT_STREQ(text_, "operation successful");
}

TEST_F(SequenceTest, UnplugMidDownloadEndsTheDownloadWithinItsBoundsAndRaisesOnUSBRemove) {
    if (!AddVirtualProgrammers(1))
        GTEST_SKIP() << "the virtual programmer is not built in";
    // The process id keeps test processes running side by side from sharing the file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tavox-usb-" + std::to_string(getpid()) + ".PACK");
    {
        std::ofstream out(file, std::ios::binary);
        const std::string block(128, 'P');
        // 2000 blocks of 128 bytes make 256000 bytes, enough for the download to be still running
        // when the plug is pulled.
        for (int i = 0; i < 2000; ++i)
            out << block;
    }
    AbortAll();
    int removals = 0;
    CurrentChannels()->Listener().OnUSBRemove = [&removals](usb::TComponentUSB&) { ++removals; };

    // Pulls the plug once the download is well under way.
    EmulatedDevice& device = *devices_[0];
    // Written on the other thread and read only after unplug.get(), which orders the two accesses.
    steady_clock::time_point unplugged;
    // DownloadFile blocks the test's thread, so the plug is pulled from another. It is pulled even
    // if the download never gets going within ten seconds; the returned flag then fails the test.
    auto unplug = std::async(std::launch::async, [&] {
        const bool started =
            Eventually([&] { return device.BulkOut().size() > 60; }, Millis{10000});
        unplugged = steady_clock::now();
        device.Unplug();
        return started;
    });
    DownloadFile(0, file.string().c_str(), &result_, text_);
    // Taken before the clean-up and the wait for the other thread, so that neither counts as
    // download time.
    const auto ended = steady_clock::now();
    std::filesystem::remove(file);
    ASSERT_TRUE(unplug.get()) << "the download never got going: " << text_;

    EXPECT_EQ(result_, FileDwnErr);
    EXPECT_STREQ(text_, "filesize mismatch");
    // At most ten unanswered reads of the block, the final pause and the last answer.
    const auto bound = 11 * QuickClock::Real(Millis{2000}) + QuickClock::Real(Millis{100});
    // Each 2000 ms wait takes 200 ms on the quick clock while the 100 ms pause stays real: 11 *
    // 200 + 100 = 2300 ms, and 3300 ms with the second of slack.
    EXPECT_LT(ended - unplugged, bound + std::chrono::seconds(1));

    // The messages are pumped on this thread between looks at the counter. Two removals arriving
    // in one pump would skip past 1 and fail.
    ASSERT_TRUE(Eventually([&] {
        PumpMessages();
        return removals == 1;
    }));
}

}  // namespace
}  // namespace tavox::test
