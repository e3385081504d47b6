// The common frame of every exported channel function: channel guard, parameter check, busy
// flag, and the text copied into the caller's buffer on every path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "channels/usb_reader.h"

namespace tavox {

// Copies `text` into the caller's buffer, cut to TAVOX_TEXT_MAX bytes with its terminating zero.
void CopyText(std::string_view text, char* buffer);

// A copy of a caller's file name; null gives the empty string.
std::string CopyFileName(const char* fileName);

// The channel guard: the channel, or null with result and text set.
TUSBreader* GuardChannel(std::int32_t channel, std::int32_t& result, std::string& text);

// Runs one channel function: guard, `paramsOk`, busy flag around `operation`, text copy.
// An exception from the operation never leaves the library and never leaves the flag set.
template <typename Operation>
void RunChannelFunction(std::int32_t channel, std::int32_t* result, char* text, bool paramsOk,
                        Operation&& operation);

// The outcome reported when an operation failed unexpectedly inside the library.
void ReportInternalFailure(std::int32_t& result, std::string& text);

template <typename Operation>
void RunChannelFunction(std::int32_t channel, std::int32_t* result, char* text, bool paramsOk,
                        Operation&& operation) {
    std::int32_t ignored = 0;
    std::int32_t& res = result != nullptr ? *result : ignored;
    std::string message;
    if (TUSBreader* reader = GuardChannel(channel, res, message)) {
        if (!paramsOk) {
            res = ParmErr;
            message = "parameter error";
        } else {
            reader->Busy = true;
            try {
                operation(*reader, res, message);
            } catch (...) {
                ReportInternalFailure(res, message);
            }
            reader->Busy = false;
        }
    }
    CopyText(message, text);
}

}  // namespace tavox
