// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/ini/profile_file.h"

#include <functional>
#include <optional>

#include <QFile>
#include <QSaveFile>

#include "kit/ini/ini_document.h"

namespace tavox::kit::profile {

namespace {

// The file's lines; an empty document when it does not exist; nullopt when it exists but
// cannot be read, so that no write replaces a file it could not see.
std::optional<IniDocument> load(const QString& path) {
    QFile file(path);
    // A missing file counts as an empty one, which lets the first write create it.
    if (!file.exists()) {
        return IniDocument{};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return IniDocument::parse(file.readAll());
}

// The common path of all edits: load, let `edit` alter the document in place, and write it back if
// its text has changed. `edit` returns false to say that there is nothing to write.
void change(const QString& path, const std::function<bool(IniDocument&)>& edit) {
    std::optional<IniDocument> doc = load(path);
    if (!doc) {
        return;
    }
    // Taken from the parsed document and not from the raw bytes, so a difference that comes from
    // parsing and serialising alone does not cause a write. It must precede the edit, which alters
    // the same document.
    const QByteArray before = doc->serialise();
    if (!edit(*doc)) {
        return;
    }
    const QByteArray after = doc->serialise();
    // Equal text is not enough when the file does not exist yet: it is then still written, so that
    // the file comes into being.
    if (after == before && QFile::exists(path)) {
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    if (file.write(after) != after.size()) {
        // After cancelWriting(), commit() fails and drops the temporary file, so the old file
        // stays in place.
        file.cancelWriting();
    }
    file.commit();
}

}  // namespace

QString readEntry(const QString& path, const QString& section, const QString& key,
                  const QString& defaultValue) {
    const std::optional<IniDocument> doc = load(path);
    if (!doc) {
        return defaultValue;
    }
    return doc->value(section, key).value_or(defaultValue);
}

void writeEntry(const QString& path, const QString& section, const QString& key,
                const QString& value) {
    change(path, [&](IniDocument& doc) {
        doc.setValue(section, key, value);
        return true;
    });
}

void deleteEntry(const QString& path, const QString& section, const QString& key) {
    // load() would present a missing file as an empty document; stopping here ensures that a
    // delete never creates a file, whatever the removal returns.
    if (!QFile::exists(path)) {
        return;
    }
    change(path, [&](IniDocument& doc) { return doc.removeKey(section, key); });
}

void deleteSection(const QString& path, const QString& section) {
    if (!QFile::exists(path)) {
        return;
    }
    change(path, [&](IniDocument& doc) { return doc.removeSection(section); });
}

void clearSection(const QString& path, const QString& section) {
    // There is no test for a missing file as in the deletes, so initialising a section can create
    // the file.
    change(path, [&](IniDocument& doc) {
        doc.clearSection(section);
        return true;
    });
}

QStringList listKeys(const QString& path, const QString& section) {
    const std::optional<IniDocument> doc = load(path);
    // A file that cannot be read gives an empty list, which the caller cannot tell from a section
    // without keys.
    return doc ? doc->keys(section) : QStringList{};
}

QStringList listSections(const QString& path) {
    const std::optional<IniDocument> doc = load(path);
    return doc ? doc->sections() : QStringList{};
}

}  // namespace tavox::kit::profile
