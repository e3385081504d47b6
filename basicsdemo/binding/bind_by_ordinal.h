// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#pragma once

#include "binding/tavox_functions.h"

namespace basics {

// Every interface function from `table`, indexed by export ordinal (entry k holds the function
// with ordinal k), as the library's TavoxLinkOrdinals is. The message-pump hook has no ordinal
// and is passed in.
TavoxFunctions BindByOrdinal(const void* const* table, void (*setMessagePump)(TavoxMessagePump));

}  // namespace basics
