// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// How a project file on the PC is recognised and named on the memory card.
#pragma once

#include <string>
#include <string_view>

namespace tavox::protocol {

// The file name part of a path: what follows its last '/' or '\'. Backslashes count as
// separators because a card name cannot hold one and callers may pass Windows-style paths.
std::string_view FileNamePart(std::string_view path);

// The extension of the file name part, from its last dot on, upper-cased and cut to 64
// characters; empty when the name has no dot.
std::string ProjectExtension(std::string_view path);

// ".PACK", ".PAC", or anything beginning ".EN" or ".PK" (an upper-cased extension).
bool IsProjectExtension(std::string_view extension);

// The short name under which the programmer stores the file: the name without extension and
// blanks, cut to 8 characters, with the upper-cased extension of the PC file.
std::string CardName(std::string_view path);

}  // namespace tavox::protocol
