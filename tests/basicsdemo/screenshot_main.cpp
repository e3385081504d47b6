// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the window after a programming cycle on a virtual programmer into a PNG file, for the
// documentation: basicsdemo_screenshot docs/basics.png [ordinal] (under xvfb-run); "ordinal"
// draws the build that binds by ordinal.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/bus_providers.h"
#include "api/channel_registry.h"
#include "binding/bind_by_name.h"
#include "binding/bind_by_ordinal.h"
#include "ui/form1.h"
#include "ui/message_pump.h"
#include "virtual_clock.h"

namespace {

// Clicks the demonstration window through a whole programming cycle without an operator and saves
// its picture. Sounds do nothing and dialogs answer as cancelled or no, so nothing waits for
// input. The form takes its tick count from a virtual clock, which main moves forward by hand
// before each status poll.
class SilentTones final : public basics::Tones {
  public:
    void DefaultBeep() override {}
    void Tone(int, int) override {}
};

class NoDialogs final : public basics::DemoDialogs {
  public:
    std::optional<QString> ChooseFile(QWidget*) override { return std::nullopt; }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
    void ShowError(QWidget*, const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    const bool byOrdinal = argc == 3 && std::string(argv[2]) == "ordinal";
    // A third argument other than "ordinal" ends here too.
    if (argc != 2 && !byOrdinal) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [ordinal]\n", argv[0]);
        return 2;
    }
    // The last argument replaces a value already set in the environment.
    setenv("TAVOX_SIM", "1", 1);
    tavox::InstallBusProviders();
    QApplication app(argc, argv);
    tavox::test::ScopedVirtualClock clock;
    SilentTones tones;
    NoDialogs dialogs;
    const basics::TavoxFunctions library =
        byOrdinal ? basics::BindByOrdinal(TavoxLinkOrdinals, &TavoxLinkSetMessagePump)
                  : basics::BindByName();
    library.SetMessagePump(&basics::PumpWindowMessages);
    basics::Form1 form(byOrdinal ? basics::SecondBuild() : basics::FirstBuild(),
                       {library, &tones, &dialogs,
                        [&] { return static_cast<std::uint32_t>(clock->Elapsed().count()); }});
    form.show();
    const basics::Form1Controls& c = form.Controls();
    // The casts give the braced list a single element type, which the loop needs. The order is
    // that of a session, each step building on the one before.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(c.btnAbortAll),
          static_cast<QAbstractButton*>(c.btnGetProgIDs),
          static_cast<QAbstractButton*>(c.btnInitChannel),
          static_cast<QAbstractButton*>(c.btnGetFiles),
          static_cast<QAbstractButton*>(c.btnOpenAFile), c.cbDownOverFlash,
          static_cast<QAbstractButton*>(c.btnProgDevice)})
        button->click();
    // Bounded so that a cycle that never finishes cannot hang the program: 20000 steps of 150 ms
    // are 50 minutes of virtual time.
    for (int i = 0; i < 20000 && c.TimerProgStatus->isActive(); ++i) {
        clock->SleepFor(tavox::Millis{150});
        form.TimerProgStatusTimer();
    }
    // The timer is still active if the bound ended the loop; stopped, it cannot poll again while
    // the remaining events are processed.
    c.TimerProgStatus->stop();
    QCoreApplication::processEvents();
    const bool saved = form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    library.SetMessagePump(nullptr);
    // The channels' virtual programmers run on the virtual clock: they go before it does.
    tavox::DropChannels();
    // A picture that could not be written gives exit code 1.
    return saved ? 0 : 1;
}
