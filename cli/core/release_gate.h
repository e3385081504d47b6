// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The same release on every card: a gang run or a line starts only when every chosen
// programmer's card file of the project holds one release, the expected one when --expect
// names it.
#pragma once

#include <string>
#include <vector>

#include "gang.h"
#include "step.h"

namespace tavox::cli {

// Throws UsageError when `expected` (--expect) cannot name a fingerprint.
void CheckExpectedFingerprint(const std::string& expected);

// Reads the fingerprint of each card file that a program or verify step uses on every device
// (each device on its own thread through `executor`; a file read before costs one parameter
// request), confirmed for each device's next cycle, when there is more than one device or
// `expected` is given. Throws UsageError naming which programmers hold which fingerprint when
// they are not one release or not the expected one, or when a card could not say. A file that
// a download step of the same command brings is not on the cards yet: it is not checked, and
// --expect is refused with it.
void RequireOneRelease(const std::vector<Step>& steps, const std::vector<Device>& devices,
                       const std::string& expected, Executor& executor);

}  // namespace tavox::cli
