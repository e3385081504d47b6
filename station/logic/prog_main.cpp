// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Construction, start-up and shutdown, the hint setting, and the search with its device news.
#include "prog_main.h"

#include "texts.h"

namespace tavox::station {

TProgMain::TProgMain(View& view, ChannelExecutor& executor, Library& library,
                     const HintSetting& settings, const StationClock& clock, RecordWriter* records)
    : settings_(settings),
      board_(view, executor, library, clock, records),
      exit_(board_, unattended_, records) {}

// ---- start-up, shutdown, hints ----

void TProgMain::Start() {
    board_.ClearPanels();
    board_.ResetPanels();
    showHint_ = settings_.Read();
    board_.records.SetEnabled(settings_.RecordsEnabled());
    if (!settings_.RecordsEnabled())
        board_.view.SetRecordsState(QStringLiteral("Records: off (Records=0 in the settings)"));
    board_.view.SetShowHints(showHint_);
    board_.serials.Use(SerialSettings::Read(settings_.Path()));
    board_.SetStatus(QStringLiteral("ready"));
}

QCoro::Task<> TProgMain::ChooseSerialSettings() {
    const std::optional<SerialSettings> chosen =
        co_await board_.view.ChooseSerialSettings(board_.serials.Settings());
    if (!chosen) {
        co_return;
    }
    board_.serials.Use(*chosen);
    chosen->Write(settings_.Path());
}

bool TProgMain::PrepareToClose() {
    board_.SetTimer1(false);
    settings_.Write(showHint_);
    unattended_.Close();
    return true;
}

QCoro::Task<> TProgMain::SearchProgrammers() {
    co_await search_.Run();
    co_await devices_.SearchEnded();
}

void TProgMain::SaveOnExit() {
    settings_.Write(showHint_);
    unattended_.Close();
}

void TProgMain::SetHintsShown(bool shown) {
    showHint_ = shown;
    board_.view.SetShowHints(shown);
}

}  // namespace tavox::station
