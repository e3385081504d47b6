// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "log/log_text.h"

#include "tavoxlink.h"

namespace basics {

// Turns library replies and raw values into log text, and splits or trims text. The functions keep
// no state; ResultLine relies on ResultCode for the number or name, and the rest stand alone.
QString ResultCode(const BuildFlavour& flavour, std::int32_t code) {
    // The range check must come before the name lookup below, which is reached only with codes
    // from 0 to TAVOX_RESULT_COUNT - 1.
    if (flavour.decimalResults || code < 0 || code >= TAVOX_RESULT_COUNT)
        return QString::number(code);
    return QString::fromLatin1(TPrgResultName(code));
}

QString ResultLine(const BuildFlavour& flavour, const QString& prefix, const Reply& reply,
                   const QString& suffix) {
    return prefix + ResultCode(flavour, reply.result) + ", Message: " + reply.text + suffix;
}

QString StatusEndLine(const QString& line, const QString& what) {
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].unicode() <= ' ')
        --end;
    // Blanks right after the visible text are dropped but the line breaks stay: "Flash \r\n" with
    // "done" becomes "Flash -> done\r\n".
    qsizetype breaks = end;
    while (breaks < line.size() && line[breaks] == ' ')
        ++breaks;
    return line.left(end) + " -> " + what + line.mid(breaks);
}

QStringList SplitLines(const QString& text) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(line);
            line.clear();
            // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // Only an unfinished last line is left here: "a\r\nb" and "a\r\nb\n" both give a and b.
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

QString TrimBlanksAndControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= ' ')
        ++first;
    // Stopping at first keeps the length from going negative when the text is all blanks; the
    // result is then empty.
    while (last > first && text[last - 1].unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

QString SecondsBetween(std::uint32_t startTick, std::uint32_t endTick) {
    // Unsigned subtraction survives one wrap of the counter: from 4294967000 to 704 is 1000 ms,
    // shown as "1".
    const std::uint32_t elapsed = endTick - startTick;
    return QString::number(elapsed / 1000.0, 'g', 15);
}

QString HexByte(std::int32_t value) {
    // The mask also handles negative values, so -1 gives "FF", and 10 is padded to "0A".
    return QString("%1").arg(static_cast<unsigned>(value) & 0xFFu, 2, 16, QChar('0')).toUpper();
}

}  // namespace basics
