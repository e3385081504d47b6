// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavox::kit {

// An INI file held as its lines, so that a change touches only the lines it must: other
// sections, keys, comment lines, blank lines and their order stay as they were, byte for byte.
// Section and key names match without regard to case; blanks around names and values do not
// count, and one pair of quotes around a value is taken off when it is read.
class IniDocument {
  public:
    static IniDocument parse(const QByteArray& bytes);
    QByteArray serialise() const;

    std::optional<QString> value(const QString& section, const QString& key) const;
    QStringList keys(const QString& section) const;
    QStringList sections() const;

    void setValue(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);
    // Leaves the section present and empty.
    void clearSection(const QString& section);

  private:
    enum class Kind { other, comment, section, entry };
    struct Line {
        QByteArray raw;
        Kind kind = Kind::other;
        QString name;  // section or key name, trimmed
    };
    struct Range {
        std::size_t header;
        std::size_t end;  // one past the section's last line
    };

    static Line classify(const QByteArray& raw);
    std::optional<Range> findSection(const QString& section) const;
    std::optional<std::size_t> findKey(const Range& range, const QString& key) const;

    std::vector<Line> lines_;
    QByteArray eol_ = "\n";
    bool bom_ = false;
    bool finalEol_ = true;
};

}  // namespace tavox::kit
