// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <vector>

namespace basics {

// A sine tone as signed 16-bit samples of one channel, at a moderate level, faded in and out
// over a few milliseconds so that it starts and ends without a click.
std::vector<std::int16_t> SineSamples(int frequencyHz, int durationMs, int sampleRate);

}  // namespace basics
