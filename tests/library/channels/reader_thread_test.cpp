// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reader thread's life: it ends promptly on a stop even while a read waits, and nothing is
// released under a running read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "channel_fixture.h"
#include "channels/usb_reader.h"
#include "usb/packet_pipe.h"
#include "virtual_clock.h"

namespace tavox::test {
namespace {

// A device whose reads never complete until interrupted; it notes when it is destroyed and
// whether a read was still running then.
class BlockingDevice final : public usb::Device {
  public:
    // Both references point into the bus, because the tests read the results after the device is
    // gone. The bus must therefore outlive its devices.
    explicit BlockingDevice(std::atomic<int>& reads, std::atomic<bool>& destroyedDuringRead)
        : reads_(reads), destroyedDuringRead_(destroyedDuringRead) {}
    // The old value is kept in the result, so one bad release stays visible even if a later device
    // is destroyed properly.
    ~BlockingDevice() override { destroyedDuringRead_ = destroyedDuringRead_ || inRead_.load(); }

    usb::IoResult Write(std::span<const std::uint8_t> d, Millis) override {
        return {usb::IoStatus::Ok, d.size(), 0};
    }
    // Runs on the reader's thread. The counter tells the test that a read has begun, and inRead_
    // stays true for as long as the pipe blocks, which is the span in which the destructor must
    // not run.
    usb::IoResult Read(std::span<std::uint8_t>) override {
        ++reads_;
        inRead_ = true;
        // Nothing ever puts a packet into this pipe, so the call returns only after Interrupt.
        const usb::IoResult r = pipe_.Read({});
        inRead_ = false;
        return r;
    }
    void Interrupt() override { pipe_.Interrupt(); }
    usb::IoResult ControlOut(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                             Millis) override {
        return {usb::IoStatus::Ok, 0, 0};
    }

  private:
    usb::PacketPipe pipe_;
    std::atomic<int>& reads_;
    std::atomic<bool>& destroyedDuringRead_;
    std::atomic<bool> inRead_{false};
};

class BlockingBus final : public usb::Bus {
  public:
    // Accepts any index and makes a new device each time, all reporting to this bus's two
    // counters.
    usb::OpenResult Open(int) override {
        return {std::make_shared<BlockingDevice>(reads, destroyedDuringRead), 0};
    }
    void SetEventHandler(std::function<void(usb::BusEvent)>) override {}
    std::atomic<int> reads{0};
    std::atomic<bool> destroyedDuringRead{false};
};

// The read starts on another thread, some time after OpenDevice returns. Without this wait a test
// could stop the reader before its first read and prove nothing about a pending one.
void WaitForRead(const BlockingBus& bus) {
    while (bus.reads.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A device on a packet pipe whose reader thread is slow to act on what a read gave it, as on a
// loaded machine: each read returns some real time after the pipe handed its result over.
class SlowReaderDevice final : public usb::Device {
  public:
    explicit SlowReaderDevice(std::shared_ptr<usb::PacketPipe> pipe) : pipe_(std::move(pipe)) {}

    usb::IoResult Write(std::span<const std::uint8_t> d, Millis) override {
        return {usb::IoStatus::Ok, d.size(), 0};
    }
    usb::IoResult Read(std::span<std::uint8_t> buffer) override {
        ++reads;
        const usb::IoResult r = pipe_->Read(buffer);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return r;
    }
    void Interrupt() override { pipe_->Interrupt(); }
    usb::IoResult ControlOut(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                             Millis) override {
        return {usb::IoStatus::Ok, 0, 0};
    }

    std::atomic<int> reads{0};

  private:
    std::shared_ptr<usb::PacketPipe> pipe_;
};

class OneDeviceBus final : public usb::Bus {
  public:
    explicit OneDeviceBus(std::shared_ptr<usb::Device> device) : device_(std::move(device)) {}
    usb::OpenResult Open(int) override { return {device_, 0}; }
    void SetEventHandler(std::function<void(usb::BusEvent)>) override {}

  private:
    std::shared_ptr<usb::Device> device_;
};

// The reader thread must have marked the channel gone before virtual time may pass the wait of
// a receive: else a poll times out on a programmer that is no longer there and reads its last
// phase as still running.
TEST(ReaderThread, AnUnplugEndsAWaitingReceiveBeforeVirtualTimeMovesOn) {
    ScopedVirtualClock clock;
    auto pipe = std::make_shared<usb::PacketPipe>();
    auto device = std::make_shared<SlowReaderDevice>(pipe);
    TUSBreader reader(std::make_shared<OneDeviceBus>(device));
    ASSERT_TRUE(reader.OpenDevice(0));
    while (device->reads.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // now waiting inside the pipe

    pipe->Fail(usb::IoStatus::NoDevice);
    reader.SetReplyTimeout(Millis{50});
    std::uint8_t b = 0;
    EXPECT_FALSE(reader.ReceiveAck(b));
    EXPECT_TRUE(reader.DeviceGone()) << "the receive ended on its time-out, not on the unplug";
    EXPECT_EQ(clock->Elapsed(), Millis{0});
    reader.Retire();
}

TEST(ReaderThread, FreeingAReaderWithAPendingReadEndsItsThreadPromptly) {
    auto bus = std::make_shared<BlockingBus>();
    const auto start = std::chrono::steady_clock::now();
    {
        TUSBreader reader(bus);
        ASSERT_TRUE(reader.OpenDevice(0));
        WaitForRead(*bus);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(bus->destroyedDuringRead);
}

TEST(ReaderThread, StopReaderEndsAPendingReadAndJoinReturns) {
    auto bus = std::make_shared<BlockingBus>();
    TUSBreader reader(bus);
    ASSERT_TRUE(reader.OpenDevice(0));
    WaitForRead(*bus);
    reader.StopReader();
    reader.Join();
    EXPECT_FALSE(bus->destroyedDuringRead);
}

TEST(ReaderThread, ClosingTheDeviceWaitsForTheReadToEndBeforeReleasingIt) {
    auto bus = std::make_shared<BlockingBus>();
    TUSBreader reader(bus);
    ASSERT_TRUE(reader.OpenDevice(0));
    WaitForRead(*bus);
    reader.CloseDevice();
    EXPECT_FALSE(bus->destroyedDuringRead);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.StatusCode, noProg);
}

TEST(ReaderThread, ANewChannelIsClosedWithNoProgAndAnEmptyText) {
    TUSBreader reader(std::make_shared<BlockingBus>());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.StatusCode, noProg);
    EXPECT_EQ(reader.StatusText, "");
    EXPECT_EQ(reader.ReplyTimeout, Millis{2000});
    EXPECT_FALSE(reader.Busy);
}

class DeviceLifecycle : public ChannelFixture {};

TEST_F(DeviceLifecycle, OpeningAnOpenChannelClosesItAndFailsThenTheNextOpenWorks) {
    AddProgrammer();
    Search();
    TUSBreader& ch = Channel(0);
    ch.Busy = true;
    // The search left channel 0 open, so this call only closes it and reports failure. The same
    // call further down starts from a closed channel and succeeds.
    EXPECT_FALSE(ch.OpenDevice(0));
    EXPECT_FALSE(ch.IsOpen());
    EXPECT_EQ(ch.StatusCode, noProg);
    EXPECT_FALSE(ch.Busy) << "closing clears the busy flag";
    EXPECT_TRUE(ch.OpenDevice(0));
    EXPECT_EQ(ch.StatusCode, progFound);
}

TEST_F(DeviceLifecycle, OpenBeyondTheLastDeviceFailsAndLeavesTheChannelClosed) {
    AddProgrammer();
    Search();
    TUSBreader& ch = Channel(0);
    // An open channel would refuse any index, as the test above shows. Closing first makes sure
    // that index 5 is the reason for the failure.
    ch.CloseDevice();
    EXPECT_FALSE(ch.OpenDevice(5));
    EXPECT_FALSE(ch.IsOpen());
    EXPECT_EQ(ch.StatusCode, noProg);
    EXPECT_NE(ch.LastError, 0u);
}

TEST_F(DeviceLifecycle, ResetIsTheVendorRequestOneWithoutData) {
    ScriptedProgrammer& p = AddProgrammer();
    Search();
    EXPECT_TRUE(Channel(0).ResetDevice());
    ASSERT_EQ(p.Controls().size(), 1u);
    const ControlRequest r = p.Controls()[0];
    // In the USB request type byte, 0x40 stands for a vendor request from host to device,
    // addressed to the device itself.
    EXPECT_EQ(r.requestType, 0x40);
    EXPECT_EQ(r.request, 1);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(r.index, 0);
}

TEST_F(DeviceLifecycle, AnUnpluggedProgrammersReadsFailQuietlyAndAnswersDoNotCome) {
    ScriptedProgrammer& p = AddProgrammer();
    Search();
    p.Unplug();
    TUSBreader& ch = Channel(0);
    EXPECT_FALSE(ch.SendByte(1));
    std::uint8_t b = 0;
    // The channel object stays usable after the unplugging: a receive reports failure with NAK,
    // just as it does for a programmer that does not answer.
    EXPECT_FALSE(ch.ReceiveAck(b));
    EXPECT_EQ(b, NAK);
}

}  // namespace
}  // namespace tavox::test
