// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Which USB devices count as programmers, and in which order the search sees them.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavox::usb {

struct UsbId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    friend bool operator==(const UsbId&, const UsbId&) = default;
};

// The ids a TAVOX_USB_IDS value names ("vid:pid,vid:pid", hexadecimal). Empty when it names
// none; entries that do not parse are collected in `rejected`.
std::vector<UsbId> ParseUsbIds(std::string_view setting, std::vector<std::string>* rejected);

// The narrowing TAVOX_USB_IDS asks for: none when it is unset or empty (every id counts).
// A set value that names no valid id lets no device count.
std::optional<std::vector<UsbId>> UsbIdFilter();

// A device whose first configuration has interface 0, alternate setting 0, vendor-specific with
// exactly a bulk IN endpoint 0x81 and a bulk OUT endpoint 0x01.
bool HasProgrammerInterface(const libusb_config_descriptor& config);

// HasProgrammerInterface plus the id filter; reads only descriptors libusb keeps, never
// talks to the device.
bool IsCandidate(libusb_device* device, const std::optional<std::vector<UsbId>>& filter);

// The bus, then the port path: stable from one enumeration to the next.
struct BusPosition {
    std::uint8_t bus = 0;
    std::vector<std::uint8_t> ports;
    std::uint8_t address = 0;
    auto operator<=>(const BusPosition&) const = default;
};
BusPosition PositionOf(libusb_device* device);

}  // namespace tavox::usb
