// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "parm_list.h"

namespace tavox::station {

namespace {

// Turns the text GetProjParams returns into typed project values and into captioned rows for the
// parameter dialog. Both paths walk the text with ParamLineReader, and a line's position alone
// gives its meaning, so ParseParams and kCaptions must keep the same line order.
bool IsBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0);
}

const std::array<const char*, 12> kCaptions = {
    "Project Name",        "File created",     "File downloaded",   "CPU Name",
    "CPU Clock",           "Flash to program", "EEprom to program", "UserRow to program",
    "Auto release target", "Prog Mode",        "Encryption",        "Target powered by"};

}  // namespace

// A text "A\r\n\r\nB" gives "A", then "B", then empty strings. The reader holds a reference, so
// the text must outlive it.
QString ParamLineReader::Next() {
    const qsizetype size = text_.size();
    while (pos_ < size && IsBreak(text_.at(pos_))) {
        ++pos_;
    }
    const qsizetype start = pos_;
    while (pos_ < size && !IsBreak(text_.at(pos_))) {
        ++pos_;
    }
    QString line = text_.mid(start, pos_ - start);
    while (pos_ < size && IsBreak(text_.at(pos_))) {
        ++pos_;
    }
    return line;
}

// "32768 bytes" gives 32768; a leading blank or a hex form such as "0x80" gives 0.
std::int32_t ParamNumber(const QString& line) {
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString number = blank < 0 ? line : line.left(blank);
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    return ok ? value : 0;
}

void TParmListDlg::Store(const QString& text) {
    ParamText = text;
    ParseParams();
}

void TParmListDlg::ParseParams() {
    ParamLineReader reader(ParamText);
    ProjectName = reader.Next();
    // Each bare Next() skips an unused line to keep the later fields aligned. If the text ends
    // early, sizes become 0 and Encryption stays empty, which Encrypted() reports as true.
    reader.Next();
    reader.Next();
    CpuName = reader.Next();
    reader.Next();
    FlashSize = ParamNumber(reader.Next());
    EEpromSize = ParamNumber(reader.Next());
    UserRowSize = ParamNumber(reader.Next());
    reader.Next();
    reader.Next();
    Encryption = reader.Next();
}

ParamListContents TParmListDlg::FormShow() const {
    ParamListContents contents;
    ParamLineReader reader(ParamText);
    for (std::size_t row = 0; row < contents.rows.size(); ++row) {
        contents.rows[row] = {QLatin1String(kCaptions[row]), reader.Next()};
    }
    contents.caption = QStringLiteral("Parameter list of ") + contents.rows[0].second;
    return contents;
}

}  // namespace tavox::station
