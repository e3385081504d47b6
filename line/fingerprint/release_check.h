// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The same release on every card: a line starts only when each chosen programmer's card file of
// the project has one fingerprint (and the one expected, when the run names it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fingerprint/release_fingerprint.h"

namespace tavox::line {

// What one programmer's card holds of the project.
struct CardRelease {
    std::string programmer;  // its serial number text, or empty
    int channel = 0;
    FingerprintReading reading;
};

// Empty when every card holds one release (the expected one, unless `expected` is empty);
// otherwise why the line must not start, naming which programmers hold which fingerprint, or
// which could not say. A card without the file (FileNotFound) holds no release and is left to
// fail in its own cycle:
//   "the card files LineBoar.PACK are not one release:
//     3f2a9c01b7de (3f2a9c01b7de...): 5A170001 (channel 0), 5A170003 (channel 2)
//     9d01a2b3c4d5 (9d01a2b3c4d5...): 5A170002 (channel 1)"
// `expected` must pass ExpectedFingerprintProblem.
std::string ReleaseProblem(const std::string& file, const std::vector<CardRelease>& cards,
                           std::string_view expected = {});

}  // namespace tavox::line
