// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The library's answers as a panel, a box or a record shows them. The library's own text is shown
// as it comes, except where it would mislead the operator: a result's name in place of a text,
// and a start that got no answer at all.
#pragma once

#include <cstdint>

#include <QString>

#include "library.h"

namespace tavox::station {

// The text of `reply`; a text that is only the result's name ("progTimeOutError" for
// progTimeOutErr) is shown as the text the library gives that result everywhere else.
QString ShownText(const Reply& reply);
// The reply with its text as shown.
Reply AsShown(Reply reply);

// A cycle start's answer. With the project known to be open on the programmer, FileErr means
// that no start answer came in time: it says so instead of "File Error".
Reply StartOutcome(const Reply& start, bool projectOpen);

// A box about one panel names it: "Tavo 3 (00B00003): " + text.
QString AboutPanel(int ch, const QString& serial, const QString& text);

}  // namespace tavox::station
