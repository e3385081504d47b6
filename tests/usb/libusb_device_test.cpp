// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The libusb backend's device: open, the reset request, bulk transfers, stopping a pending read,
// unplugging, and what an idle open device costs.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "channels/usb_reader.h"
#include "usb_fixture.h"

namespace tavox::test {
namespace {

using std::chrono::steady_clock;

// "At once", generous for a loaded machine.
constexpr Millis kPrompt{1000};

// Adds user and system time over the whole process, so work done on background threads counts as
// well as the test's own.
std::chrono::microseconds ProcessCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A timeval splits the time into whole seconds and the rest in microseconds: 1 s and 250000 us
    // become 1250000 us.
    const auto us = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

// The cast drops fractions of a millisecond, so 149.9 ms counts as 149 and cannot pass a check for
// at least 150.
Millis Since(steady_clock::time_point start) {
    return std::chrono::duration_cast<Millis>(steady_clock::now() - start);
}

class LibusbDeviceTest : public UsbFixture {
  protected:
    // A failed open is only recorded here, since ASSERT macros do not work in a function that
    // returns a value. Callers therefore check the pointer themselves before they use it.
    std::shared_ptr<usb::Device> Open(int index = 0) {
        usb::OpenResult opened = Libusb()->Open(index);
        EXPECT_NE(opened.device, nullptr) << "libusb error " << opened.error;
        return opened.device;
    }
};

TEST_F(LibusbDeviceTest, ResetRequestCarriesTheVendorSetupPacket) {
    auto [programmer, device] = AddScripted({});
    TUSBreader reader(Libusb());
    ASSERT_TRUE(reader.OpenDevice(0));
    EXPECT_TRUE(reader.ResetDevice());

    // Exactly one control request: opening the device sent none of its own.
    ASSERT_EQ(device.Controls().size(), 1u);
    const SetupPacket setup = device.Controls()[0];
    // By the USB standard's bit fields, 0x40 is a host-to-device request (bit 7 clear) of vendor
    // type (bits 5 and 6 hold 2), addressed to the device as a whole (low bits 0).
    EXPECT_EQ(setup.requestType, 0x40);
    EXPECT_EQ(setup.request, 1);
    EXPECT_EQ(setup.value, 0);
    EXPECT_EQ(setup.index, 0);
    EXPECT_EQ(setup.length, 0);
    EXPECT_TRUE(device.BulkOut().empty());
    // The request also has to reach the programmer behind the emulated device, not just the
    // emulation's own record.
    EXPECT_EQ(programmer.Controls().size(), 1u);
}

TEST_F(LibusbDeviceTest, PacketsTravelWholeBothWays) {
    auto [programmer, device] = AddScripted({});
    // The answer is scripted before the write that sets it off. Its two packets differ in length,
    // 5 and 512 bytes, so that merged or split reads would show.
    programmer.OnNextWrite(Answer({Bytes{0x09, 0x00, 'a', 'b', 'c'}, Bytes(512, 0x5A)}));
    auto opened = Open();
    ASSERT_NE(opened, nullptr);

    const Bytes command = {0x02, 0x00, 0x00, 'I'};
    const usb::IoResult written = opened->Write(command, Millis{2000});
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(written.bytes, command.size());
    EXPECT_EQ(device.BulkOut(), std::vector<Bytes>{command});

    Bytes buffer(usb::kMaxReadSize);
    usb::IoResult read = opened->Read(buffer);
    ASSERT_TRUE(read.ok());
    // Only the first read.bytes bytes belong to this packet. The buffer has room for more, yet the
    // second packet must not be appended to the first.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(read.bytes)),
              (Bytes{0x09, 0x00, 'a', 'b', 'c'}));
    read = opened->Read(buffer);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.bytes, 512u);
}

TEST_F(LibusbDeviceTest, InterruptEndsAPendingReadAndEveryLaterOne) {
    AddScripted({});
    auto opened = Open();
    ASSERT_NE(opened, nullptr);
    // Read blocks, so it gets a thread of its own. The future is declared after the device and its
    // destructor waits for the thread, so the device captured by reference outlives the read.
    auto pending = std::async(std::launch::async, [&] {
        Bytes buffer(usb::kMaxReadSize);
        return opened->Read(buffer).status;
    });
    // The wait shows that the read blocks without data, and it also gives the thread time to get
    // into the read before the interrupt comes.
    EXPECT_EQ(pending.wait_for(Millis{100}), std::future_status::timeout) << "nothing was sent";
    const auto start = steady_clock::now();
    opened->Interrupt();
    ASSERT_EQ(pending.wait_for(kPrompt), std::future_status::ready);
    EXPECT_EQ(pending.get(), usb::IoStatus::Interrupted);
    EXPECT_LT(Since(start), kPrompt);

    Bytes buffer(usb::kMaxReadSize);
    // The interrupt lasts: a read begun after it ends the same way, with no second call to
    // Interrupt.
    EXPECT_EQ(opened->Read(buffer).status, usb::IoStatus::Interrupted);
}

TEST_F(LibusbDeviceTest, WriteThatIsNotTakenIsCancelledAtItsLimit) {
    auto [programmer, device] = AddScripted({});
    programmer.OnNextWrite(HangingWrite());
    auto opened = Open();
    ASSERT_NE(opened, nullptr);
    const auto start = steady_clock::now();
    // The accepted span is 150 ms up to, but not including, 1150 ms: not given up early, and
    // cancelled soon after the limit.
    const usb::IoResult written = opened->Write(Bytes{1, 0, 'x'}, Millis{150});
    EXPECT_EQ(written.status, usb::IoStatus::Timeout);
    EXPECT_GE(Since(start), Millis{150});
    EXPECT_LT(Since(start), Millis{150} + kPrompt);
    // The transfer is over: the device takes the next one.
    EXPECT_TRUE(opened->Write(Bytes{1, 0, 'y'}, Millis{2000}).ok());
}

TEST_F(LibusbDeviceTest, UnpluggedDeviceFailsPendingAndLaterTransfers) {
    auto [programmer, device] = AddScripted({});
    auto opened = Open();
    ASSERT_NE(opened, nullptr);
    auto pending = std::async(std::launch::async, [&] {
        Bytes buffer(usb::kMaxReadSize);
        return opened->Read(buffer).status;
    });
    EXPECT_EQ(pending.wait_for(Millis{100}), std::future_status::timeout);
    // Nobody calls Interrupt here, so the pending read can end only through the unplugging, and
    // its status must tell the two cases apart.
    device.Unplug();
    ASSERT_EQ(pending.wait_for(kPrompt), std::future_status::ready);
    EXPECT_EQ(pending.get(), usb::IoStatus::NoDevice);

    Bytes buffer(usb::kMaxReadSize);
    EXPECT_EQ(opened->Read(buffer).status, usb::IoStatus::NoDevice);
    const usb::IoResult written = opened->Write(Bytes{1, 0, 'x'}, Millis{2000});
    EXPECT_EQ(written.status, usb::IoStatus::NoDevice);
    EXPECT_NE(written.error, 0u);
}

TEST_F(LibusbDeviceTest, OpenBeyondTheLastProgrammerFails) {
    AddScripted({});
    // One programmer makes 0 the only valid index. The bus is called directly because the Open
    // helper would count the expected null device as a failure.
    const usb::OpenResult opened = Libusb()->Open(1);
    EXPECT_EQ(opened.device, nullptr);
    EXPECT_NE(opened.error, 0u);
}

TEST_F(LibusbDeviceTest, UsbIdsSettingNarrowsTheCandidates) {
    DeviceLayout first;
    first.ports = "1";
    first.address = 2;
    DeviceLayout second;
    second.ports = "2";
    second.address = 3;
    second.vendor = 0x1234;
    second.product = 0xABCD;
    auto [p1, d1] = AddScripted(first);
    auto [p2, d2] = AddScripted(second);
    // The setting is in force only around the call and is cleared before the assertions, so that a
    // failing one cannot leave it set for later tests.
    setenv("TAVOX_USB_IDS", "1234:abcd", 1);
    auto opened = Open(0);
    unsetenv("TAVOX_USB_IDS");
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->Write(Bytes{1, 0, 'x'}, Millis{2000}).ok());
    // Requests counts opens too, so zero means that the device with the other ids was not even
    // opened, though it sits on the lower port.
    EXPECT_EQ(d1.Requests(), 0);
    EXPECT_EQ(d2.BulkOut().size(), 1u);

    setenv("TAVOX_USB_IDS", "1234:abcd", 1);
    // Two devices are plugged in but just one matches the setting, so index 1 is already past the
    // end.
    EXPECT_EQ(Libusb()->Open(1).device, nullptr);
    unsetenv("TAVOX_USB_IDS");
}

TEST_F(LibusbDeviceTest, FreeingAReaderWithAReadPendingEndsItsThreadPromptly) {
    AddScripted({});
    auto reader = std::make_unique<TUSBreader>(Libusb());
    ASSERT_TRUE(reader->OpenDevice(0));
    std::this_thread::sleep_for(Millis{100});  // the reader thread now waits in its read
    const auto start = steady_clock::now();
    // The time measured is that of the destructor, which has to get the reader's thread out of a
    // read that no data will end.
    reader.reset();
    EXPECT_LT(Since(start), kPrompt);
}

TEST_F(LibusbDeviceTest, IdleOpenChannelCostsAlmostNoCpu) {
    AddScripted({});
    TUSBreader reader(Libusb());
    ASSERT_TRUE(reader.OpenDevice(0));
    // Lets the work of opening settle first, so that the measurement covers idling alone.
    std::this_thread::sleep_for(Millis{50});
    const auto before = ProcessCpu();
    std::this_thread::sleep_for(Millis{500});
    const auto used = ProcessCpu() - before;
    // A spinning event loop would take most of the half second.
    EXPECT_LT(used, std::chrono::milliseconds(50)) << used.count() << " us";
}

}  // namespace
}  // namespace tavox::test
