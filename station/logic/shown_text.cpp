// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shown_text.h"

#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

QString ShownText(const Reply& reply) {
    const QString text = Text(reply);
    // The one answer whose text is its result's name: a cycle's status byte 8. Everywhere else
    // the library calls that result "communication error".
    if (reply.code == progTimeOutErr && text == QLatin1String("progTimeOutError"))
        return QStringLiteral("communication error");
    return text;
}

Reply AsShown(Reply reply) {
    const QByteArray shown = ShownText(reply).toLatin1();
    reply.text.assign(shown.constData(), static_cast<std::size_t>(shown.size()));
    return reply;
}

Reply StartOutcome(const Reply& start, bool projectOpen) {
    if (start.code == FileErr && projectOpen) {
        return Reply{FileErr, "no answer to the start"};
    }
    return start;
}

QString AboutPanel(int ch, const QString& serial, const QString& text) {
    const QString programmer = serial.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(serial);
    return text::Tavo(ch, programmer + QStringLiteral(": ") + text);
}

}  // namespace tavox::station
