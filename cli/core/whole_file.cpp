// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "whole_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tavox::cli {
namespace {

// Replaces a file by way of a temporary one in the same folder, and tests beforehand whether a
// path can be written or read. A WholeFile goes from its constructor, which opens the temporary
// file, through its Write calls to one Commit, which sets the mode, syncs and renames over the
// target. fd_ and temp_ record what the destructor still has to close and remove, so an exception
// before the rename leaves the target as it was.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// For "out/a.img" this gives "out/.a.img.XXXXXX"; staying in the same folder keeps the later
// rename within one directory.
std::string TempNameFor(const std::filesystem::path& path) {
    return (FolderOf(path) / ("." + path.filename().string() + ".XXXXXX")).string();
}

// Read once before main, while the process has one thread: umask can only be read by setting it.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
const mode_t kUmask = CurrentUmask();

}  // namespace

WholeFile::WholeFile(std::filesystem::path path)
    : path_(std::move(path)), temp_(TempNameFor(path_)) {
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        temp_.clear();
        Failed(errno);
    }
}

WholeFile::~WholeFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

void WholeFile::Failed(int error) {
    throw std::runtime_error(
        fmt::format("cannot write {}: {}", path_.string(), std::strerror(error)));
}

void WholeFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing and sets no error is reported as a full disk rather than
        // tried forever.
        if (n <= 0)
            Failed(n < 0 ? errno : ENOSPC);
        // write may take fewer bytes than it was offered, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void WholeFile::Commit() {
    // A file made by mkostemp is private to its owner; an image is an ordinary file.
    if (::fchmod(fd_, 0666 & ~kUmask) != 0 || ::fsync(fd_) != 0)
        Failed(errno);
    // Given up before the close, so the destructor does not close the same number again when close
    // reports an error.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        Failed(errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0)
        Failed(errno);
    temp_.clear();
}

std::string WhyNotWritable(const std::filesystem::path& path) {
    std::string temp = TempNameFor(path);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    // A temporary file can be made beside a folder, but rename cannot put a file in the folder's
    // place.
    if (std::error_code ec; std::filesystem::is_directory(path, ec))
        return "it is a folder";
    return {};
}

std::string WhyNotReadable(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info {};
    std::string why;
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
    } else {
        char chunk[4096];
        for (;;) {
            // The bytes are thrown away: a read error in the middle of a file shows only when that
            // part is read.
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                why = std::strerror(errno);
            if (got <= 0)
                break;
        }
    }
    ::close(fd);
    return why;
}

}  // namespace tavox::cli
