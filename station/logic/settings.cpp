// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "kit/ini/ini_editor.h"

namespace tavox::station {

namespace {

// Settles the ini file's path once, when the object is built, and keeps it in path_. Read and
// Write each open a fresh editor on that stored path, so the choice between the program's folder
// and the user's folder is not made again during the object's life.
constexpr const char* kFileName = "Tavo_DLLdemo.ini";
constexpr const char* kSection = "Setup";
constexpr const char* kKey = "ShowHint";

// An existing folder we may create files in.
bool Writable(const QString& folder) {
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

QString UserFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tavostation");
}

// The editor for the settings file at `path`.
void Point(kit::TIniEditor& editor, const QString& path) {
    editor.setFileName(path);
    editor.setFileLocation(kit::TFileLocation::PathInFileName);
}

}  // namespace

HintSetting::HintSetting(QString executable, QString userFolder) {
    kit::TIniEditor beside;
    if (!executable.isEmpty()) {
        beside.setExecutablePath(executable);
    }
    beside.setFileName(QLatin1String(kFileName));
    beside.setFileLocation(kit::TFileLocation::ApplicationPath);
    // Only the folder is tested, so the ini file itself need not exist yet.
    if (Writable(beside.folder())) {
        path_ = beside.fullPath();
        return;
    }
    const QString folder = userFolder.isEmpty() ? UserFolder() : userFolder;
    path_ = QDir(folder).filePath(QLatin1String(kFileName));
}

bool HintSetting::Read() const {
    kit::TIniEditor editor;
    Point(editor, path_);
    return editor.ReadBool(QLatin1String(kSection), QLatin1String(kKey), false);
}

void HintSetting::Write(bool showHint) const {
    // The constructor only computes the user folder's path, so the folder may still be missing
    // here. mkpath creates it with its parents and also succeeds when it already exists.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    kit::TIniEditor editor;
    Point(editor, path_);
    editor.WriteBool(QLatin1String(kSection), QLatin1String(kKey), showHint);
}

}  // namespace tavox::station
