// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ordinal_calls.h"

#include <type_traits>

namespace tavox::test {
namespace {

using std::int32_t;
using std::uint8_t;

// One way to pass the arguments per prototype; every prototype of the interface has one, so a
// new function with a new shape does not compile here until it gets its own.
template <typename Data>
void Pass(void (*f)(int32_t, Data*, int32_t, int32_t, int32_t*, char*), const OrdinalArgs& a) {
    f(a.channel, a.data, a.address, a.count, a.result, a.text);
}
template <typename Data>
void Pass(void (*f)(int32_t, Data*, int32_t, int32_t*, char*), const OrdinalArgs& a) {
    f(a.channel, a.data, a.address, a.result, a.text);
}
void Pass(void (*f)(int32_t, int32_t*, char*), const OrdinalArgs& a) {
    f(a.channel, a.result, a.text);
}
void Pass(void (*f)(int32_t, const char*, int32_t*, char*), const OrdinalArgs& a) {
    f(a.channel, a.fileName, a.result, a.text);
}
void Pass(void (*f)(int32_t, std::uint32_t, int32_t*, int32_t*, char*), const OrdinalArgs& a) {
    f(a.channel, a.selector, a.value, a.result, a.text);
}
void Pass(void (*f)(int32_t, int32_t*, int32_t*, char*), const OrdinalArgs& a) {
    f(a.channel, a.value, a.result, a.text);
}
void Pass(void (*f)(int32_t*, char*), const OrdinalArgs& a) {
    f(a.value, a.text);
}
void Pass(void (*f)(), const OrdinalArgs&) {
    f();
}

template <typename Function>
struct Shape;
template <typename... Parameters>
struct Shape<void (*)(Parameters...)> {
    static constexpr bool kData =
        ((std::is_same_v<Parameters, uint8_t*> || std::is_same_v<Parameters, const uint8_t*>) ||
         ...);
    static constexpr bool kName = (std::is_same_v<Parameters, const char*> || ...);
    static constexpr Needs kNeeds = kData ? Needs::Data : kName ? Needs::Name : Needs::Nothing;
    // channel, data, address, count, result, text
    static constexpr bool kCount = kData && sizeof...(Parameters) == 6;
};

#define TAVOX_TEST_ROW(ordinal, function)                                      \
    ExportedFunction{ordinal, #function, Shape<decltype(&::function)>::kNeeds, \
                     Shape<decltype(&::function)>::kCount,                     \
                     [](const OrdinalArgs& a) { Pass(&::function, a); }},

constexpr std::array<ExportedFunction, TAVOX_ORDINAL_COUNT> kExported = {
    TAVOXLINK_FUNCTIONS(TAVOX_TEST_ROW)};
#undef TAVOX_TEST_ROW

}  // namespace

const std::array<ExportedFunction, TAVOX_ORDINAL_COUNT>& ExportedFunctions() {
    return kExported;
}

// The longest a call may take on the virtual clock: its waits and pauses added up, with room.
Millis CallBound(int ordinal) {
    switch (ordinal) {
        case TAVOX_ORD_GetFileNames:  // ten tries of 2000 ms and more for each of fifteen names,
                                      // a separator after each: about 346 s for a programmer
                                      // that went silent
            return Millis{360'000};
        case TAVOX_ORD_DownloadFile:  // up to ten reads for each block of the file
            return Millis{120'000};
        case TAVOX_ORD_AbortAll:  // five attempts with resets and pauses for a silent programmer
            return Millis{80'000};
        default:
            return Millis{30'000};
    }
}

void CallByOrdinal(int ordinal, const OrdinalArgs& args) {
    kExported.at(static_cast<std::size_t>(ordinal - 1)).call(args);
}

}  // namespace tavox::test
