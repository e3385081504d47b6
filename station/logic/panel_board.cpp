// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The panel output and the shared steps of every operation.
#include "panel_board.h"

#include "record_writer.h"
#include "shown_text.h"

#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

// Holds the record of each panel and keeps the screen in step with it: the panel setters write the
// record first and then the view, so later steps read the record instead of asking the screen. An
// operation enters through OpenOperation, which refuses a panel that is held, lacks a needed file
// or is in the wrong state; library calls then run as awaited channel jobs. FollowStart takes the
// reply to a cycle's start and either puts the panel into its working state or ends the cycle
// through EndCycleFailed. A PanelHold marks a panel as taken for as long as it lives.
PanelBoard::PanelHold::PanelHold(PanelBoard& board, int ch) : board_(board), ch_(ch) {
    board_.MarkHeld(ch_, true);
}

// Being a destructor, this gives the panel back on each way out of the holder's scope, an early
// return or an exception included.
PanelBoard::PanelHold::~PanelHold() {
    board_.MarkHeld(ch_, false);
}

PanelBoard::PanelBoard(View& screen, ChannelExecutor& calls, Library& programmers,
                       const StationClock& time, RecordWriter* writer)
    : view(screen),
      executor(calls),
      library(programmers),
      clock(time),
      records(time, writer),
      serials([writer]() -> store::RecordStore* {
          return writer != nullptr ? &writer->Store() : nullptr;
      }),
      unitStore_(writer) {}

void PanelBoard::ResetPanels() {
    for (int ch = 0; ch < kPanelCount; ++ch) {
        SetProgStatus(ch, QStringLiteral("?"));
        SetFName(ch, QStringLiteral("?"));
        // Written straight into the record, not through MarkState, so a reset leaves no mark in
        // the socket records.
        panels_[ch].State = TPanelState::psNone;
        SetFileList(ch, {}, -1);
        SetGaugeValue(ch, 0);
        SetLed(ch, false);
        SetSerial(ch, QString());
        ShowBoardNumber(ch, QString());
        SetPanelButton(ch, PanelButton::DnLdBtn, false);
        SetPanelButton(ch, PanelButton::FileCheckBtn, false);
        SetPanelButton(ch, PanelButton::ProgBtn, false);
        SetEncrypted(ch, false);
    }
}

// ---- the panel records ----

void PanelBoard::ClearPanels() {
    // Only the records return to their defaults; nothing is sent to the view here, while
    // ResetPanels is the one that rewrites the screen.
    for (auto& panel : panels_) {
        panel = TChannelPanel{};
    }
    readyCount_ = 0;
}

void PanelBoard::BeginSearch() {
    searching_ = true;
    ++searchGeneration_;
    readyCount_ = 0;
}

void PanelBoard::MarkState(int ch, TPanelState state) {
    panels_.at(ch).State = state;
    // The mark carries the serial number the panel holds at this moment, so a new number has to be
    // set before the state is marked.
    if (records.Enabled())
        records.Sockets().Marked(ch, state, panels_[ch].ProgSerNum.toStdString());
    view.LampsMayChange();
}

void PanelBoard::MarkCycleStart(int ch) {
    panels_.at(ch).CycleStart = clock.Now();
}

void PanelBoard::MarkHeld(int ch, bool held) {
    panels_.at(ch).InFlight = held;
    view.LampsMayChange();  // a panel the unattended mode takes or gives back
}

void PanelBoard::SelectEntry(int ch, int index) {
    auto& panel = panels_.at(ch);
    // An index outside the list becomes -1, no selection: with three files, 2 is kept and 3 gives
    // -1. The parameters go as well, since they were read for the entry selected before.
    panel.FileIndex = (index >= 0 && index < panel.FileList.size()) ? index : -1;
    ForgetParams(ch);
}

void PanelBoard::KnowParams(int ch, const QString& text) {
    auto& panel = panels_.at(ch);
    panel.Params.Store(text);
    // The flag tells parameters that were read from the default ones ForgetParams puts in, so the
    // two are changed together.
    panel.ParamsKnown = true;
}

void PanelBoard::ForgetParams(int ch) {
    auto& panel = panels_.at(ch);
    panel.Params = TParmListDlg{};
    panel.ParamsKnown = false;
}

void PanelBoard::MarkOverwrite(int ch, Area area, bool marked) {
    auto& panel = panels_.at(ch);
    switch (area) {
        case Area::Flash:
            panel.OverFlash = marked;
            break;
        case Area::EEprom:
            panel.OverEEprom = marked;
            break;
        case Area::UserRow:
            panel.OverUserRow = marked;
            break;
    }
}

void PanelBoard::SpendOverwrites(int ch) {
    // An overwrite permission is used up here: the three menu ticks, shared by the whole station,
    // go off together with this panel's own marks. Marks of other panels stay.
    SetChecked(MenuItem::OverwriteFlash, false);
    SetChecked(MenuItem::OverwriteEEprom, false);
    SetChecked(MenuItem::OverwriteUserRow, false);
    MarkOverwrite(ch, Area::Flash, false);
    MarkOverwrite(ch, Area::EEprom, false);
    MarkOverwrite(ch, Area::UserRow, false);
}

// ---- panel output ----

void PanelBoard::SetProgStatus(int ch, const QString& text) {
    panels_.at(ch).ProgStatus = text;
    view.SetProgStatus(ch, text);
}

void PanelBoard::SetFName(int ch, const QString& text) {
    panels_.at(ch).FName = text;
    view.SetFName(ch, text);
}

void PanelBoard::SetSerial(int ch, const QString& text) {
    panels_.at(ch).ProgSerNum = text;
    view.SetProgSerNum(ch, text);
}

void PanelBoard::SetFileList(int ch, const QStringList& names, int selected) {
    auto& panel = panels_.at(ch);
    panel.FileList = names;
    // The same rule as in SelectEntry; the view gets the corrected index, so the record and the
    // screen agree on "nothing selected".
    panel.FileIndex = (selected >= 0 && selected < names.size()) ? selected : -1;
    view.SetFileList(ch, panel.FileList, panel.FileIndex);
}

// The gauge keeps its value between 0 and its maximum, as the kit's gauge does.
void PanelBoard::SetGaugeValue(int ch, int value) {
    auto& panel = panels_.at(ch);
    // The inner max keeps the upper bound from falling below 0, as std::clamp is undefined when
    // its bounds are reversed. With a maximum of 16, a value of 20 becomes 16 and -3 becomes 0.
    panel.GaugeValue = std::clamp(value, 0, std::max(panel.GaugeMax, 0));
    view.SetGauge(ch, panel.GaugeValue, panel.GaugeMax);
}

void PanelBoard::SetGaugeMax(int ch, int max) {
    auto& panel = panels_.at(ch);
    panel.GaugeMax = std::max(max, 0);
    // A lower maximum pulls the value down with it: value 30 under a new maximum of 16 becomes 16.
    panel.GaugeValue = std::min(panel.GaugeValue, panel.GaugeMax);
    view.SetGauge(ch, panel.GaugeValue, panel.GaugeMax);
}

void PanelBoard::SetLed(int ch, bool on) {
    panels_.at(ch).Led = on;
    view.SetLed(ch, on);
}

void PanelBoard::SetEncrypted(int ch, bool visible) {
    panels_.at(ch).EncrBMP = visible;
    view.SetEncrypted(ch, visible);
}

void PanelBoard::SetPanelButton(int ch, PanelButton button, bool enabled) {
    auto& panel = panels_.at(ch);
    switch (button) {
        case PanelButton::DnLdBtn:
            panel.DnLdBtn = enabled;
            break;
        case PanelButton::FileCheckBtn:
            panel.FileCheckBtn = enabled;
            break;
        case PanelButton::ProgBtn:
            panel.ProgBtn = enabled;
            break;
    }
    view.SetPanelButtonEnabled(ch, button, enabled);
}

void PanelBoard::SetMainButton(MainButton button, bool enabled) {
    view.SetMainButtonEnabled(button, enabled);
}

void PanelBoard::SetStatus(const QString& text) {
    statusText_ = text;
    view.SetStatusText(text);
}

void PanelBoard::SetChannelStatus(int ch, const QString& suffix) {
    SetStatus(text::Tavo(ch, suffix));
}

void PanelBoard::SetTimer1(bool enabled) {
    timer1_ = enabled;
    view.SetTimer1Enabled(enabled);
}

void PanelBoard::SetBusy(bool busy) {
    view.SetBusyCursor(busy);
}

void PanelBoard::SetMenu(MenuItem item, bool enabled) {
    view.SetMenuItemEnabled(item, enabled);
}

void PanelBoard::SetChecked(MenuItem item, bool checked) {
    // Kept here so that MenuChecked can answer without asking the screen.
    checked_.at(static_cast<std::size_t>(item)) = checked;
    view.SetMenuItemChecked(item, checked);
}

bool PanelBoard::MenuChecked(MenuItem item) const {
    return checked_.at(static_cast<std::size_t>(item));
}

// ---- shared steps ----

QString PanelBoard::SelectedFile(int ch) const {
    const auto& panel = panels_.at(ch);
    // Callers take the empty string as "no file selected"; OpenOperation reports it and
    // RefreshParams skips the library call.
    if (panel.FileIndex < 0 || panel.FileIndex >= panel.FileList.size()) {
        return {};
    }
    return panel.FileList.at(panel.FileIndex);
}

bool PanelBoard::PanelGuard(int ch) {
    // Only an idle panel passes. A memory error and a running operation are explained in the
    // status bar, while a panel without a programmer state or under check is refused silently.
    switch (panels_.at(ch).State) {
        case TPanelState::psIdle:
            return true;
        case TPanelState::psMemError:
            SetChannelStatus(ch, text::kMemoryError);
            return false;
        case TPanelState::psDownload:
        case TPanelState::psProgram:
        case TPanelState::psErase:
        case TPanelState::psVerify:
            SetChannelStatus(ch, text::kBusy);
            return false;
        case TPanelState::psNone:
        case TPanelState::psCheck:
            return false;
    }
    return false;
}

void PanelBoard::NoFileReport(int ch) {
    SetProgStatus(ch, text::kNoFile);
    view.Beep();
}

std::optional<PanelBoard::PanelOperation> PanelBoard::OpenOperation(int ch, Opening opening) {
    if (!Available(ch)) {
        return std::nullopt;
    }
    // The gauge is emptied before the file and state checks, so it reads 0 even when one of them
    // then refuses.
    if (opening.emptyGauge) {
        SetGaugeValue(ch, 0);
    }
    QString name;
    if (opening.needsFile) {
        name = SelectedFile(ch);
        if (name.isEmpty()) {
            NoFileReport(ch);
            return std::nullopt;
        }
    }
    if (opening.idlePanel && !PanelGuard(ch)) {
        return std::nullopt;
    }
    // The hourglass comes last, after every refusal, so that no refused operation leaves it on.
    if (opening.hourglass) {
        SetBusy(true);
    }
    // Built inside the optional, so no finished operation has to be copied or moved out. The name
    // is empty when the opening did not ask for a file.
    return std::optional<PanelOperation>(std::in_place, *this, ch, std::move(name));
}

bool PanelBoard::Available(int ch) {
    if (exiting_) {
        return false;  // the station is closing: the status bar says what it waits for
    }
    // InFlight is what PanelHold sets, so a second operation on the same panel is turned away
    // until the first one's hold is gone.
    if (panels_.at(ch).InFlight) {
        SetChannelStatus(ch, text::kBusy);
        return false;
    }
    return true;
}

namespace {

// The card compares names without regard to case; the file state's name is not trimmed.
bool SameFile(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

PanelBoard::FileOpening PanelBoard::OpenSelectedFile(Library& calls, int ch, const QString& name,
                                                     bool closeFirst) {
    FileOpening out;
    // This first reply is also the result when the function returns early. The flags then tell the
    // caller what happened: named alone means the file was open already, named and opened mean an
    // open was tried, neither means the state query failed.
    out.result = calls.GetFileState(ch);
    const bool none = out.result.code == invFName;
    // A name the programmer will not tell is another file as far as the panel knows.
    const bool other = (out.result.code == resOk && !SameFile(Text(out.result), name)) ||
                       out.result.code == FileNotFound;
    if (out.result.code == resOk && !other) {
        out.named = true;  // the selected project is open already
        return out;
    }
    if (!none && !other) {
        return out;  // no answer to the question: nothing is touched
    }
    // A different open file is closed in any case; closeFirst adds the close for a programmer that
    // reports no open file.
    if (other || closeFirst) {
        calls.CloseAfile(ch);
    }
    out.result = calls.OpenAfile(ch, name);
    // Set whatever the open replied, so the panel shows the name that was tried; success has to be
    // read from the result.
    out.named = true;
    out.opened = true;
    return out;
}

QCoro::Task<Reply> PanelBoard::EnsureFileOpen(int ch, QString name) {
    // The lambda holds the name by reference; it is this coroutine's own parameter, so it lives in
    // the frame across the wait.
    const FileOpening opening =
        co_await Lib(ch, [this, ch, &name] { return OpenSelectedFile(library, ch, name, false); });
    if (opening.named) {
        SetFName(ch, name);
    }
    // The panel says what the open did, so that it never reads "file closed" over an open file.
    if (opening.opened) {
        SetProgStatus(ch, Text(opening.result));
    }
    co_return opening.result;
}

QCoro::Task<bool> PanelBoard::OpenIfNone(int ch, const QString& name) {
    const Reply state = co_await Lib(ch, [this, ch] { return library.GetFileState(ch); });
    // Only the "no file" reply leads to an open. With any other reply the task gives true without
    // comparing names, unlike EnsureFileOpen. The name is a reference read after the waits, so the
    // caller keeps the string alive until the task ends.
    if (state.code == invFName) {
        const Reply open =
            co_await Lib(ch, [this, ch, &name] { return library.OpenAfile(ch, name); });
        SetFName(ch, name);
        if (IsOpenFailure(open.code)) {
            co_await OpenFailed(ch, name, Text(open));
            co_return false;
        }
    }
    co_return true;
}

void PanelBoard::StoreParams(int ch, const QString& text) {
    // The text goes to two places: the board's own list, which holds the latest one stored this
    // way, and the panel's parameters.
    parmList_.Store(text);
    KnowParams(ch, text);
}

QCoro::Task<bool> PanelBoard::RefreshParams(int ch) {
    const TChannelPanel& panel = panels_.at(ch);
    const QString name = SelectedFile(ch);
    // Forgotten before the wait, so that the old file's parameters are not taken for the new one's
    // meanwhile. No selection or a refused reply leaves them unknown, which also turns the
    // encrypted mark off below.
    ForgetParams(ch);
    if (!name.isEmpty()) {
        const Reply params =
            co_await Lib(ch, [this, ch, &name] { return library.GetProjParams(ch, name); });
        if (params.code == resOk) {
            KnowParams(ch, Text(params));
        }
    }
    SetEncrypted(ch, panel.ParamsKnown && panel.Params.Encrypted());
    co_return panel.ParamsKnown;
}

QCoro::Task<bool> PanelBoard::ReadAreaParams(int ch, const QString& name, Area area,
                                             bool hourglassOffOnUploadFailure) {
    const Reply params =
        co_await Lib(ch, [this, ch, &name] { return library.GetProjParams(ch, name); });
    if (params.code != resOk) {
        if (hourglassOffOnUploadFailure) {
            SetBusy(false);
        }
        co_await ParamUploadFailed(name);
        co_return false;
    }
    StoreParams(ch, Text(params));
    // Flash is accepted without a size check; the other two areas must have a size above 0 in the
    // project just read.
    if (area == Area::Flash) {
        co_return true;
    }
    const bool eeprom = area == Area::EEprom;
    if ((eeprom ? panels_[ch].Params.EEpromSize : panels_[ch].Params.UserRowSize) > 0) {
        co_return true;
    }
    // The hourglass goes off here whatever the flag says, since the box waits for the user. An
    // EEpromSize of 0 ends in "no EEprom in <name> !" and false, with the parameters still stored.
    SetBusy(false);
    view.Beep();
    co_await view.ShowErrorBox(
        (eeprom ? QStringLiteral("no EEprom in ") : QStringLiteral("no UserRow in ")) + name +
        QStringLiteral(" !"));
    co_return false;
}

namespace {

bool IsBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0);
}

}  // namespace

// A run of breaks counts as one separator, so "a\r\nb\r\n" gives "a" and "b" with no empty name at
// the end. A break at the very start does give an empty first name, and an empty text gives an
// empty list.
QStringList PanelBoard::SplitFileList(const QString& text) {
    QStringList names;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        const qsizetype start = pos;
        while (pos < size && !IsBreak(text.at(pos))) {
            ++pos;
        }
        names.append(text.mid(start, pos - start));
        while (pos < size && IsBreak(text.at(pos))) {
            ++pos;
        }
    }
    return names;
}

// ---- cycles ----

void PanelBoard::FollowStart(int ch, const Reply& start, TPanelState working,
                             std::string_view action) {
    auto& panel = panels_.at(ch);
    // The record is begun before the reply is looked at, so a refused start is also recorded, with
    // its end written by EndCycleFailed.
    records.Begin(ch, action, panel.ProgSerNum, SelectedFile(ch));
    if (const SerialNumbers::Board* board = serials.Of(ch)) {
        records.Numbered(ch, board->settings.Definition().name, board->number);
    }
    if (start.code != resOk) {
        EndCycleFailed(ch, start.code, Text(start));
        SetChannelStatus(ch, QStringLiteral(" start refused"));
        // EndCycleFailed has already set this panel idle, so it no longer counts here. If channel
        // 0 is refused while channel 1 still runs, the hourglass stays on for channel 1.
        if (!AnyCycleRunning()) {
            SetBusy(false);
        }
        return;
    }
    SetTimer1(true);
    MarkState(ch, working);
    panel.CycleStart = clock.Now();
    SetGaugeMax(ch, 16);
}

void PanelBoard::EndCycleFailed(int ch, std::int32_t code, const QString& text) {
    MarkState(ch, TPanelState::psIdle);
    // A reply without text still needs something to show and record, so "cycle error" stands in
    // for it.
    const QString shown = text.isEmpty() ? QStringLiteral("cycle error") : text;
    records.End(ch, code, shown);
    if (shown != panels_[ch].ProgStatus) {
        SetProgStatus(ch, shown);
    }
    view.Beep();
    CycleEnded(ch, code);
}

bool PanelBoard::AnyCycleRunning() const {
    return std::any_of(panels_.begin(), panels_.end(),
                       [](const TChannelPanel& panel) { return IsRunning(panel.State); });
}

// Any code outside these four lets OpenIfNone go on as if the file were open.
bool PanelBoard::IsOpenFailure(std::int32_t result) {
    return result == noProg || result == progTimeOutErr || result == invFile ||
           result == FileNotFound;
}

QCoro::Task<> PanelBoard::OpenFailed(int ch, QString name, QString libraryText) {
    // The hourglass goes off before the box, because the coroutine then waits until the user
    // closes it. The strings are taken by value so that they last through that wait.
    SetBusy(false);
    SetProgStatus(ch, text::kError);
    view.Beep();
    co_await view.ShowErrorBox(
        AboutPanel(ch, panels_.at(ch).ProgSerNum, name + QStringLiteral(": ") + libraryText));
}

QCoro::Task<> PanelBoard::ParamUploadFailed(QString name) {
    // The hourglass is left alone here; ReadAreaParams turns it off beforehand when its caller
    // asked for that.
    view.Beep();
    co_await view.ShowErrorBox(text::ParamUploadFailed(name));
}

// ---- waits ----

QCoro::Task<> PanelBoard::Alone(std::function<void()> call) {
    // The wait object is made before the coroutine suspends and told Back only after the call has
    // finished, so keep both on their own side of the co_await. If the call throws, Back is not
    // reached and only the destructor runs.
    const HandlerTasks::Wait wait(tasks);
    co_await executor.RunAlone(std::move(call));
    wait.Back();
}

QCoro::Task<> PanelBoard::Pause(std::chrono::milliseconds duration) {
    // The same bracket as in Alone, here around the view's pause.
    const HandlerTasks::Wait wait(tasks);
    co_await view.Pause(duration);
    wait.Back();
}

}  // namespace tavox::station
