// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The common frame of every exported channel function: channel guard with the busy flag, parameter
// check, and the text copied into the caller's buffer on every path. No exception leaves it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "channels/usb_reader.h"

namespace tavox {

// Copies `text` into the caller's buffer, cut to TAVOX_TEXT_MAX bytes with its terminating zero.
void CopyText(std::string_view text, char* buffer) noexcept;

// A copy of a caller's file name; null gives the empty string.
std::string CopyFileName(const char* fileName);

// A channel held for one call: the channel stays alive and its busy flag stays set until the
// claim ends.
class BusyClaim {
  public:
    BusyClaim() = default;
    explicit BusyClaim(std::shared_ptr<TUSBreader> reader) : reader_(std::move(reader)) {}
    ~BusyClaim() {
        if (reader_ != nullptr)
            reader_->Busy = false;
    }
    BusyClaim(BusyClaim&&) = default;
    BusyClaim& operator=(BusyClaim&&) = delete;
    BusyClaim(const BusyClaim&) = delete;
    BusyClaim& operator=(const BusyClaim&) = delete;

    explicit operator bool() const { return reader_ != nullptr; }
    TUSBreader& operator*() const { return *reader_; }

  private:
    std::shared_ptr<TUSBreader> reader_;
};

// The channel guard. When it passes, the channel is claimed: the busy check and the busy set are
// one step, so a second call gets "Busy" whatever thread it comes from. When it fails, result
// and text say why and the claim is empty.
BusyClaim GuardChannel(std::int32_t channel, std::int32_t& result, std::string& text);

// What the caller hears when something failed unexpectedly inside the library (out of memory).
void ReportInternalFailure(std::int32_t* result, char* text) noexcept;

// Runs one channel function: guard, `paramsOk`, `operation` on the claimed channel, text copy.
template <typename Operation>
void RunChannelFunction(std::int32_t channel, std::int32_t* result, char* text, bool paramsOk,
                        Operation&& operation) noexcept {
    try {
        std::int32_t ignored = 0;
        std::int32_t& res = result != nullptr ? *result : ignored;
        std::string message;
        if (const BusyClaim claim = GuardChannel(channel, res, message)) {
            if (!paramsOk) {
                res = ParmErr;
                message = "parameter error";
            } else {
                operation(*claim, res, message);
            }
        }
        CopyText(message, text);
    } catch (...) {
        ReportInternalFailure(result, text);
    }
}

}  // namespace tavox
