// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "parm_list.h"

#include <array>
#include <string>
#include <tuple>

#include "parameters/project_parameters.h"

namespace tavox::station {

namespace {

// The library's texts are 8-bit characters, which the station holds as Latin-1.
line::ProjectParameters Parsed(const QString& text) {
    return line::ProjectParameters::Parse(text.toLatin1().toStdString());
}

// The size is passed along, so the text is not cut at a NUL character inside it.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// "32768 bytes" gives 32768 and "512" gives 512. A line that starts with a blank leaves an empty
// number, and so gives 0, as does a value too big for an int.
std::int32_t ParamNumber(const QString& line) {
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString number = blank < 0 ? line : line.left(blank);
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    return ok ? value : 0;
}

// The text goes in first because ParseParams reads the member, not an argument; code that sets
// ParamText directly must call ParseParams itself, or the sizes and names stay those of the
// previous project.
void TParmListDlg::Store(const QString& text) {
    ParamText = text;
    ParseParams();
}

void TParmListDlg::ParseParams() {
    const line::ProjectParameters params = Parsed(ParamText);
    ProjectName = Latin1(params.projectName);
    CpuName = Latin1(params.cpuName);
    FlashSize = ParamNumber(Latin1(params.flashToProgram));
    EEpromSize = ParamNumber(Latin1(params.eepromToProgram));
    UserRowSize = ParamNumber(Latin1(params.userRowToProgram));
    // Kept as text: Encrypted() compares it exactly with "none", so any other wording, an empty
    // one included, counts as encrypted.
    Encryption = Latin1(params.encryption);
}

// Parses the stored text afresh, because the members hold only some of the parameters and the
// sizes only as numbers.
ParamListContents TParmListDlg::FormShow() const {
    ParamListContents contents;
    const line::ProjectParameters params = Parsed(ParamText);
    static_assert(std::tuple_size_v<decltype(contents.rows)> == line::kParameterCount);
    for (std::size_t row = 0; row < contents.rows.size(); ++row) {
        contents.rows[row] = {QLatin1String(line::kParameterCaptions[row]),
                              Latin1(params.Field(row))};
    }
    // Has to follow the loop, which fills row 0.
    contents.caption = QStringLiteral("Parameter list of ") + contents.rows[0].second;
    return contents;
}

}  // namespace tavox::station
