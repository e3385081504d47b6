// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The search over real libusb: which emulated devices become channels, in which order, and which
// devices are never written to.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "api/tavoxlink.h"
#include "quick_clock.h"
#include "usb_fixture.h"

namespace tavox::test {
namespace {

class LibusbSearchTest : public UsbFixture {
  protected:
    ScopedQuickClock clock_;
};

TEST_F(LibusbSearchTest, FindsProgrammersInBusAndPortOrderAndLeavesOtherDevicesAlone) {
    // Added in neither enumeration order; port 10 sorts after port 3 as a number.
    auto [second, secondDevice] = AddScripted(Layout(1, "10", 2));
    second.Reply(IdentRecord("Tavox Prog", 0x22));
    auto [other, otherDevice] = AddScripted(Layout(1, "9", 3, InterfaceShape::ExtraEndpoint));
    other.Reply(IdentRecord("Tavox Prog", 0x99));
    auto [first, firstDevice] = AddScripted(Layout(1, "3", 4));
    first.Reply(IdentRecord("Tavox P/R", 0x11));
    Libusb();

    AbortAll();

    std::int32_t count = -1;
    char text[TAVOX_TEXT_MAX] = {};
    GetProgIDs(&count, text);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(text, "00000011\r\n00000022\r\n");
    const std::vector<Bytes> identify = {{0x02, 0x00, 0x00, 'I'}};
    EXPECT_EQ(firstDevice.BulkOut(), identify);
    EXPECT_EQ(secondDevice.BulkOut(), identify);
    EXPECT_EQ(otherDevice.Requests(), 0) << "a device that is no candidate is never opened";
    EXPECT_TRUE(other.Written().empty());
}

TEST_F(LibusbSearchTest, ProgrammersOnAnotherBusComeAfterTheFirstBus) {
    auto [late, lateDevice] = AddScripted(Layout(2, "1", 2));
    late.Reply(IdentRecord("Tavox Prog", 0xB));
    auto [early, earlyDevice] = AddScripted(Layout(1, "7", 5));
    early.Reply(IdentRecord("Tavox Prog", 0xA));
    Libusb();

    AbortAll();

    std::int32_t count = -1;
    char text[TAVOX_TEXT_MAX] = {};
    GetProgIDs(&count, text);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(text, "0000000A\r\n0000000B\r\n");
}

TEST_F(LibusbSearchTest, APulledProgrammersStatusPollSaysSoAndTheOtherKeepsWorking) {
    auto [first, firstDevice] = AddScripted(Layout(1, "1", 2));
    first.Reply(IdentRecord("Tavox Prog", 0x11));
    auto [second, secondDevice] = AddScripted(Layout(1, "2", 3));
    second.Reply(IdentRecord("Tavox Prog", 0x22));
    Libusb();
    AbortAll();
    secondDevice.Unplug();

    const auto poll = [](std::int32_t ch) {
        std::int32_t result = -1;
        char text[TAVOX_TEXT_MAX] = {};
        GetProgStatus(ch, &result, text);
        return std::make_pair(result, std::string(text));
    };
    // libusb ends the channel's pending read when the device goes; the poll then says so.
    ASSERT_TRUE(Eventually([&] { return poll(1).first == progTimeOutErr; }));
    EXPECT_EQ(poll(1),
              std::make_pair(std::int32_t{progTimeOutErr}, std::string("communication error")));
    EXPECT_NE(poll(0).first, progTimeOutErr);
}

}  // namespace
}  // namespace tavox::test
