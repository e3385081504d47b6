// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A file that is written whole or not at all: the bytes go to a temporary name beside it, which
// replaces the file only once every byte is on disk. A full disk leaves the old file (or none)
// and a message, never half an image.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavox::cli {

class WholeFile {
  public:
    // Creates the temporary file; throws std::runtime_error ("cannot write PATH: reason").
    explicit WholeFile(std::filesystem::path path);
    ~WholeFile();  // removes the temporary file unless committed
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    void Write(std::string_view bytes);  // throws as the constructor does
    void Commit();                       // syncs and renames; throws as the constructor does

  private:
    [[noreturn]] void Failed(int error);

    std::filesystem::path path_;
    std::string temp_;
    int fd_ = -1;
};

// Empty when a file can be created at `path` (tried with a temporary file that is removed at
// once); otherwise the reason ("No such file or directory").
std::string WhyNotWritable(const std::filesystem::path& path);

// Empty when `path` is a regular file whose every byte can be read; otherwise the reason
// ("Permission denied", "not a regular file").
std::string WhyNotReadable(const std::filesystem::path& path);

}  // namespace tavox::cli
