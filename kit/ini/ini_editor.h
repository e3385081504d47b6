// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include <QObject>
#include <QString>
#include <QStringList>

#include "kit/ini/ini_path.h"

namespace tavox::kit {

// Typed reads and writes of one settings file. Each call goes to the file at once; the
// component keeps only the file's name and its folder. An empty section, key or file name
// makes a write do nothing and a read return its default; a text that does not convert
// reads as the default.
class TIniEditor : public QObject {
    Q_OBJECT

  public:
    explicit TIniEditor(QObject* owner = nullptr);
    ~TIniEditor() override;

    QString FileName() const { return fileName_; }
    void setFileName(const QString& name);
    TFileLocation FileLocation() const { return fileLocation_; }
    // Always recomputes the folder, also for an unchanged location.
    void setFileLocation(TFileLocation location);

    QString folder() const { return folder_; }
    QString fullPath() const;

    void WriteStr(const QString& section, const QString& ident, const QString& value);
    void WriteBool(const QString& section, const QString& ident, bool value);
    void WriteChar(const QString& section, const QString& ident, QChar value);
    void WriteInt(const QString& section, const QString& ident, std::int32_t value);
    void WriteReal(const QString& section, const QString& ident, long double value);

    QString ReadStr(const QString& section, const QString& ident, const QString& defaultValue);
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue);
    QChar ReadChar(const QString& section, const QString& ident, QChar defaultValue);
    std::int32_t ReadInt(const QString& section, const QString& ident, std::int32_t defaultValue);
    long double ReadReal(const QString& section, const QString& ident, long double defaultValue);

    void ReadSection(const QString& section, QStringList& list);
    void ReadAllSections(QStringList& list);
    void LoadSection(const QString& section, QStringList& strings);
    void ReadValues(const QString& section, QStringList& strings);

    void InitEntry(const QString& section, const QString& ident);
    void InitSection(const QString& section);
    void EraseSection(const QString& section);
    void EraseEntry(const QString& section, const QString& ident);

    // Where a program finds itself and the system folder; tests point these elsewhere.
    void setExecutablePath(const QString& path) { executable_ = path; }
    void setSystemFolder(const QString& folder) { systemFolder_ = folder; }

  private:
    bool usable(const QString& section) const;
    bool usable(const QString& section, const QString& ident) const;
    static QString decimalSeparator();

    QString fileName_;
    QString folder_;
    TFileLocation fileLocation_ = TFileLocation::ApplicationPath;
    QStringList keyScratch_;
    QString executable_;
    QString systemFolder_ = QString::fromLatin1(kSystemFolder);
};

}  // namespace tavox::kit
