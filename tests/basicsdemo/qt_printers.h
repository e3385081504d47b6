// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Readable test failures for Qt strings. Every test file that compares them includes this, so
// that one printer is used throughout the test program.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& lines, std::ostream* os) {
    *os << "{";
    for (const QString& line : lines)
        *os << "\n  \"" << line.toStdString() << '"';
    *os << "\n}";
}
