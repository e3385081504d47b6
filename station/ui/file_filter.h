// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

namespace tavox::station::ui {

// The project files' filter of the file-open dialog in its two-part form,
// "description|patterns|description|patterns...", patterns separated by ";".
inline constexpr const char* kProjectFileFilter =
    "Tavo Files (*.pack *.enu)|*.pack;*.pac;*.en?;*.pk?|Encrypted Files (*.enu)|*.en?|Packed "
    "Files (*.pack)|*.pack;*.pac;*.pk?";

// The same filter as Qt's file dialog takes it: one "description (patterns)" entry per pair,
// where the patterns in the last parentheses are what the dialog matches. A description that
// names patterns of its own in parentheses shows the ones applied instead, so that each entry
// lists its patterns once. A description without its pattern part is dropped.
QStringList qtNameFilters(const QString& twoPartFilter);

}  // namespace tavox::station::ui
