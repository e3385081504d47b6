// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Which devices count as programmers: the interface check and the TAVOX_USB_IDS setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "usb/libusb_candidates.h"

namespace tavox::usb {
namespace {

// Tests two decisions on in-memory data, with no device involved. The parameterised cases pair a
// text setting with the IDs ParseUsbIds must return and the words it must report as rejected. The
// interface tests build libusb descriptors with InterfaceCheck: endpoints go into AddSetting, and
// Check links everything together and asks HasProgrammerInterface for its verdict. Linking comes
// last because the descriptors point into vectors that may still grow while settings are added.
struct IdsCase {
    std::string setting;
    std::vector<UsbId> ids;
    std::vector<std::string> rejected;
};

class ParseUsbIdsTest : public ::testing::TestWithParam<IdsCase> {};

// Both results are compared as ordered lists, so IDs and rejected words must keep the order they
// have in the setting.
TEST_P(ParseUsbIdsTest, NamesTheIdsAndRejectsTheRest) {
    std::vector<std::string> rejected;
    EXPECT_EQ(ParseUsbIds(GetParam().setting, &rejected), GetParam().ids);
    EXPECT_EQ(rejected, GetParam().rejected);
}

// The empty setting and the trailing comma must produce no rejected entry. The fifth case splits
// at its commas into five bad words: no colon, a non-hex digit, five digits, an empty product and
// a second colon. The last case shows that a bad word does not stop the parsing: "bad" is reported
// and " 1:2" still yields 0001:0002.
INSTANTIATE_TEST_SUITE_P(
    Settings, ParseUsbIdsTest,
    ::testing::Values(
        IdsCase{"16c0:05dc", {{0x16C0, 0x05DC}}, {}},
        IdsCase{"16C0:05DC, 1234:abcd", {{0x16C0, 0x05DC}, {0x1234, 0xABCD}}, {}},
        IdsCase{"0x16c0:0x05dc,", {{0x16C0, 0x05DC}}, {}}, IdsCase{"", {}, {}},
        IdsCase{"16c0,xyz:1,12345:1,1:,1:2:3", {}, {"16c0", "xyz:1", "12345:1", "1:", "1:2:3"}},
        IdsCase{"bad, 1:2", {{0x0001, 0x0002}}, {"bad"}}));

// A configuration with one interface 0 whose alternate settings are given.
class InterfaceCheck {
  public:
    libusb_endpoint_descriptor Endpoint(std::uint8_t address, std::uint8_t type) {
        libusb_endpoint_descriptor e{};
        e.bLength = 7;
        e.bDescriptorType = LIBUSB_DT_ENDPOINT;
        e.bEndpointAddress = address;
        e.bmAttributes = type;
        e.wMaxPacketSize = 64;
        return e;
    }
    // endpoints_[i] belongs to settings_[i], so both vectors must grow together. The array order
    // is the order of the calls, not that of the alternate numbers.
    void AddSetting(std::uint8_t alternate, std::uint8_t cls,
                    std::vector<libusb_endpoint_descriptor> endpoints) {
        endpoints_.push_back(std::move(endpoints));
        libusb_interface_descriptor d{};
        d.bInterfaceNumber = 0;
        d.bAlternateSetting = alternate;
        d.bInterfaceClass = cls;
        settings_.push_back(d);
    }
    bool Check() {
        for (std::size_t i = 0; i < settings_.size(); ++i) {
            settings_[i].bNumEndpoints = static_cast<std::uint8_t>(endpoints_[i].size());
            settings_[i].endpoint = endpoints_[i].data();
        }
        // This points into the vector's buffer, which another AddSetting may reallocate, so the
        // links are made anew on every Check.
        interface_.altsetting = settings_.data();
        interface_.num_altsetting = static_cast<int>(settings_.size());
        libusb_config_descriptor config{};
        config.bNumInterfaces = 1;
        config.interface = &interface_;
        return HasProgrammerInterface(config);
    }

  private:
    std::vector<std::vector<libusb_endpoint_descriptor>> endpoints_;
    std::vector<libusb_interface_descriptor> settings_;
    libusb_interface interface_{};
};

constexpr std::uint8_t kBulk = LIBUSB_TRANSFER_TYPE_BULK;
constexpr std::uint8_t kInterrupt = LIBUSB_TRANSFER_TYPE_INTERRUPT;

// Each rejected row departs from the accepted layout in one respect, so a failure, printed with
// its label, names the rule that broke.
TEST(ProgrammerInterfaceTest, OnlyVendorSpecificWithExactlyTheTwoBulkEndpoints) {
    struct Case {
        const char* what;
        std::uint8_t cls;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> endpoints;
        bool counts;
    };
    const Case cases[] = {
        {"programmer", 0xFF, {{0x81, kBulk}, {0x01, kBulk}}, true},
        {"endpoints listed the other way round", 0xFF, {{0x01, kBulk}, {0x81, kBulk}}, true},
        {"not vendor-specific", 0x08, {{0x81, kBulk}, {0x01, kBulk}}, false},
        {"one more endpoint", 0xFF, {{0x81, kBulk}, {0x01, kBulk}, {0x83, kInterrupt}}, false},
        {"other endpoint numbers", 0xFF, {{0x82, kBulk}, {0x02, kBulk}}, false},
        {"interrupt instead of bulk", 0xFF, {{0x81, kInterrupt}, {0x01, kBulk}}, false},
        {"two IN endpoints", 0xFF, {{0x81, kBulk}, {0x81, kBulk}}, false},
        {"IN endpoint only", 0xFF, {{0x81, kBulk}}, false},
    };
    for (const Case& c : cases) {
        // A fresh object per row keeps the settings of earlier rows out of the configuration.
        InterfaceCheck check;
        std::vector<libusb_endpoint_descriptor> endpoints;
        for (auto [address, type] : c.endpoints)
            endpoints.push_back(check.Endpoint(address, type));
        check.AddSetting(0, c.cls, endpoints);
        EXPECT_EQ(check.Check(), c.counts) << c.what;
    }
}

TEST(ProgrammerInterfaceTest, AlternateSettingZeroDecides) {
    InterfaceCheck check;
    // Alternate 1 has the accepted endpoints and comes first in the array. Code that took the
    // first array entry, or accepted a match in any setting, would return true here; going by
    // bAlternateSetting finds 0x82/0x02 and returns false.
    check.AddSetting(1, 0xFF, {check.Endpoint(0x81, kBulk), check.Endpoint(0x01, kBulk)});
    check.AddSetting(0, 0xFF, {check.Endpoint(0x82, kBulk), check.Endpoint(0x02, kBulk)});
    EXPECT_FALSE(check.Check());
}

}  // namespace
}  // namespace tavox::usb
