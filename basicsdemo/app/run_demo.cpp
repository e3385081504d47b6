// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "app/run_demo.h"

#include <QApplication>
#include <QScreen>

#include <iostream>
#include <string>
#include <string_view>

#include "sound/audio_tones.h"
#include "tavoxlink.hpp"
#include "ui/demo_dialogs.h"
#include "ui/form1.h"
#include "ui/message_pump.h"

namespace basics {

int RunDemo(int argc, char** argv, const BuildFlavour& flavour, const TavoxFunctions& library) {
    // The program's own name: tavobasics or tavobasics-ordinal.
    std::string_view program = argc > 0 ? argv[0] : "tavobasics";
    program.remove_prefix(program.rfind('/') + 1);
    if (const std::string notice = tavoxlink::VirtualProgrammersNotice(program); !notice.empty())
        std::cerr << notice << '\n';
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
