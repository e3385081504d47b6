// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "access_token.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tavox::dashboard {

// Loads the dashboard's token from its file and compares offered tokens with it. The type and
// permission checks and the read use one open descriptor, so they concern the same file even if
// its name is given to another meanwhile. Each check that fails throws, so a caller that gets a
// string back has a token of at least 16 printable characters.
std::string ReadAccessToken(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw std::runtime_error(
            fmt::format("cannot read the token file {}: {}", file.string(), std::strerror(errno)));
    struct stat st {};
    std::array<char, 512> buffer{};
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IRWXO) == 0)
        got = ::read(fd, buffer.data(), buffer.size());
    const bool others = (st.st_mode & S_IRWXO) != 0;
    ::close(fd);
    // Tested before `got`, which is still -1 for such a file because it was not read; the general
    // message below would hide the reason.
    if (others)
        throw std::runtime_error(fmt::format(
            "the token file {} may be read by others: chmod o-rwx it (owner and group only)",
            file.string()));
    if (got < 0)
        throw std::runtime_error(fmt::format("cannot read the token file {}", file.string()));
    std::string token(buffer.data(), static_cast<std::size_t>(got));
    // Without a line end find_first_of gives npos, and substr then keeps the whole text.
    token = token.substr(0, token.find_first_of("\r\n"));
    for (const char c : token) {
        if (c <= ' ' || c > '~')
            throw std::runtime_error(fmt::format(
                "the token in {} holds a space or a character that is not printable ASCII",
                file.string()));
    }
    if (token.size() < 16)
        throw std::runtime_error(fmt::format(
            "the token in {} is shorter than 16 characters: too easy to guess", file.string()));
    return token;
}

bool SameToken(std::string_view offered, std::string_view token) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must be equal
    // first.
    return offered.size() == token.size() &&
           CRYPTO_memcmp(offered.data(), token.data(), token.size()) == 0;
}

}  // namespace tavox::dashboard
