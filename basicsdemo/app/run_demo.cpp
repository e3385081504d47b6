// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "app/run_demo.h"

#include <QApplication>
#include <QScreen>

#include "sound/audio_tones.h"
#include "ui/demo_dialogs.h"
#include "ui/form1.h"
#include "ui/message_pump.h"

namespace basics {

int RunDemo(int argc, char** argv, const BuildFlavour& flavour, const TavoxFunctions& library) {
    QApplication app(argc, argv);
    AudioTones tones;
    QtDialogs dialogs;
    // The search and a download let the window repaint while they work.
    library.SetMessagePump(&PumpWindowMessages);

    Form1 form(flavour, {library, &tones, &dialogs, &SystemTickCount});
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    form.show();
    const int status = app.exec();
    library.SetMessagePump(nullptr);
    return status;
}

}  // namespace basics
