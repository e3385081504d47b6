// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial_settings.h"

#include <stdexcept>

#include "cycle/serial_block.h"
#include "kit/ini/ini_editor.h"

namespace tavox::station {
namespace {

// Keeps the serial number settings in an ini section, checks them and turns them into the store's
// series definition. Read() starts from the defaults and replaces what it can parse, without
// judging whether the values make sense together; that is left to Problem(), which reports the
// first obstacle it meets. Write() stores the same keys in a form Read() understands, so the two
// must change together.
constexpr const char* kSection = "Serial";

// A number as the file keeps it: decimal, or 0x-prefixed hexadecimal.
std::optional<std::uint64_t> Number(const QString& text) {
    // "0x1F" loses its prefix and is read in base 16 as 31, while "010" is plain decimal 10.
    // Empty, malformed or too large text leaves ok false and gives no value, which lets the caller
    // choose the fallback.
    bool ok = false;
    const QString t = text.trimmed();
    const std::uint64_t value = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                    ? t.mid(2).toULongLong(&ok, 16)
                                    : t.toULongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

void Point(kit::TIniEditor& editor, const QString& path) {
    editor.setFileName(path);
    editor.setFileLocation(kit::TFileLocation::PathInFileName);
}

}  // namespace

QChar AreaChar(tavoxlink::MemoryArea area) {
    return QLatin1Char(tavoxlink::AreaLetter(area));
}

std::optional<tavoxlink::MemoryArea> AreaOfChar(QChar letter) {
    // Lower case is accepted, so 'e' means EEprom too. A character outside Latin-1 becomes 0 here
    // and ends in the default case.
    switch (letter.toUpper().toLatin1()) {
        case 'F':
            return tavoxlink::MemoryArea::Flash;
        case 'E':
            return tavoxlink::MemoryArea::EEprom;
        case 'U':
            return tavoxlink::MemoryArea::UserRow;
        default:
            return std::nullopt;
    }
}

// The order matters: the format and width are checked before they are used to encode the start
// number below.
QString SerialSettings::Problem() const {
    if (series.trimmed().isEmpty()) {
        return QStringLiteral("the series needs a name");
    }
    if (step == 0) {
        return QStringLiteral("the step must be 1 or more");
    }
    // No end means an open series. An end equal to the start is allowed and leaves room for one
    // number: start 10 accepts end 10, but end 9 is refused.
    if (end && *end < start) {
        return QStringLiteral("the end must be %1 or more").arg(start);
    }
    const auto shape = line::SerialFormatNamed(format.toStdString());
    if (!shape) {
        return QStringLiteral("the format must be u32le, u32be, ascii or hex");
    }
    if (width < 1 || width > 32) {
        return QStringLiteral("the width must be 1 to 32 digits");
    }
    if (address < 0) {
        return QStringLiteral("the address must be 0 or more");
    }
    // The encoded size, not the width setting, decides whether the block fits at the address. A
    // start number that cannot be encoded throws, and the exception's text becomes the problem.
    try {
        // The first number must fit its format; later ones are checked as they are issued.
        const std::size_t size = line::SerialBytes(start, *shape, width).size();
        const std::string block = line::OverwriteBlockProblem(address, size);
        if (!block.empty()) {
            return QString::fromStdString(block);
        }
    } catch (const std::invalid_argument& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// The name is trimmed here and not in Read(), so the series field keeps its spaces while drawing
// and settling both use the trimmed name.
store::SeriesDefinition SerialSettings::Definition() const {
    return {series.trimmed().toStdString(), start, step, end};
}

SerialSettings SerialSettings::Read(const QString& path) {
    kit::TIniEditor editor;
    Point(editor, path);
    const QString section = QLatin1String(kSection);
    SerialSettings s;
    s.on = editor.ReadBool(section, QStringLiteral("On"), s.on);
    s.series = editor.ReadStr(section, QStringLiteral("Series"), s.series);
    // Text that is no number falls back to the default, but a step of 0 is a number and is kept
    // for Problem() to refuse.
    s.start = Number(editor.ReadStr(section, QStringLiteral("Start"), {})).value_or(s.start);
    s.step = Number(editor.ReadStr(section, QStringLiteral("Step"), {})).value_or(s.step);
    // No fallback here: a missing or unreadable end means the series has none.
    s.end = Number(editor.ReadStr(section, QStringLiteral("End"), {}));
    s.area = AreaOfChar(editor.ReadChar(section, QStringLiteral("Area"), AreaChar(s.area)))
                 .value_or(s.area);
    s.address = editor.ReadInt(section, QStringLiteral("Address"), s.address);
    s.format = editor.ReadStr(section, QStringLiteral("Format"), s.format);
    s.width = editor.ReadInt(section, QStringLiteral("Width"), s.width);
    s.burnOnFail = editor.ReadBool(section, QStringLiteral("BurnOnFail"), s.burnOnFail);
    return s;
}

void SerialSettings::Write(const QString& path) const {
    kit::TIniEditor editor;
    Point(editor, path);
    const QString section = QLatin1String(kSection);
    editor.WriteBool(section, QStringLiteral("On"), on);
    editor.WriteStr(section, QStringLiteral("Series"), series);
    // Written in decimal, so a start entered as 0x10 comes back as 16.
    editor.WriteStr(section, QStringLiteral("Start"), QString::number(start));
    editor.WriteStr(section, QStringLiteral("Step"), QString::number(step));
    // Empty text stands for no end, since Number() gives no value for it.
    editor.WriteStr(section, QStringLiteral("End"), end ? QString::number(*end) : QString());
    editor.WriteChar(section, QStringLiteral("Area"), AreaChar(area));
    editor.WriteInt(section, QStringLiteral("Address"), address);
    editor.WriteStr(section, QStringLiteral("Format"), format);
    editor.WriteInt(section, QStringLiteral("Width"), width);
    editor.WriteBool(section, QStringLiteral("BurnOnFail"), burnOnFail);
}

}  // namespace tavox::station
