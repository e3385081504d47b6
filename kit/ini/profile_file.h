// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

namespace tavox::kit {

// The profile-file operations on one INI file by its path. Each opens and closes the file;
// a change is written to a temporary file beside it that then replaces it, so the file is
// never left half written. Failures are silent: a read yields the default, a write leaves
// the file as it was (also when the file exists but cannot be read).
namespace profile {

QString readEntry(const QString& path, const QString& section, const QString& key,
                  const QString& defaultValue);
void writeEntry(const QString& path, const QString& section, const QString& key,
                const QString& value);
void deleteEntry(const QString& path, const QString& section, const QString& key);
void deleteSection(const QString& path, const QString& section);
void clearSection(const QString& path, const QString& section);
QStringList listKeys(const QString& path, const QString& section);
QStringList listSections(const QString& path);

}  // namespace profile
}  // namespace tavox::kit
