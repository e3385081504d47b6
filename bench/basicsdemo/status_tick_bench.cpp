// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What one tick of the demonstration's status poll costs the window itself, beyond the library
// call: the log line of a new status, or the star of an unchanged one. The library is a stand-in
// that answers at once, so only the window's own work is measured.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>
#include <memory>

#include "ui/form1.h"

namespace {

// Runs on across both benchmarks without a reset, as only its parity matters and either start
// gives alternating texts.
int statusCalls = 0;
bool alternate = false;

void Answer(std::int32_t code, const char* text, std::int32_t* result, char* out) {
    *result = code;
    std::strcpy(out, text);
}

// ReleaseTarget is not set: both status answers are running phases, so the poll does not get as
// far as ReleaseAfterCycle. An answer that ends the cycle would need it here too.
basics::TavoxFunctions InstantLibrary() {
    basics::TavoxFunctions f{};
    f.AbortAll = [] {};
    f.GetProgIDs = [](std::int32_t* count, char* text) {
        *count = 1;
        std::strcpy(text, "5A170001\r\n");
    };
    f.InitChannel = [](std::int32_t, std::int32_t* r, char* t) {
        Answer(progFound, "prog OK", r, t);
    };
    f.GetFileNames = [](std::int32_t, std::int32_t* r, char* t) {
        Answer(resOk, "Demo328P.PACK\r\n", r, t);
    };
    f.OpenAfile = [](std::int32_t, const char*, std::int32_t* r, char* t) {
        Answer(resOk, "file open", r, t);
    };
    f.ProgDevice = [](std::int32_t, std::int32_t* r, char* t) {
        Answer(resOk, "programming", r, t);
    };
    f.GetProgStatus = [](std::int32_t, std::int32_t* r, char* t) {
        ++statusCalls;
        // With alternate set, calls 1, 2 and 3 answer "prog Flash", "prog EEprom" and "prog
        // Flash", so PollStep finds a changed text each time and goes on to ReactToStatus. Without
        // it, the text repeats from the second poll on and PollStep only adds a star.
        if (alternate && statusCalls % 2 == 0)
            Answer(prgEEp, "prog EEprom", r, t);
        else
            Answer(prgFlash, "prog Flash", r, t);
    };
    f.SetMessagePump = [](TavoxMessagePump) {};
    return f;
}

class NoTones final : public basics::Tones {
  public:
    void DefaultBeep() override {}
    void Tone(int, int) override {}
};

// No dialog opens, since a modal one would wait for a user and stall the run.
class NoDialogs final : public basics::DemoDialogs {
  public:
    std::optional<QString> ChooseFile(QWidget*) override { return std::nullopt; }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
    void ShowError(QWidget*, const QString&) override {}
};

// A window in the middle of a programming cycle.
std::unique_ptr<basics::Form1> CycleRunning(NoTones& tones, NoDialogs& dialogs) {
    // The form uses tones and dialogs through pointers, so a caller declares both before the form
    // and they outlive it. The clock stands at 0, so no time passes towards the poll's ten-minute
    // bound.
    auto form = std::make_unique<basics::Form1>(
        basics::FirstBuild(),
        basics::Form1Services{InstantLibrary(), &tones, &dialogs, [] { return 0u; }});
    form->show();
    // PollStep asks the library only while polling_ is set, so these clicks take the window into a
    // running cycle before any tick is timed.
    form->btnAbortAllClick();
    form->btnGetProgIDsClick();
    form->btnInitChannelClick();
    form->btnGetFilesClick();
    form->btnOpenAFileClick();
    form->btnProgDeviceClick();
    return form;
}

void TickWithUnchangedStatus(benchmark::State& state) {
    NoTones tones;
    NoDialogs dialogs;
    alternate = false;
    const auto form = CycleRunning(tones, dialogs);
    for (auto _ : state)
        form->TimerProgStatusTimer();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TickWithUnchangedStatus);

void TickWithNewStatusLine(benchmark::State& state) {
    NoTones tones;
    NoDialogs dialogs;
    alternate = true;
    const auto form = CycleRunning(tones, dialogs);
    for (auto _ : state)
        form->TimerProgStatusTimer();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TickWithNewStatusLine);

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which loads its platform plugin on construction. A platform
    // the caller has chosen stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
