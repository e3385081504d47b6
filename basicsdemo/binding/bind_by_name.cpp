// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "binding/bind_by_name.h"

namespace basics {

TavoxFunctions BindByName() {
    TavoxFunctions f{};
#define BASICS_BIND_BY_NAME(function) f.function = &::function;
    BASICS_LIBRARY_FUNCTIONS(BASICS_BIND_BY_NAME)
#undef BASICS_BIND_BY_NAME
    f.SetMessagePump = &::TavoxLinkSetMessagePump;
    return f;
}

}  // namespace basics
