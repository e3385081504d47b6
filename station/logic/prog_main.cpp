// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Construction, start-up and shutdown, the hint setting, and the search with its device news.
#include "prog_main.h"

#include "texts.h"

namespace tavox::station {

// The board gets screen_, not the window's view, so whatever the operation families show passes
// through the operator mode's greying. Members are built in their declared order: screen_ before
// board_, and board_ before the families and exit_ that refer to it.
TProgMain::TProgMain(View& view, ChannelExecutor& executor, Library& library,
                     const HintSetting& settings, const StationClock& clock, RecordWriter* records,
                     OperatorMode* roles)
    : settings_(settings),
      roles_(roles),
      screen_(view, roles),
      board_(screen_, executor, library, clock, records),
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
    // Read from the same path ChooseSerialSettings writes to, so numbering chosen in one run is
    // used again in the next.
    board_.serials.Use(SerialSettings::Read(settings_.Path()));
    board_.SetStatus(QStringLiteral("ready"));
}

// ---- operator mode ----

bool TProgMain::Refused(line::Operation operation) {
    // True tells the caller to stop, with the operator already informed. Without an operator mode
    // nothing is refused.
    if (roles_ == nullptr || roles_->Allows(operation))
        return false;
    board_.SetStatus(roles_->Refusal(operation));
    board_.view.Beep();
    return true;
}

void TProgMain::ToggleOverwrite(Area area, MenuItem item) {
    if (Refused(line::Operation::overwriteModes)) {
        // The menu's own mark was never changed on this path, so MenuChecked still gives the state
        // from before the click.
        board_.view.SetMenuItemChecked(item, board_.MenuChecked(item));  // the click undone
        return;
    }
    menu_.ToggleOverwrite(area);
}

// Login and password are taken by value: the coroutine owns them while it waits, whatever the
// caller does with its own strings.
QCoro::Task<QString> TProgMain::Unlock(QString login, QString password) {
    if (roles_ == nullptr)
        co_return QString();
    const QString problem = co_await roles_->Unlock(std::move(login), std::move(password));
    // Done after a failed unlock too, so the controls match the mode's state before the status bar
    // reports the result.
    screen_.Refresh();
    board_.SetStatus(problem.isEmpty() ? roles_->StateText()
                                       : QStringLiteral("not unlocked: ") + problem);
    co_return problem;
}

void TProgMain::Lock() {
    if (roles_ == nullptr)
        return;
    roles_->Lock();
    screen_.Refresh();
}

void TProgMain::ExpireUnlock() {
    // Expire() tells whether this tick locked the mode; other ticks leave the screen alone.
    if (roles_ != nullptr && roles_->Expire())
        screen_.Refresh();
}

QCoro::Task<> TProgMain::ChooseSerialSettings() {
    if (Refused(line::Operation::serialSettings))
        co_return;
    const std::optional<SerialSettings> chosen =
        co_await board_.view.ChooseSerialSettings(board_.serials.Settings());
    // A dialog left without a choice changes neither the numbering in use nor the settings file.
    if (!chosen) {
        co_return;
    }
    board_.serials.Use(*chosen);
    chosen->Write(settings_.Path());
}

// Unlike SaveOnExit, this also switches the poll timer off, and does so before anything else.
bool TProgMain::PrepareToClose() {
    board_.SetTimer1(false);
    settings_.Write(showHint_);
    unattended_.Close();
    return true;
}

QCoro::Task<> TProgMain::SearchProgrammers() {
    co_await search_.Run();
    // Waits for the whole search, so the device watch hears of its end only after Run() has
    // finished.
    co_await devices_.SearchEnded();
}

void TProgMain::SaveOnExit() {
    settings_.Write(showHint_);
    unattended_.Close();
}

// Only the member and the window change here; the setting reaches the file in PrepareToClose or
// SaveOnExit.
void TProgMain::SetHintsShown(bool shown) {
    showHint_ = shown;
    board_.view.SetShowHints(shown);
}

}  // namespace tavox::station
