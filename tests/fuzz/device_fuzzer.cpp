// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A device that lies: every answer of the two programmers, and the calls made on them, come
// from the fuzz input.
#include <cstddef>
#include <cstdint>

#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* const harness = new tavox::fuzz::Harness;
    harness->Run(data, size);
    return 0;
}
