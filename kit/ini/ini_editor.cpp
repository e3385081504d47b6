// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/ini/ini_editor.h"

#include <QLocale>

#include "kit/ini/ini_convert.h"
#include "kit/ini/profile_file.h"

namespace tavox::kit {

namespace {

// A line break, or a bracket in a section name or an equals sign in a key name, would change
// the file's structure instead of the one entry: such names and values are not written.
bool breaksLine(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Each part is tested only for what could break its own place in the file: the key "a=b" is
// refused, while the value "a=b" or "x]" passes, as a value may hold anything but a line break.
bool fitsInFile(const QString& section, const QString& ident, const QString& value) {
    return !breaksLine(section) && !breaksLine(ident) && !breaksLine(value) &&
           !section.contains(QLatin1Char(']')) && !ident.contains(QLatin1Char('='));
}

}  // namespace

// folder_ starts empty and is filled by setFileLocation(); until that call fullPath() is built
// from the file name alone.
TIniEditor::TIniEditor(QObject* owner) : QObject(owner), executable_(executablePath()) {}

TIniEditor::~TIniEditor() = default;

void TIniEditor::setFileName(const QString& name) {
    if (name != fileName_) {
        fileName_ = name;
    }
}

void TIniEditor::setFileLocation(TFileLocation location) {
    fileLocation_ = location;
    // setExecutablePath() and setSystemFolder() leave folder_ as it is, so they must come before
    // this call to have an effect. A shortcut for an unchanged location would keep the old folder.
    folder_ = folderFor(location, executable_, systemFolder_);
}

QString TIniEditor::fullPath() const {
    return fullIniPath(folder_, fileName_);
}

QString TIniEditor::decimalSeparator() {
    return QLocale().decimalPoint();
}

bool TIniEditor::usable(const QString& section) const {
    // The test on the file name matters because fullIniPath() would still build a path without
    // one: the folder "/etc/" and an empty name give "/etc/.INI".
    return !section.isEmpty() && !fileName_.isEmpty();
}

bool TIniEditor::usable(const QString& section, const QString& ident) const {
    return usable(section) && !ident.isEmpty();
}

// ---- writing ----

void TIniEditor::WriteStr(const QString& section, const QString& ident, const QString& value) {
    // The typed writes and InitEntry() all end here, so this one test guards each write of a
    // single entry. A refused write is silent.
    if (usable(section, ident) && fitsInFile(section, ident, value)) {
        profile::writeEntry(fullPath(), section, ident, value);
    }
}

void TIniEditor::WriteBool(const QString& section, const QString& ident, bool value) {
    WriteStr(section, ident, boolToText(value));
}

void TIniEditor::WriteChar(const QString& section, const QString& ident, QChar value) {
    // A line feed or carriage return as the character is refused by WriteStr(), so the entry keeps
    // its old value.
    WriteStr(section, ident, QString(value));
}

void TIniEditor::WriteInt(const QString& section, const QString& ident, std::int32_t value) {
    WriteStr(section, ident, intToText(value));
}

void TIniEditor::WriteReal(const QString& section, const QString& ident, long double value) {
    WriteStr(section, ident, realToText(value, decimalSeparator()));
}

// ---- reading ----

QString TIniEditor::ReadStr(const QString& section, const QString& ident,
                            const QString& defaultValue) {
    // Names are not put through fitsInFile() here, since a read cannot change the file's
    // structure.
    if (!usable(section, ident)) {
        return defaultValue;
    }
    return profile::readEntry(fullPath(), section, ident, defaultValue);
}

bool TIniEditor::ReadBool(const QString& section, const QString& ident, bool defaultValue) {
    // The default makes the trip through text as well, so boolToText() and textToBool() must stay
    // each other's inverse, or a missing entry would no longer give the caller's default.
    return textToBool(ReadStr(section, ident, boolToText(defaultValue)));
}

QChar TIniEditor::ReadChar(const QString& section, const QString& ident, QChar defaultValue) {
    const QString text = ReadStr(section, ident, QString(defaultValue));
    // Only the first UTF-16 unit counts, so "yes" reads as 'y'. An entry that is there but empty
    // has no first character and gives the default.
    return text.isEmpty() ? defaultValue : text.front();
}

std::int32_t TIniEditor::ReadInt(const QString& section, const QString& ident,
                                 std::int32_t defaultValue) {
    // There are two ways to the default: a missing entry returns it as text, which is converted
    // back, and value_or() covers an entry whose text is not a number.
    return textToInt(ReadStr(section, ident, intToText(defaultValue))).value_or(defaultValue);
}

long double TIniEditor::ReadReal(const QString& section, const QString& ident,
                                 long double defaultValue) {
    // Taken once, so that the default is written as text and parsed back with the same separator.
    const QString separator = decimalSeparator();
    const QString text = ReadStr(section, ident, realToText(defaultValue, separator));
    return textToReal(text, separator).value_or(defaultValue);
}

// ---- listing ----

void TIniEditor::ReadSection(const QString& section, QStringList& list) {
    list.clear();
    // The empty section name is the request for the section names themselves; ReadAllSections()
    // relies on this.
    list = section.isEmpty() ? profile::listSections(fullPath())
                             : profile::listKeys(fullPath(), section);
}

void TIniEditor::ReadAllSections(QStringList& list) {
    ReadSection(QString(), list);
}

void TIniEditor::LoadSection(const QString& section, QStringList& strings) {
    strings.clear();
    // keyScratch_ is shared with ReadValues() and holds nothing of worth between calls. Each key
    // is then read by its own ReadStr(), which loads the file again: ten keys cost eleven loads.
    ReadSection(section, keyScratch_);
    for (const QString& key : keyScratch_) {
        strings.append(key + QLatin1Char('=') + ReadStr(section, key, QString()));
    }
}

void TIniEditor::ReadValues(const QString& section, QStringList& strings) {
    strings.clear();
    ReadSection(section, keyScratch_);
    for (const QString& key : keyScratch_) {
        // The values keep the order of the keys, so position i here belongs to key i of
        // ReadSection().
        strings.append(ReadStr(section, key, QString()));
    }
}

// ---- initialising and erasing ----

void TIniEditor::InitEntry(const QString& section, const QString& ident) {
    WriteStr(section, ident, QString());
}

void TIniEditor::InitSection(const QString& section) {
    // The empty key and value pass fitsInFile(), so only the section name is tested. The test is
    // needed because the name may be written as a new header; EraseSection() adds no text and goes
    // without it.
    if (usable(section) && fitsInFile(section, QString(), QString())) {
        profile::clearSection(fullPath(), section);
    }
}

void TIniEditor::EraseSection(const QString& section) {
    if (usable(section)) {
        profile::deleteSection(fullPath(), section);
    }
}

void TIniEditor::EraseEntry(const QString& section, const QString& ident) {
    if (usable(section)) {
        profile::deleteEntry(fullPath(), section, ident);
    }
}

}  // namespace tavox::kit
