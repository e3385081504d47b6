// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// One library call with a fresh result variable and a fresh text buffer, the text copied out at
// once. The buffer has the size the library promises never to exceed.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

#include "tavoxlink.h"

namespace basics {

struct Reply {
    std::int32_t result = 0;
    QString text;
};

class TextBuffer {
  public:
    char* data() { return bytes_.data(); }
    // The text as the library wrote it, 8-bit characters; always terminated.
    QString Text() {
        bytes_.back() = '\0';
        return QString::fromLatin1(bytes_.data());
    }

  private:
    std::array<char, TAVOX_TEXT_MAX> bytes_{};
};

// Runs `call(&result, text)` and returns both.
template <typename Call>
Reply CallLibrary(Call&& call) {
    Reply reply;
    TextBuffer buffer;
    call(&reply.result, buffer.data());
    reply.text = buffer.Text();
    return reply;
}

}  // namespace basics
