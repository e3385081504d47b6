// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The programmer's memory card: up to 15 project files, kept in memory or, when a bench names a
// folder, in that folder (read at start, every change written through).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bytes.h"

namespace tavox::sim {

struct CardFile {
    std::string name;
    Bytes data;
    std::int32_t downloaded = 0;   // day count times 100
    std::uint32_t programmed = 0;  // devices programmed from it since the start
};

class MemoryCard {
  public:
    MemoryCard() = default;

    // Binds the card to a folder and reads the files in it. False, with the reason, when the
    // folder cannot be made or read.
    bool UseFolder(const std::filesystem::path& folder, std::string& error);

    // Names are compared without regard to case, as on the card's file system.
    CardFile* Find(std::string_view name);
    const CardFile* Find(std::string_view name) const;
    bool Full() const;
    // False when the name is not allowed, already there, the card is full or the folder
    // cannot be written.
    bool Add(CardFile file);
    bool Remove(std::string_view name);
    bool Replace(std::string_view name, Bytes data);

    // The names matching a pattern ("*.*" is every file), in card order.
    std::vector<std::string> List(std::string_view pattern) const;

    // A name the card accepts: 1 to 64 printable characters, no path separators, not starting
    // with a dot. A host sends these names; none may reach outside the card's folder.
    static bool ValidName(std::string_view name);

  private:
    bool WriteThrough(const CardFile& file) const;

    std::vector<CardFile> files_;
    std::optional<std::filesystem::path> folder_;
};

}  // namespace tavox::sim
