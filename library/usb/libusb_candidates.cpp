// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "usb/libusb_candidates.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "usb/device.h"

namespace tavox::usb {
namespace {

// Decides from USB descriptors whether a device counts as a programmer and where it stands in the
// search order. IsCandidate applies the id filter first, then has HasProgrammerInterface check the
// layout of the first configuration. The filter comes from the environment through UsbIdFilter,
// which parses it with ParseUsbIds at each call. PositionOf supplies the sort key for devices that
// pass. Apart from the flag of the once-only warning, no state is kept between calls.
constexpr std::uint8_t kVendorSpecificClass = 0xFF;

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// One to four hexadecimal digits after an optional prefix, so the value fits 16 bits: "0x16c0"
// gives 0x16C0, while "0x" and "12345" give nothing.
std::optional<std::uint16_t> ParseHex16(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops without an error at the first character that is no digit; without the end
    // check "16g0" would pass as 0x16.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The low two bits of bmAttributes hold the transfer type; the mask drops the rest.
bool IsBulk(const libusb_endpoint_descriptor& endpoint, std::uint8_t address) {
    return endpoint.bEndpointAddress == address &&
           (endpoint.bmAttributes & 0x03) == LIBUSB_TRANSFER_TYPE_BULK;
}

}  // namespace

// Blanks around entries and around both halves of an id are dropped: "16c0:05dc, ,zz" yields one
// id, rejects "zz" and skips the blank entry silently.
std::vector<UsbId> ParseUsbIds(std::string_view setting, std::vector<std::string>* rejected) {
    std::vector<UsbId> ids;
    while (!setting.empty()) {
        const auto comma = setting.find(',');
        const std::string_view entry = Trim(setting.substr(0, comma));
        setting = comma == std::string_view::npos ? std::string_view{} : setting.substr(comma + 1);
        if (entry.empty())
            continue;
        const auto colon = entry.find(':');
        const auto vendor = colon == std::string_view::npos
                                ? std::nullopt
                                : ParseHex16(Trim(entry.substr(0, colon)));
        // Parsed only once the vendor is known, which implies a colon was found, so `colon + 1` is
        // a real position here.
        const auto product =
            vendor ? ParseHex16(Trim(entry.substr(colon + 1))) : std::optional<std::uint16_t>{};
        if (vendor && product) {
            ids.push_back({*vendor, *product});
        } else if (rejected != nullptr) {
            rejected->emplace_back(entry);
        }
    }
    return ids;
}

std::optional<std::vector<UsbId>> UsbIdFilter() {
    const char* setting = std::getenv("TAVOX_USB_IDS");
    if (setting == nullptr || Trim(setting).empty())
        return std::nullopt;
    std::vector<std::string> rejected;
    std::vector<UsbId> ids = ParseUsbIds(setting, &rejected);
    // Said once: the variable is read at every search.
    static std::once_flag warned;
    if (!rejected.empty()) {
        std::call_once(warned, [&] {
            std::fprintf(stderr,
                         "tavoxlink: TAVOX_USB_IDS: ignoring \"%s\" (expected vid:pid in "
                         "hexadecimal, e.g. 16c0:05dc)\n",
                         rejected.front().c_str());
        });
    }
    // A value such as "," gets here with an empty list, which differs from nullopt: the filter
    // then exists and matches nothing.
    return ids;
}

bool HasProgrammerInterface(const libusb_config_descriptor& config) {
    for (int i = 0; i < config.bNumInterfaces; ++i) {
        const libusb_interface& interface = config.interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor& setting = interface.altsetting[a];
            if (setting.bInterfaceNumber != 0 || setting.bAlternateSetting != 0)
                continue;
            // The count must be checked before the endpoints are indexed below. Both orders of the
            // two endpoints are accepted.
            if (setting.bInterfaceClass != kVendorSpecificClass || setting.bNumEndpoints != 2) {
                return false;
            }
            const libusb_endpoint_descriptor* endpoints = setting.endpoint;
            return (IsBulk(endpoints[0], kBulkInEndpoint) &&
                    IsBulk(endpoints[1], kBulkOutEndpoint)) ||
                   (IsBulk(endpoints[0], kBulkOutEndpoint) &&
                    IsBulk(endpoints[1], kBulkInEndpoint));
        }
    }
    return false;
}

bool IsCandidate(libusb_device* device, const std::optional<std::vector<UsbId>>& filter) {
    if (filter) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS)
            return false;
        const UsbId id{descriptor.idVendor, descriptor.idProduct};
        if (std::find(filter->begin(), filter->end(), id) == filter->end())
            return false;
    }
    // The first configuration, as the programmer is opened on it.
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS)
        return false;
    const bool programmer = HasProgrammerInterface(*config);
    // The descriptor and the endpoint arrays inside it are freed together, so the verdict is taken
    // first.
    libusb_free_config_descriptor(config);
    return programmer;
}

BusPosition PositionOf(libusb_device* device) {
    BusPosition position;
    position.bus = libusb_get_bus_number(device);
    std::uint8_t ports[8] = {};
    const int depth = libusb_get_port_numbers(device, ports, static_cast<int>(sizeof ports));
    // A depth of zero (a root hub) or a negative error code leaves the path empty.
    if (depth > 0)
        position.ports.assign(ports, ports + depth);
    // Compared last, so it only decides between devices with equal bus and path.
    position.address = libusb_get_device_address(device);
    return position;
}

}  // namespace tavox::usb
