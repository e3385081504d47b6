// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Channels and the channel list under several threads, and under a host's message handlers
// that call back into the library: no call ever finds its channel freed under it.
#include <gtest/gtest.h>

#include <barrier>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "channels/usb_reader.h"
#include "device_decorators.h"
#include "scripted_device.h"
#include "sim/sim_bus.h"
#include "usb/device.h"
#include "virtual_clock.h"

namespace tavox::test {
namespace {

// Runs library calls from several threads and from inside the message pump while AbortAll replaces
// the channel list, and checks that they still end with valid results. Most tests put virtual
// programmers behind the test bus, some with a decorating device around them, and build the list
// with AbortAll. A pump counter then picks the moment at which a handler calls back into the
// library, while gates, a barrier and a census stage and observe the threads. The last test drives
// the USB reader directly, without a channel list. The result starts at -1, outside the valid
// codes, so a call that leaves it unset is noticed.
struct Outcome {
    std::int32_t result = -1;
    std::string text;
};

// The buffer holds exactly TAVOX_TEXT_MAX characters, filled with 'x' and without a terminator.
// The called function must therefore write its own terminating null within that size, or the copy
// into the string reads past the end.
template <typename F>
Outcome Call(F&& f) {
    Outcome o;
    std::vector<char> text(TAVOX_TEXT_MAX, 'x');
    f(&o.result, text.data());
    o.text = text.data();
    return o;
}

std::int32_t ListedProgrammers() {
    std::int32_t count = -1;
    std::vector<char> text(TAVOX_TEXT_MAX);
    GetProgIDs(&count, text.data());
    return count;
}

// The host's message pump, as a function the library can call.
std::function<void()> pumpAction;
// The library takes a plain function pointer, which a capturing lambda cannot become; this
// function forwards to the stored action instead. The test for an empty action matters because
// calling an empty std::function throws.
void RunPumpAction() {
    if (pumpAction)
        pumpAction();
}

class Lifetimes : public ::testing::Test {
  protected:
    // The pump goes first: its action refers to local variables of the test body, which no longer
    // exist here, and dropping channels must not run it. The channels go before the bus their
    // devices came from.
    ~Lifetimes() override {
        TavoxLinkSetMessagePump(nullptr);
        pumpAction = nullptr;
        DropChannels();
        usb::SetBusForTesting(nullptr);
    }

    // `count` virtual programmers; `wrap` decorates each opened device.
    void UseVirtualProgrammers(int count, WrappingBus::Wrap wrap = nullptr) {
        // The count is passed as text, in the form the TAVOX_SIM setting has. Setting the bus
        // builds no list yet; the tests call AbortAll for that.
        std::shared_ptr<usb::Bus> bus = sim::CreateBus(std::to_string(count));
        ASSERT_NE(bus, nullptr);
        if (wrap)
            bus = std::make_shared<WrappingBus>(bus, std::move(wrap));
        usb::SetBusForTesting(bus);
    }

    // The action is stored before the pump is registered, so the first pump already finds it.
    void OnPump(std::function<void()> action) {
        pumpAction = std::move(action);
        TavoxLinkSetMessagePump(&RunPumpAction);
    }

    ScopedVirtualClock clock_;
};

TEST_F(Lifetimes, AbortAllFromTheSearchsOwnMessageHandlersLeavesOneWholeList) {
    UseVirtualProgrammers(3);
    int pumps = 0;
    // The counter also runs on during the nested search, from 3 upwards, so the comparison with 2
    // holds once and the handler does not recurse without end.
    OnPump([&] {
        // In the middle of the search, after the first programmer was taken in.
        if (++pumps == 2)
            AbortAll();
    });
    AbortAll();
    // Switched off so that the InitChannel calls below run without the handler.
    TavoxLinkSetMessagePump(nullptr);

    ASSERT_NE(CurrentChannels(), nullptr);
    EXPECT_EQ(CurrentChannels()->ChannelCount(), 3);
    EXPECT_EQ(ListedProgrammers(), 3);
    for (int channel = 0; channel < 3; ++channel) {
        const Outcome o = Call([&](auto r, auto t) { InitChannel(channel, r, t); });
        EXPECT_EQ(o.result, progFound) << channel;
        EXPECT_EQ(o.text, "prog OK") << channel;
    }
}

TEST_F(Lifetimes, OnlyTheSearchingThreadSeesTheListBeingBuilt) {
    UseVirtualProgrammers(2);
    int pumps = 0;
    Outcome sameThread, otherThread;
    std::int32_t listedElsewhere = -1;
    OnPump([&] {
        if (++pumps != 2)
            return;  // channel 0 exists from the second device index on
        sameThread = Call([](auto r, auto t) { InitChannel(0, r, t); });
        // The search stands still inside its own handler until this thread is joined, so the
        // second thread surely looks while the list is incomplete. It also means that a call from
        // another thread must return progBusy at once: if it waited for the search, the join would
        // deadlock.
        std::thread([&] {
            otherThread = Call([](auto r, auto t) { InitChannel(0, r, t); });
            listedElsewhere = ListedProgrammers();
        }).join();
    });
    AbortAll();

    EXPECT_EQ(sameThread.result, progFound) << "the caller's handlers find the partly built list";
    EXPECT_EQ(otherThread.result, progBusy);
    EXPECT_EQ(otherThread.text, "USB not connected!!");
    EXPECT_EQ(listedElsewhere, 0);
    EXPECT_EQ(ListedProgrammers(), 2) << "every thread sees the list once it is complete";
}

// A file of predictable bytes that exists as long as the object. The process id in its name keeps
// test processes running side by side from sharing it.
class ProjectFile {
  public:
    explicit ProjectFile(std::size_t size) {
        path_ = std::filesystem::path(testing::TempDir()) /
                ("lifetime_" + std::to_string(::getpid()) + "_Board.pack");
        // The stream is a local of the constructor, so it is flushed and closed before a test
        // hands the path to DownloadFile.
        std::ofstream out(path_, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7));
    }
    ~ProjectFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

TEST_F(Lifetimes, AbortAllDuringADownloadEndsItAsOnAClosedDevice) {
    UseVirtualProgrammers(1);
    AbortAll();
    const ProjectFile file(1000);
    int pumps = 0;
    OnPump([&] {
        if (++pumps == 2)
            AbortAll();
    });
    const Outcome o = Call([&](auto r, auto t) { DownloadFile(0, file.path().c_str(), r, t); });
    TavoxLinkSetMessagePump(nullptr);

    EXPECT_EQ(o.result, FileDwnErr);
    EXPECT_EQ(o.text, "filesize mismatch");
    ASSERT_NE(CurrentChannels(), nullptr);
    ASSERT_EQ(CurrentChannels()->ChannelCount(), 1) << "the search from the handler stands";
    EXPECT_FALSE(CurrentChannels()->LeaseAt(0)->Busy);
    const Outcome init = Call([](auto r, auto t) { InitChannel(0, r, t); });
    EXPECT_EQ(init.result, progFound);
}

TEST_F(Lifetimes, ACallInFlightOnAnotherThreadSurvivesAbortAll) {
    auto gate = std::make_shared<Gate>();
    gate->Open();
    std::atomic<bool> holdWrites{false};
    auto held = std::make_shared<Gate>();
    UseVirtualProgrammers(1, [&](std::shared_ptr<usb::Device> inner, int) {
        // Writes wait at the gate only while the test holds them.
        class Holding final : public ForwardingDevice {
          public:
            Holding(std::shared_ptr<usb::Device> d, std::atomic<bool>& hold,
                    std::shared_ptr<Gate> g)
                : ForwardingDevice(std::move(d)), hold_(hold), gate_(std::move(g)) {}
            usb::IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override {
                // The exchange clears the flag as it reads it, so one write stops at the gate and
                // later ones pass, including those of the new search.
                if (hold_.exchange(false))
                    gate_->WaitOpen();
                return inner_->Write(data, timeout);
            }

          private:
            std::atomic<bool>& hold_;
            std::shared_ptr<Gate> gate_;
        };
        return std::make_shared<Holding>(std::move(inner), holdWrites, held);
    });
    AbortAll();
    ASSERT_EQ(ListedProgrammers(), 1);

    holdWrites = true;
    Outcome inFlight;
    std::thread caller([&] { inFlight = Call([](auto r, auto t) { GetFileNames(0, r, t); }); });
    // From here on the caller is known to be inside Write, so the search below really starts
    // against a call in flight.
    ASSERT_TRUE(held->WaitForArrival(Millis{5000}));
    std::thread searcher([] { AbortAll(); });
    // The search waits for the write in flight before it lets the device go.
    std::this_thread::sleep_for(Millis{20});
    held->Open();
    caller.join();
    searcher.join();

    // Which code the interrupted call ends with is left open; it must just be one of the defined
    // ones.
    EXPECT_GE(inFlight.result, 0);
    EXPECT_LT(inFlight.result, TAVOX_RESULT_COUNT);
    EXPECT_EQ(ListedProgrammers(), 1) << "the device was free again for the new search";
    const Outcome init = Call([](auto r, auto t) { InitChannel(0, r, t); });
    EXPECT_EQ(init.result, progFound);
}

TEST_F(Lifetimes, ChannelsDrivenFromTheirOwnThreadsWhileAnotherThreadSearches) {
    UseVirtualProgrammers(2);
    AbortAll();
    std::atomic<bool> stop{false};
    std::atomic<int> invalid{0};
    auto drive = [&](int channel) {
        while (!stop.load()) {
            for (auto call :
                 {+[](std::int32_t c, std::int32_t*r, char*t) { GetProgStatus(c, r, t); },
                  +[](std::int32_t c, std::int32_t*r, char*t) { CheckProgrammer(c, r, t); },
                  +[](std::int32_t c, std::int32_t*r, char*t) { GetTargVolt(c, nullptr, r, t); },
                  +[](std::int32_t c, std::int32_t*r, char*t) { ClosePort(c, r, t); }}) {
                const Outcome o = Call([&](auto r, auto t) { call(channel, r, t); });
                if (o.result < 0 || o.result >= TAVOX_RESULT_COUNT ||
                    o.text.size() >= TAVOX_TEXT_MAX)
                    ++invalid;
            }
            ListedProgrammers();
        }
    };
    std::thread t0(drive, 0), t1(drive, 1);
    for (int i = 0; i < 4; ++i)
        AbortAll();
    stop = true;
    t0.join();
    t1.join();

    EXPECT_EQ(invalid.load(), 0);
    ASSERT_EQ(CurrentChannels()->ChannelCount(), 2);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_FALSE(CurrentChannels()->LeaseAt(channel)->Busy) << channel;
}

TEST_F(Lifetimes, TwoThreadsOnOneChannelNeverDriveItAtOnce) {
    auto census = std::make_shared<DeviceCensus>();
    UseVirtualProgrammers(1, [census](std::shared_ptr<usb::Device> inner, int) {
        return std::make_shared<CountedDevice>(std::move(inner), census, Millis{1});
    });
    AbortAll();
    constexpr int kRounds = 100;
    std::barrier start(2);
    std::atomic<int> refused{0};
    auto contend = [&] {
        for (int round = 0; round < kRounds; ++round) {
            start.arrive_and_wait();
            const Outcome o = Call([](auto r, auto t) { GetTargVolt(0, nullptr, r, t); });
            if (o.text == "Busy")
                ++refused;
        }
    };
    std::thread a(contend), b(contend);
    a.join();
    b.join();

    EXPECT_EQ(census->overlappingWrites.load(), 0);
    EXPECT_GT(refused.load(), 0) << "the two calls met at least once";
    EXPECT_FALSE(CurrentChannels()->LeaseAt(0)->Busy);
}

TEST_F(Lifetimes, ClosingReleasesTheDeviceBeforeItReturns) {
    auto census = std::make_shared<DeviceCensus>();
    std::shared_ptr<usb::Bus> bus = sim::CreateBus("1");
    ASSERT_NE(bus, nullptr);
    auto counted = std::make_shared<WrappingBus>(bus, [census](auto inner, int) {
        return std::make_shared<CountedDevice>(std::move(inner), census);
    });
    TUSBreader reader(counted);
    for (int round = 0; round < 300; ++round) {
        ASSERT_TRUE(reader.OpenDevice(0)) << round;
        if (round % 2 == 0)
            reader.SendCommand(Command::Identify);  // an answer for the reader thread to pick up
        reader.CloseDevice();
        ASSERT_EQ(census->live.load(), 0) << "round " << round;
    }
}

}  // namespace
}  // namespace tavox::test
