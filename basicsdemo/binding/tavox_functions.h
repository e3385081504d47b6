// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The library functions the demonstration calls, as one table of function pointers. The build
// that binds by name fills it from the exported names, the build that binds by ordinal from the
// library's ordinal table; the window only ever calls through this table.
#pragma once

#include "tavoxlink.h"

namespace basics {

// The 17 interface functions the demonstration calls.
// clang-format off
#define BASICS_LIBRARY_FUNCTIONS(X) \
    X(AbortAll)                     \
    X(GetProgIDs)                   \
    X(InitChannel)                  \
    X(GetFileNames)                 \
    X(OpenAfile)                    \
    X(CloseAfile)                   \
    X(DeleteAfile)                  \
    X(EraseDevice)                  \
    X(GetTargVolt)                  \
    X(DownOverBlockF)               \
    X(ProgDevice)                   \
    X(VerifyDevice)                 \
    X(GetFuses)                     \
    X(DownloadFile)                 \
    X(GetProjParams)                \
    X(GetProgStatus)                \
    X(ReleaseTarget)
// clang-format on

// Each member has the type of the library function of its name.
struct TavoxFunctions {
#define BASICS_FUNCTION_MEMBER(function) decltype(&::function) function;
    BASICS_LIBRARY_FUNCTIONS(BASICS_FUNCTION_MEMBER)
#undef BASICS_FUNCTION_MEMBER
    // Not one of the interface functions: the hook through which the library lets the window
    // process its messages during the search and a download.
    decltype(&::TavoxLinkSetMessagePump) SetMessagePump;
};

}  // namespace basics
