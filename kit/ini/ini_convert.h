// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace tavox::kit {

// Text forms of the typed INI values.

QString boolToText(bool value);
// TRUE or YES in any case, or exactly "1"; every other text is false.
bool textToBool(const QString& text);

QString intToText(std::int32_t value);
// A decimal integer, blanks around it allowed; nullopt when it does not convert or overflows.
std::optional<std::int32_t> textToInt(const QString& text);

// General number format with 15 significant digits and the given decimal separator; the
// exponent form is like "1.5E20" or "1E-7".
QString realToText(long double value, const QString& decimalSeparator);
// Only the given decimal separator is accepted, so a text written under another one does not
// convert.
std::optional<long double> textToReal(const QString& text, const QString& decimalSeparator);

}  // namespace tavox::kit
