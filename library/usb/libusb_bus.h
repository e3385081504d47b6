// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Real programmers on the USB bus, through libusb.
#pragma once

#include <memory>

#include "usb/device.h"

namespace tavox::usb {

// The bus of real programmers; finds nothing where there is no USB subsystem.
std::shared_ptr<Bus> CreateLibusbBus();

}  // namespace tavox::usb
