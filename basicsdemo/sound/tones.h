// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The sounds of the demonstration: the system's default beep and tones of a given frequency and
// length. An interface, so that tests can record what would have sounded.
#pragma once

namespace basics {

class Tones {
  public:
    virtual ~Tones() = default;
    virtual void DefaultBeep() = 0;
    // Queued behind tones still playing; returns at once.
    virtual void Tone(int frequencyHz, int durationMs) = 0;
};

}  // namespace basics
