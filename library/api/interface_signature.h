// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The calling convention every exported function keeps, as compile-time checks: any caller that
// binds by name or by ordinal relies on it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "api/tavoxlink.h"

namespace tavox {

template <typename Parameter>
inline constexpr bool kInterfaceParameter =
    std::is_same_v<Parameter, std::int32_t> || std::is_same_v<Parameter, std::uint32_t> ||
    std::is_pointer_v<Parameter>;

template <typename... Parameters>
struct LastTwo {
    static constexpr bool kResultAndText = false;
};
template <typename A, typename B>
struct LastTwo<A, B> {
    static constexpr bool kResultAndText =
        std::is_same_v<A, std::int32_t*> && std::is_same_v<B, char*>;
};
template <typename First, typename... Rest>
struct LastTwo<First, Rest...> : LastTwo<Rest...> {};

template <typename Function>
inline constexpr bool kInterfaceFunction = false;

// No return value; only 32-bit values and pointers; the result variable and the text buffer
// last (AbortAll alone takes nothing).
template <typename... Parameters>
inline constexpr bool kInterfaceFunction<void (*)(Parameters...)> =
    sizeof...(Parameters) == 0 ||
    ((kInterfaceParameter<Parameters> && ...) && LastTwo<Parameters...>::kResultAndText);

// Ordinals run from 1 without gaps in the order of the list, so that the ordinal table, filled
// in list order, has each function at its own ordinal.
constexpr bool OrdinalsDense() {
    int expected = 1;
    bool dense = true;
#define TAVOX_CHECK_NEXT(ordinal, name) dense = dense && (ordinal) == expected++;
    TAVOXLINK_FUNCTIONS(TAVOX_CHECK_NEXT)
#undef TAVOX_CHECK_NEXT
    return dense && expected - 1 == TAVOX_ORDINAL_COUNT;
}

}  // namespace tavox
