// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "host_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace tavox::store {

// Answers with a usable name even when a lookup fails: the station falls back from the environment
// to the host name and then to "?", the operator from the account name to the numeric user id.
std::string HostName() {
    std::array<char, 256> name{};
    // One byte less than the zeroed array is offered, so a cut-off name still ends in a zero.
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return "?";
    return name.data();
}

std::string StationName() {
    const char* chosen = std::getenv("TAVOX_STATION");
    if (chosen == nullptr)
        return HostName();
    const std::string_view name(chosen);
    const bool printable =
        !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
            // The cast lets bytes from 0x80 up pass, and with them UTF-8 names; the limit of 64
            // counts bytes, not letters.
            return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
        });
    return printable ? std::string(name) : HostName();
}

std::string LoginName() {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    // A user id without an account is no error but leaves found null, so both are checked.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr)
        return found->pw_name;
    return std::to_string(::getuid());
}

}  // namespace tavox::store
