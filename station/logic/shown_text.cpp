// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shown_text.h"

#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

// The text the library gives a result in its other answers, for the results whose name it may
// report as a text.
QString ResultText(std::int32_t code) {
    switch (code) {
        case progTimeOutErr:
            return QStringLiteral("communication error");
        default:
            return QStringLiteral("error %1").arg(code);
    }
}

}  // namespace

QString ShownText(const Reply& reply) {
    const QString text = Text(reply);
    // A name, not a text: one word that the result's name begins ("progTimeOutError").
    const QLatin1String name(TPrgResultName(reply.code));
    if (!text.isEmpty() && text.startsWith(name) && !text.contains(QLatin1Char(' '))) {
        return ResultText(reply.code);
    }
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
