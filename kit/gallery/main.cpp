// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The kit's gallery: every component in its main variants.
// With "--screenshot FILE" it saves a picture of its window after a moment and ends.

#include <QApplication>
#include <QTimer>

#include "kit/gallery/gallery_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    tavox::gallery::GalleryWindow window;
    window.show();

    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < args.size()) {
        const QString file = args.at(at + 1);
        // Long enough for the sweep and the blinking to have moved.
        QTimer::singleShot(1500, &window, [&window, file] {
            const bool saved = window.grab().save(file);
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
