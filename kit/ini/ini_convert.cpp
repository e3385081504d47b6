// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/ini/ini_convert.h"

#include <charconv>
#include <cmath>
#include <string>

#include <QRegularExpression>

namespace tavox::kit {

// Converts booleans, 32-bit integers and reals to INI text and back. Integers and reals that do
// not convert come back as nullopt, while a boolean text that is not recognised is simply false.
// The real conversions work with a point inside and exchange it for the caller's separator at the
// edge, so both directions need the same separator.
QString boolToText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool textToBool(const QString& text) {
    // Nothing is trimmed here, so "YES" with a blank before it is false.
    return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
           text == QLatin1String("1");
}

QString intToText(std::int32_t value) {
    return QString::number(value);
}

std::optional<std::int32_t> textToInt(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    const char* first = s.c_str();
    const char* last = first + s.size();
    // std::from_chars accepts a minus sign but no plus sign, so a plus is skipped first.
    if (first != last && *first == '+') {
        ++first;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, 10);
    // The end check refuses trailing text such as "12x"; the error covers missing digits and
    // overflow, as with 2147483648.
    if (error != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

QString realToText(long double value, const QString& decimalSeparator) {
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    }
    char buffer[64];
    // Fifteen digits with sign, point and exponent fit easily in the buffer. to_chars ignores the
    // locale and writes a point, which the replacement at the end relies on.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    // "1.5e+20" -> "1.5E20", "1e-07" -> "1E-7"
    if (const auto e = text.find('e'); e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
            exponent.erase(0, 1);
        }
        // Drops leading zeros: "07" becomes "7" and "20" stays. The limit of size - 1 would keep
        // one digit if all were zeros.
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        text = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    QString out = QString::fromStdString(text);
    out.replace(QLatin1Char('.'), decimalSeparator);
    return out;
}

std::optional<long double> textToReal(const QString& text, const QString& decimalSeparator) {
    QString t = text.trimmed();
    if (t.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0) {
        return std::nanl("");
    }
    if (t.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0) {
        return HUGE_VALL;
    }
    if (t.compare(QLatin1String("-INF"), Qt::CaseInsensitive) == 0) {
        return -HUGE_VALL;
    }
    static const QRegularExpression kNumber(
        QStringLiteral("^[+-]?(\\d+(\\x{1}\\d*)?|\\x{1}\\d+)([eE][+-]?\\d+)?$"));
    // The separator is swapped for a marker that no number text holds, then checked.
    if (t.contains(QChar(1))) {
        return std::nullopt;
    }
    // With a comma as separator, "1,5" gets the marker and passes, while the point in "1.5" stays
    // and fails the pattern.
    t.replace(decimalSeparator, QString(QChar(1)));
    if (!kNumber.match(t).hasMatch()) {
        return std::nullopt;
    }
    t.replace(QChar(1), QLatin1Char('.'));
    std::string s = t.toStdString();
    const char* first = s.c_str();
    // The pattern has let at most one sign through, so a digit or a point follows the plus.
    if (*first == '+') {
        ++first;
    }
    long double value = 0;
    const auto [end, error] = std::from_chars(first, s.c_str() + s.size(), value);
    // A number too large for long double, such as "1E99999", also ends as nullopt.
    if (error != std::errc() || end != s.c_str() + s.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tavox::kit
