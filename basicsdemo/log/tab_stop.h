// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The log's tab stop for lines that line their values up with tabs (the second build's fuse
// lines: "   Lockbits\t : 0x", "   Fuse0\t\t : 0x").
#pragma once

#include <QFontMetricsF>
#include <QStringList>

#include <optional>

namespace basics {

// The smallest tab stop distance at which the text after the tabs of every line starts in one
// column, at least a blank's width after the text before them; none when no line has a tab or
// no distance up to a few hundred pixels lines them up.
std::optional<qreal> AligningTabStop(const QFontMetricsF& metrics, const QStringList& lines);

}  // namespace basics
