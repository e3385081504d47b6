// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#pragma once

#include "binding/tavox_functions.h"

namespace basics {

// The export ordinals of the functions the demonstration calls.
namespace ordinal {
inline constexpr int DownOverBlockF = 9;
inline constexpr int GetProgStatus = 16;
inline constexpr int GetFuses = 20;
inline constexpr int EraseDevice = 27;
inline constexpr int VerifyDevice = 28;
inline constexpr int ProgDevice = 29;
inline constexpr int GetTargVolt = 31;
inline constexpr int CloseAfile = 32;
inline constexpr int GetProjParams = 34;
inline constexpr int OpenAfile = 35;
inline constexpr int GetFileNames = 38;
inline constexpr int DeleteAfile = 39;
inline constexpr int DownloadFile = 40;
inline constexpr int ReleaseTarget = 41;
inline constexpr int InitChannel = 43;
inline constexpr int GetProgIDs = 44;
inline constexpr int AbortAll = 45;
}  // namespace ordinal

// Every interface function from `table`, indexed by export ordinal (entry k holds the function
// with ordinal k), as the library's TavoxLinkOrdinals is. The message-pump hook has no ordinal
// and is passed in.
TavoxFunctions BindByOrdinal(const void* const* table, void (*setMessagePump)(TavoxMessagePump));

}  // namespace basics
