// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A device record as the lines a person reads after a step.
#pragma once

#include <string>

#include "device_record.h"

namespace tavox::cli {

// "ch  0  5A170001  program   Demo328P.PACK  serial 1000  PASS  progDone "operation successful"
// 2.31 s", followed by indented lines for what the step read.
std::string RecordText(const DeviceRecord& record);

}  // namespace tavox::cli
