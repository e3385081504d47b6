// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/ini/ini_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tavox::kit {

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

}  // namespace

QString executablePath() {
    std::error_code error;
    // On Linux this link leads to the running binary. The overload with an error code does not
    // throw; a failure becomes an empty path, for which folderFor() returns an empty folder.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : QString::fromStdString(exe.string());
}

QString folderFor(TFileLocation location, const QString& executable, const QString& systemFolder) {
    switch (location) {
        case TFileLocation::ApplicationPath: {
            // lastIndexOf() gives -1 for a missing separator, so the larger result is the last one
            // of either kind. In "/opt/app/tool" it is 8, and left(9) keeps "/opt/app/".
            const qsizetype last = std::max(executable.lastIndexOf(QLatin1Char('/')),
                                            executable.lastIndexOf(QLatin1Char('\\')));
            return last < 0 ? QString() : executable.left(last + 1);
        }
        case TFileLocation::WindowsPath:
            // An empty folder must stay empty: with a slash added it would become the root folder.
            if (systemFolder.isEmpty() || isSeparator(systemFolder.back())) {
                return systemFolder;
            }
            return systemFolder + QLatin1Char('/');
        case TFileLocation::PathInFileName:
            break;
    }
    return {};
}

QString fullIniPath(const QString& folder, const QString& fileName) {
    QString path;
    if (folder.isEmpty() || (fileName.size() >= 2 && fileName.at(1) == QLatin1Char(':'))) {
        path = fileName;
    } else if (!fileName.isEmpty() && isSeparator(fileName.front())) {
        path = folder + fileName.mid(1);
    } else {
        path = folder + fileName;
    }
    // The whole path is searched, not just the name: "/etc/" and "/tavox" give "/etc/tavox.INI",
    // but "/opt/app.d/tavox" stays as it is.
    if (!path.contains(QLatin1Char('.'))) {
        path += QLatin1String(".INI");
    }
    return path;
}

}  // namespace tavox::kit
