// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The texts the demonstration writes into its log, built from the library's replies.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "binding/library_call.h"
#include "flavour/build_flavour.h"

namespace basics {

// A result code as the log shows it: its name, or its decimal number in the decimal build
// (and for a code the library's table does not know).
QString ResultCode(const BuildFlavour& flavour, std::int32_t code);

// prefix + result + ", Message: " + text + suffix.
QString ResultLine(const BuildFlavour& flavour, const QString& prefix, const Reply& reply,
                   const QString& suffix = {});

// A status line that ends a cycle's watch, with what ended it: the line's text up to its last
// visible character + " -> " + `what`, then the line breaks it ended in.
QString StatusEndLine(const QString& line, const QString& what);

// Lines of a text split at CR LF (a lone CR or LF also ends a line); a line break at the very
// end starts no further line, and an empty text has no lines.
QStringList SplitLines(const QString& text);

// The text without blanks and control characters at either end.
QString TrimBlanksAndControls(const QString& text);

// Seconds between two 32-bit millisecond tick counts, in general form with up to 15
// significant digits ("12.345", "0.1", "2"); the difference wraps as unsigned 32-bit.
QString SecondsBetween(std::uint32_t startTick, std::uint32_t endTick);

// The low byte of a value as two upper-case hexadecimal digits.
QString HexByte(std::int32_t value);

}  // namespace basics
