// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "protocol/card_name.h"

#include <algorithm>
#include <cctype>

namespace tavox::protocol {
namespace {

constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kCardBaseLength = 8;

std::string UpperAscii(std::string_view s) {
    std::string upper(s);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    return upper;
}

// `name` without its extension (from the last dot on).
std::string_view WithoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

std::string_view FileNamePart(std::string_view path) {
    // A drive ("C:"), also without a folder after it ("C:Board.pack"), is no part of the name.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        path.remove_prefix(2);
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string ProjectExtension(std::string_view path) {
    const std::string_view name = FileNamePart(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return UpperAscii(name.substr(dot, kMaxNameLength));
}

bool IsProjectExtension(std::string_view extension) {
    return extension == ".PACK" || extension == ".PAC" || extension.starts_with(".EN") ||
           extension.starts_with(".PK");
}

std::string CardName(std::string_view path) {
    const std::string_view name = FileNamePart(path).substr(0, kMaxNameLength);
    std::string base(WithoutExtension(name));
    std::erase(base, ' ');
    base.resize(std::min(base.size(), kCardBaseLength));
    // A dot still left in the cut name starts the extension that the PC file's one replaces.
    return std::string(WithoutExtension(base)) + ProjectExtension(path);
}

}  // namespace tavox::protocol
