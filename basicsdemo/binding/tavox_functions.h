// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The library functions the demonstration calls, as one table of function pointers. The build
// that binds by name fills it from the exported names, the build that binds by ordinal from the
// library's ordinal table; the window only ever calls through this table.
#pragma once

#include <cstdint>

#include "tavoxlink.h"

namespace basics {

struct TavoxFunctions {
    void (*AbortAll)();
    void (*GetProgIDs)(std::int32_t* count, char* text);
    void (*InitChannel)(std::int32_t channel, std::int32_t* result, char* text);
    void (*GetFileNames)(std::int32_t channel, std::int32_t* result, char* text);
    void (*OpenAfile)(std::int32_t channel, const char* fileName, std::int32_t* result, char* text);
    void (*CloseAfile)(std::int32_t channel, std::int32_t* result, char* text);
    void (*DeleteAfile)(std::int32_t channel, const char* fileName, std::int32_t* result,
                        char* text);
    void (*EraseDevice)(std::int32_t channel, std::int32_t* result, char* text);
    void (*GetTargVolt)(std::int32_t channel, std::int32_t* voltage, std::int32_t* result,
                        char* text);
    void (*DownOverBlockF)(std::int32_t channel, const std::uint8_t* data, std::int32_t address,
                           std::int32_t count, std::int32_t* result, char* text);
    void (*ProgDevice)(std::int32_t channel, std::int32_t* result, char* text);
    void (*VerifyDevice)(std::int32_t channel, std::int32_t* result, char* text);
    void (*GetFuses)(std::int32_t channel, std::uint32_t selector, std::int32_t* value,
                     std::int32_t* result, char* text);
    void (*DownloadFile)(std::int32_t channel, const char* fileName, std::int32_t* result,
                         char* text);
    void (*GetProjParams)(std::int32_t channel, const char* fileName, std::int32_t* result,
                          char* text);
    void (*GetProgStatus)(std::int32_t channel, std::int32_t* result, char* text);
    void (*ReleaseTarget)(std::int32_t channel, std::int32_t* result, char* text);
    // Not one of the interface functions: the hook through which the library lets the window
    // process its messages during the search and a download.
    void (*SetMessagePump)(TavoxMessagePump pump);
};

}  // namespace basics
