// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/ini/ini_document.h"

namespace tavox::kit {

namespace {

// Reads and edits INI text as a list of raw lines. parse splits the bytes and classify gives each
// line a kind and a name; lookups find a section's range first and then a key within it, and
// serialise joins the raw lines again. The raw bytes hold the values, which are cut out anew at
// each read. Ranges and indexes are positions in lines_, so they no longer hold once a line is
// inserted or erased.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquoted(const QString& value) {
    // Two characters are needed so that a lone quote is not taken for both ends. Mixed quotes
    // stay, and of two nested pairs only the outer one goes.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first) {
            return value.mid(1, value.size() - 2);
        }
    }
    return value;
}

}  // namespace

IniDocument::Line IniDocument::classify(const QByteArray& raw) {
    Line line{raw, Kind::other, {}};
    const QByteArray trimmed = raw.trimmed();
    // The order of the tests matters: ";a=1" holds an equals sign but is a comment, and "[a=b]" is
    // a section.
    if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        line.kind = Kind::section;
        // The name ends at the first closing bracket, or at the line's end if there is none;
        // "[Main] x" is named "Main", and the rest survives in raw.
        line.name = QString::fromUtf8(trimmed.mid(1, close < 0 ? -1 : close - 1)).trimmed();
    } else if (trimmed.startsWith(';') || trimmed.startsWith('#')) {
        line.kind = Kind::comment;
    } else if (const qsizetype eq = raw.indexOf('='); eq >= 0) {
        line.kind = Kind::entry;
        line.name = QString::fromUtf8(raw.left(eq)).trimmed();
    }
    return line;
}

IniDocument IniDocument::parse(const QByteArray& bytes) {
    IniDocument doc;
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF")) {
        doc.bom_ = true;
        text.remove(0, 3);
    }
    if (text.contains("\r\n")) {
        doc.eol_ = "\r\n";
    }
    // Splitting empty text would give one empty piece and so a blank line that the input does not
    // have.
    if (text.isEmpty()) {
        return doc;
    }
    // Remembers whether the last line had a break, so that serialise does not add one to a file
    // that ended without it.
    doc.finalEol_ = text.endsWith('\n');
    QList<QByteArray> parts = text.split('\n');
    if (doc.finalEol_) {
        parts.removeLast();  // the empty piece after the last line break
    }
    for (QByteArray& part : parts) {
        if (part.endsWith('\r')) {
            part.chop(1);
        }
        doc.lines_.push_back(classify(part));
    }
    return doc;
}

QByteArray IniDocument::serialise() const {
    QByteArray out;
    if (bom_) {
        out += "\xEF\xBB\xBF";
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].raw;
        if (i + 1 < lines_.size() || finalEol_) {
            out += eol_;
        }
    }
    return out;
}

std::optional<IniDocument::Range> IniDocument::findSection(const QString& section) const {
    const QString wanted = section.trimmed();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // The first section of that name wins. Its range runs to the next header of any name, so a
        // later section with the same name is not reached by lookups.
        if (lines_[i].kind == Kind::section && sameName(lines_[i].name, wanted)) {
            std::size_t end = i + 1;
            while (end < lines_.size() && lines_[end].kind != Kind::section) {
                ++end;
            }
            return Range{i, end};
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::findKey(const Range& range, const QString& key) const {
    const QString wanted = key.trimmed();
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (lines_[i].kind == Kind::entry && sameName(lines_[i].name, wanted)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const auto range = findSection(section);
    if (!range) {
        return std::nullopt;
    }
    const auto at = findKey(*range, key);
    if (!at) {
        return std::nullopt;
    }
    const QByteArray& raw = lines_[*at].raw;
    // Trimming comes before the quotes are taken off, so blanks inside the quotes belong to the
    // value.
    return unquoted(QString::fromUtf8(raw.mid(raw.indexOf('=') + 1)).trimmed());
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList names;
    if (const auto range = findSection(section)) {
        for (std::size_t i = range->header + 1; i < range->end; ++i) {
            // Names come in file order, and a repeated key is listed each time.
            if (lines_[i].kind == Kind::entry) {
                names.append(lines_[i].name);
            }
        }
    }
    return names;
}

QStringList IniDocument::sections() const {
    QStringList names;
    for (const Line& line : lines_) {
        if (line.kind == Kind::section) {
            names.append(line.name);
        }
    }
    return names;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    auto range = findSection(section);
    if (!range) {
        // A new section goes to the end of the document, with its header directly followed by the
        // entry.
        lines_.push_back(classify('[' + section.trimmed().toUtf8() + ']'));
        lines_.push_back(classify(key.trimmed().toUtf8() + '=' + value.toUtf8()));
        finalEol_ = true;
        return;
    }
    if (const auto at = findKey(*range, key)) {
        // Only raw has to change: the name stays valid, and value() reads from raw. "Name = 1" set
        // to 2 becomes "Name=2".
        Line& line = lines_[*at];
        // The name keeps the spelling it has in the file.
        line.raw = line.raw.left(line.raw.indexOf('=')).trimmed() + '=' + value.toUtf8();
        return;
    }
    // After the section's last entry: comment and blank lines that end a section usually
    // belong to the next one.
    std::size_t insertAt = range->header + 1;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        if (lines_[i].kind == Kind::entry) {
            insertAt = i + 1;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  classify(key.trimmed().toUtf8() + '=' + value.toUtf8()));
    // The size already counts the new line. Only when that line is the last one does it set the
    // final break; otherwise the end of the file stays as it was.
    if (insertAt == lines_.size() - 1) {
        finalEol_ = true;
    }
}

bool IniDocument::removeKey(const QString& section, const QString& key) {
    const auto range = findSection(section);
    if (!range) {
        return false;
    }
    const auto at = findKey(*range, key);
    if (!at) {
        return false;
    }
    // Takes out one line, the first match, which is the one value() reads.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

bool IniDocument::removeSection(const QString& section) {
    const auto range = findSection(section);
    if (!range) {
        return false;
    }
    // Comment and blank lines up to the next header go with the section.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
    return true;
}

void IniDocument::clearSection(const QString& section) {
    const auto range = findSection(section);
    if (!range) {
        lines_.push_back(classify('[' + section.trimmed().toUtf8() + ']'));
        finalEol_ = true;
        return;
    }
    // Runs backwards so that an erased line does not shift those still to be visited. The test
    // comes before the decrement, so i goes from end - 1 down to header + 1 and the header stays,
    // as do comment and blank lines.
    for (std::size_t i = range->end; i-- > range->header + 1;) {
        if (lines_[i].kind == Kind::entry) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

}  // namespace tavox::kit
