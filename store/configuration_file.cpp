// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "configuration_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "store_error.h"

namespace tavox::store {
namespace {

// Larger is no configuration file of ours.
constexpr std::size_t kLargestFile = 64 * 1024;

// Returns a view into the caller's text, not a copy, so that text must outlive the result. A '\r'
// is dropped at the end only, which lets files with CRLF line ends read like the others.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The match is exact and minds case: "DB" is an unknown key.
bool IsKnownKey(std::string_view key) {
    return std::any_of(std::begin(kConfigurationKeys), std::end(kConfigurationKeys),
                       [&](const char* known) { return key == known; });
}

// A key as the file has it, fit for a terminal.
std::string Shown(std::string_view key) {
    std::string out;
    for (const char c : key)
        out += c >= 0x20 && c < 0x7F ? c : '?';
    return out;
}

std::string KnownKeys() {
    std::string keys;
    for (const char* key : kConfigurationKeys)
        keys += (keys.empty() ? "" : ", ") + std::string(key);
    return keys;
}

// Someone other than root and this user could put their own store, or their own server,
// into the file: the owner must be one of the two, and nobody else may write it.
void CheckOwnership(const struct stat& info, const std::string& what, const std::string& name,
                    bool isFolder) {
    // The effective user, because that is the identity whose rights decide what this process can
    // open.
    const uid_t self = ::geteuid();
    if (info.st_uid != 0 && info.st_uid != self) {
        throw StoreRefusal(fmt::format(
            "the configuration {} {} belongs to user {}, neither root nor the user who runs "
            "this: it is not used",
            what, name, info.st_uid));
    }
    // A folder such as /tmp that everyone may write but only an owner may rename in is safe.
    const bool sticky = isFolder && (info.st_mode & S_ISVTX) != 0;
    // The sticky bit excuses a folder only. A file with mode 0664 is refused for its group write
    // bit, one with 0644 passes, and a folder with 1777 passes.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky) {
        // The mask drops the file type bits from st_mode, so the message shows 0664 and not
        // 100664.
        throw StoreRefusal(fmt::format(
            "the configuration {} {} may be written by others than its owner (mode {:04o}): it "
            "is not used; make it writable by its owner only (chmod go-w)",
            what, name, info.st_mode & 07777));
    }
}

// A read may return less than the buffer holds, so only a result of 0 counts as the end of the
// file.
std::string ReadWhole(int fd, const std::string& path) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that arrives before any data is no failure: the read is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw StoreRefusal(fmt::format("cannot read the configuration file {}: {}", path,
                                           std::strerror(errno)));
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked after each block, so a file that keeps growing is given up at most one buffer
        // past the limit. Exactly 65536 bytes are still accepted.
        if (text.size() > kLargestFile)
            throw StoreRefusal(fmt::format(
                "the configuration file {} is larger than {} KiB: it is no configuration file",
                path, kLargestFile / 1024));
    }
}

}  // namespace

std::string Configuration::Where(const std::string& key) const {
    const auto at = values.find(key);
    return fmt::format("{} line {}", path, at != values.end() ? at->second.line : 0);
}

// Works in two stages: the file is opened, checked and read whole, then its text is split into
// lines. The first mistake ends the reading with a StoreRefusal, so a caller gets either a
// complete Configuration or none.
std::optional<Configuration> ReadConfiguration(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Only a missing path counts as "no file". Other failures, such as a denied permission,
        // are refused, so that a file which exists is not taken for an absent one.
        if (errno == ENOENT)
            return std::nullopt;
        throw StoreRefusal(
            fmt::format("cannot read the configuration file {}: {}", path, std::strerror(errno)));
    }
    std::string text;
    // The descriptor is a plain int that nothing closes by itself: each refusal below must pass
    // through the catch, which closes it and throws on.
    try {
        struct stat info {};
        // Asks about the open descriptor, not the path, so the checks and the read concern the
        // same file even if the path is replaced meanwhile.
        if (::fstat(fd, &info) != 0)
            throw StoreRefusal(fmt::format("cannot read the configuration file {}: {}", path,
                                           std::strerror(errno)));
        if (S_ISDIR(info.st_mode))
            throw StoreRefusal(
                fmt::format("the configuration file {} is a folder: give the file itself", path));
        if (!S_ISREG(info.st_mode))
            throw StoreRefusal(fmt::format("the configuration file {} is no regular file", path));
        CheckOwnership(info, "file", path, false);
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // A bare name such as "tavox.conf" has an empty parent path, and stat would fail on that.
        if (folder.empty())
            folder = ".";
        struct stat folderInfo {};
        if (::stat(folder.c_str(), &folderInfo) != 0)
            throw StoreRefusal(
                fmt::format("cannot read the folder of the configuration file "
                            "{}: {}",
                            path, std::strerror(errno)));
        CheckOwnership(folderInfo, "folder", folder.string(), true);
        text = ReadWhole(fd, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);

    // Catches blanks and line ends only: a file of nothing but comments passes and gives a
    // Configuration without values.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw StoreRefusal(fmt::format(
            "the configuration file {} is empty: give db = LOCATION, or remove the file", path));
    // Left in, the mark would stick to the first line, and its key would be reported as unknown
    // although it looks right.
    if (text.starts_with("\xEF\xBB\xBF"))
        throw StoreRefusal(fmt::format(
            "{} line 1: the file starts with a byte order mark: save it as UTF-8 without one",
            path));

    Configuration configuration{path, {}};
    std::string_view rest = text;
    // The count rises on skipped lines too, so the numbers match what an editor shows.
    for (int number = 1; !rest.empty(); ++number) {
        // Without a further newline find gives npos, and the minimum makes the rest the last line.
        // For "db = a\nx" end is 6 and 7 characters go; then end is 1, and the removal is clipped
        // from 2 to 1.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = Trimmed(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.empty() || line.front() == '#')
            continue;
        // The first '=' splits the line, so a value may hold more of them: "db = x?a=b" gives
        // "x?a=b".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw StoreRefusal(fmt::format("{} line {}: expected KEY = VALUE", path, number));
        const std::string key(Trimmed(line.substr(0, equals)));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        // This comes before the other checks on the key, so the messages below can print it
        // without Shown().
        if (!IsKnownKey(key))
            throw StoreRefusal(fmt::format("{} line {}: unknown key '{}' (the keys are {})", path,
                                           number, Shown(key), KnownKeys()));
        if (const auto before = configuration.values.find(key);
            before != configuration.values.end())
            throw StoreRefusal(fmt::format("{} line {}: {} is given again (first on line {})", path,
                                           number, key, before->second.line));
        if (value.empty())
            throw StoreRefusal(fmt::format("{} line {}: {} is empty", path, number, key));
        // A '#' is refused anywhere in the value, even without a blank before it, as in "a#b".
        if (value.find('#') != std::string_view::npos)
            throw StoreRefusal(fmt::format(
                "{} line {}: a value holds no comment: put the comment on a line of its own", path,
                number));
        // The value is copied because the view points into the local text, which ends with this
        // function.
        configuration.values[key] = {std::string(value), number};
    }
    return configuration;
}

}  // namespace tavox::store
