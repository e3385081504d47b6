// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include <QString>

namespace tavox::kit {

enum class TFileLocation : std::uint8_t { ApplicationPath, WindowsPath, PathInFileName };

// The system configuration folder, where a WindowsPath settings file lies.
inline constexpr const char* kSystemFolder = "/etc";

// The running program's own file path ("" when it cannot be found).
QString executablePath();

// The folder for a file location, ending in a separator, or empty.
QString folderFor(TFileLocation location, const QString& executable, const QString& systemFolder);

// The settings file's full path from the folder and the name as given: a drive-qualified
// name or an empty folder use the name itself; a leading separator of the name is dropped
// (the name stays inside the folder); ".INI" is added when the path has no full stop at all.
QString fullIniPath(const QString& folder, const QString& fileName);

}  // namespace tavox::kit
