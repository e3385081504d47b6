// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "sound/sine_tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace basics {

// Computes a sine tone as 16-bit mono samples, with a short linear fade at both ends so that it
// starts and stops without a click. Zero or negative arguments give no samples.
std::vector<std::int16_t> SineSamples(int frequencyHz, int durationMs, int sampleRate) {
    if (frequencyHz <= 0 || durationMs <= 0 || sampleRate <= 0)
        return {};
    // The 64-bit product matters: 44100 Hz times 60000 ms already exceeds a 32-bit int.
    const auto count = static_cast<std::size_t>(std::int64_t{sampleRate} * durationMs / 1000);
    // At 44100 Hz the fade is 220 samples; half the count caps it so that the two fades of a very
    // short tone cannot overlap.
    const std::size_t fade = std::min<std::size_t>(count / 2, sampleRate / 200);  // 5 ms
    constexpr double level = 0.4 * 32767;
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        double envelope = 1.0;
        // The first and last samples get an envelope of 0. With a fade of 0 neither branch runs,
        // so nothing divides by zero.
        if (i < fade)
            envelope = static_cast<double>(i) / fade;
        else if (count - i <= fade)
            envelope = static_cast<double>(count - i - 1) / fade;
        const double phase =
            2 * std::numbers::pi * frequencyHz * static_cast<double>(i) / sampleRate;
        samples[i] = static_cast<std::int16_t>(std::lround(level * envelope * std::sin(phase)));
    }
    return samples;
}

}  // namespace basics
