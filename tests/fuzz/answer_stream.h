// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The bytes of one fuzz input, read from the front: first what a call does, then, at each packet
// the library writes, what the programmer answers. A recording of real exchanges writes the same
// layout, so that it can seed the fuzzer.
//
// Answer to one written packet:
//   head   bit 0: an answer comes; bits 1-2: delay bucket (0, 5, 100, 2500 ms);
//          bit 3: a second packet follows the first; bit 4: the length byte counts from 256
//   length 0 to 255 (plus 256 with bit 4 set, at most 512)
//   bytes  the raw packet, its two header bytes included (zeros once the input has ended)
// The second packet, if any, has its own length byte and bytes, with the same delay.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "usb/clock.h"

namespace tavox::fuzz {

inline constexpr std::array<Millis, 4> kDelayBuckets{Millis{0}, Millis{5}, Millis{100},
                                                     Millis{2500}};
inline constexpr std::size_t kMaxAnswer = 512;

class InputStream {
  public:
    InputStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return Empty() ? 0 : data_[pos_++]; }
    std::uint16_t Word() {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

struct Answer {
    bool present = false;
    Millis delay{0};
    std::vector<std::vector<std::uint8_t>> packets;
};

// Reads one answer; an ended input answers nothing.
Answer ReadAnswer(InputStream& in);

// Appends the encoding of `packets` (each at most kMaxAnswer bytes; nothing when empty).
void WriteAnswer(std::vector<std::uint8_t>& out,
                 const std::vector<std::vector<std::uint8_t>>& packets);

}  // namespace tavox::fuzz
