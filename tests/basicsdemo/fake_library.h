// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for the library: the functions the demonstration binds, answering from a script and
// recording every call. One fake at a time is current; its functions are plain C functions so
// that the window calls them through the same function table as the real library.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "binding/tavox_functions.h"

namespace basics::test {

struct FakeAnswer {
    std::int32_t result = resOk;
    std::string text;
    std::int32_t value = 0;        // GetFuses, GetTargVolt; the count of GetProgIDs
    std::function<void()> during;  // runs while the call is in progress
};

struct FakeCall {
    std::string function;
    std::int32_t channel = 0;
    std::string argument;  // file name, fuse selector, or "address:data:count" of a patch
    bool operator==(const FakeCall&) const = default;
};

class FakeLibrary {
  public:
    FakeLibrary();
    ~FakeLibrary();
    FakeLibrary(const FakeLibrary&) = delete;
    FakeLibrary& operator=(const FakeLibrary&) = delete;

    // The function table of the fake.
    static TavoxFunctions Functions();
    // The fake function of that name, or null.
    static const void* ByName(const std::string& function);

    // The next call of `function` answers this; calls with no answer queued repeat the last
    // answer set with Always, or resOk with an empty text.
    void Next(const std::string& function, FakeAnswer answer);
    void Always(const std::string& function, FakeAnswer answer);

    const std::vector<FakeCall>& Calls() const { return calls_; }
    std::vector<std::string> CalledFunctions() const;
    void ClearCalls() { calls_.clear(); }

    // Used by the fake functions.
    static FakeLibrary& Current();
    FakeAnswer Take(const std::string& function, std::int32_t channel, std::string argument = {});

  private:
    std::map<std::string, std::deque<FakeAnswer>> next_;
    std::map<std::string, FakeAnswer> always_;
    std::vector<FakeCall> calls_;
};

}  // namespace basics::test
