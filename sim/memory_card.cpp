// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/memory_card.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "sim/dos_time.h"
#include "sim/wire.h"

namespace tavox::sim {
namespace {

// Keeps the card's files in files_ and, once UseFolder has bound a folder, mirrors them there.
// Add, Replace and Remove change the folder first and the list only if that succeeds, so a
// reported failure leaves the list as it was. Lookups ignore case through SameName, and ValidName
// decides which names may be joined to the folder path. A pointer from Find leads into files_ and
// must not be kept across an Add or Remove.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // toupper is undefined for negative values other than EOF, hence the casts from
               // char.
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// An empty file gives empty data; nullopt means it could not be opened or read.
std::optional<Bytes> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

// When a file in the card's folder was last written, as the card's day count.
std::int32_t ModifiedDay(const std::filesystem::path& path) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    // If the file's time cannot be read, the current time stands in.
    const auto when = ec ? std::chrono::system_clock::now()
                         : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                               std::chrono::file_clock::to_sys(written));
    return DayCountTimes100(LocalTime(when));
}

}  // namespace

bool MemoryCard::ValidName(std::string_view name) {
    // Refusing a leading dot also rules out "." and "..".
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Accepts 0x21 to 0x7E, so spaces, control characters and non-ASCII bytes are refused.
        return u > 0x20 && u < 0x7F && c != '/' && c != '\\' && c != ':' && c != '*' && c != '?' &&
               c != '"' && c != '<' && c != '>' && c != '|';
    });
}

bool MemoryCard::UseFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // This test decides, not the result of the creation, so a folder that already exists is fine.
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "card folder " + folder.string() + " cannot be used";
        return false;
    }
    folder_ = folder;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && ValidName(entry.path().filename().string())) {
            found.push_back(entry.path());
        }
    }
    if (ec) {
        error = "card folder " + folder.string() + " cannot be read";
        return false;
    }
    // Directory order is unspecified. Sorting gives the same slots at each start and settles which
    // files are left out when there are more than the card holds.
    std::sort(found.begin(), found.end());
    for (const auto& path : found) {
        if (Full())
            break;
        std::optional<Bytes> data = ReadFile(path);
        // An unreadable file is skipped and does not fail the whole card.
        if (!data)
            continue;
        files_.push_back({path.filename().string(), std::move(*data), ModifiedDay(path), 0});
    }
    return true;
}

CardFile* MemoryCard::Find(std::string_view name) {
    auto it = std::find_if(files_.begin(), files_.end(),
                           [&](const CardFile& f) { return SameName(f.name, name); });
    return it == files_.end() ? nullptr : &*it;
}

const CardFile* MemoryCard::Find(std::string_view name) const {
    // The cast only reuses the search: Find changes nothing, and the result goes out as const
    // again.
    return const_cast<MemoryCard*>(this)->Find(name);
}

bool MemoryCard::Full() const {
    return files_.size() >= kCardSlots;
}

bool MemoryCard::WriteThrough(const CardFile& file) const {
    // Without a folder the card lives in memory alone, and that counts as success.
    if (!folder_)
        return true;
    std::ofstream out(*folder_ / file.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data.data()),
              static_cast<std::streamsize>(file.data.size()));
    return static_cast<bool>(out);
}

// A name differing only in case from an existing one is a duplicate. All tests come before the
// write, so a refused file never touches the folder.
bool MemoryCard::Add(CardFile file) {
    if (!ValidName(file.name) || Find(file.name) != nullptr || Full())
        return false;
    if (!WriteThrough(file))
        return false;
    files_.push_back(std::move(file));
    return true;
}

bool MemoryCard::Remove(std::string_view name) {
    auto it = std::find_if(files_.begin(), files_.end(),
                           [&](const CardFile& f) { return SameName(f.name, name); });
    if (it == files_.end())
        return false;
    if (folder_) {
        std::error_code ec;
        // A file already missing from the folder is not an error here, so its entry still goes.
        std::filesystem::remove(*folder_ / it->name, ec);
        if (ec)
            return false;
    }
    files_.erase(it);
    return true;
}

bool MemoryCard::Replace(std::string_view name, Bytes data) {
    CardFile* file = Find(name);
    if (file == nullptr)
        return false;
    // Works on a copy so that a failed write leaves the entry unchanged. The name, download day
    // and programmed count carry over.
    CardFile updated = *file;
    updated.data = std::move(data);
    if (!WriteThrough(updated))
        return false;
    *file = std::move(updated);
    return true;
}

std::vector<std::string> MemoryCard::List(std::string_view pattern) const {
    // fnmatch needs a terminated string, which a string_view does not promise.
    const std::string glob(pattern);
    // On the card's file system "*.*" means every file, with or without an extension.
    const bool all = glob == "*.*" || glob == "*";
    std::vector<std::string> names;
    for (const CardFile& f : files_) {
        // Matching ignores case like the lookups, so "*.hex" finds "A.HEX".
        if (all || fnmatch(glob.c_str(), f.name.c_str(), FNM_CASEFOLD) == 0) {
            names.push_back(f.name);
        }
    }
    return names;
}

}  // namespace tavox::sim
