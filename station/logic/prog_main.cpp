// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Construction, start-up and shutdown, and the shared steps of every operation.
#include "prog_main.h"

#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

TProgMain::PanelHold::PanelHold(TProgMain& main, int ch) : main_(main), ch_(ch) {
    main_.panels_.at(ch_).InFlight = true;
}

TProgMain::PanelHold::~PanelHold() {
    main_.panels_.at(ch_).InFlight = false;
}

TProgMain::TProgMain(View& view, ChannelExecutor& executor, Library& library,
                     const HintSetting& settings, const StationClock& clock, RecordWriter* records)
    : view_(view),
      executor_(executor),
      library_(library),
      settings_(settings),
      clock_(clock),
      records_(clock, records) {}

// ---- start-up, shutdown, hints ----

void TProgMain::FormCreate() {
    for (auto& panel : panels_) {
        panel = TChannelPanel{};
    }
    readyCount_ = 0;
    StatusInit();
    showHint_ = settings_.Read();
    records_.SetEnabled(settings_.RecordsEnabled());
    view_.SetShowHints(showHint_);
    SetStatus(QStringLiteral("ready"));
}

bool TProgMain::FormCloseQuery() {
    SetTimer1(false);
    settings_.Write(showHint_);
    unattended_.Close();
    return true;
}

void TProgMain::BitBtn1Click() {
    settings_.Write(showHint_);
    unattended_.Close();
}

void TProgMain::HintsCheckClick(bool checked) {
    showHint_ = checked;
    view_.SetShowHints(checked);
}

void TProgMain::StatusInit() {
    for (int ch = 0; ch < kPanelCount; ++ch) {
        SetProgStatus(ch, QStringLiteral("?"));
        SetFName(ch, QStringLiteral("?"));
        panels_[ch].State = TPanelState::psNone;
        SetFileList(ch, {}, -1);
        SetGaugeValue(ch, 0);
        SetLed(ch, false);
        SetSerial(ch, QString());
        SetPanelButton(ch, PanelButton::DnLdBtn, false);
        SetPanelButton(ch, PanelButton::FileCheckBtn, false);
        SetPanelButton(ch, PanelButton::ProgBtn, false);
        SetEncrypted(ch, false);
    }
}

// ---- panel output ----

void TProgMain::SetProgStatus(int ch, const QString& text) {
    panels_.at(ch).ProgStatus = text;
    view_.SetProgStatus(ch, text);
}

void TProgMain::SetFName(int ch, const QString& text) {
    panels_.at(ch).FName = text;
    view_.SetFName(ch, text);
}

void TProgMain::SetSerial(int ch, const QString& text) {
    panels_.at(ch).ProgSerNum = text;
    view_.SetProgSerNum(ch, text);
}

void TProgMain::SetFileList(int ch, const QStringList& names, int selected) {
    auto& panel = panels_.at(ch);
    panel.FileList = names;
    panel.FileIndex = (selected >= 0 && selected < names.size()) ? selected : -1;
    view_.SetFileList(ch, panel.FileList, panel.FileIndex);
}

// The gauge keeps its value between 0 and its maximum, as the kit's gauge does.
void TProgMain::SetGaugeValue(int ch, int value) {
    auto& panel = panels_.at(ch);
    panel.GaugeValue = std::clamp(value, 0, std::max(panel.GaugeMax, 0));
    view_.SetGauge(ch, panel.GaugeValue, panel.GaugeMax);
}

void TProgMain::SetGaugeMax(int ch, int max) {
    auto& panel = panels_.at(ch);
    panel.GaugeMax = std::max(max, 0);
    panel.GaugeValue = std::min(panel.GaugeValue, panel.GaugeMax);
    view_.SetGauge(ch, panel.GaugeValue, panel.GaugeMax);
}

void TProgMain::SetLed(int ch, bool on) {
    panels_.at(ch).Led = on;
    view_.SetLed(ch, on);
}

void TProgMain::SetEncrypted(int ch, bool visible) {
    panels_.at(ch).EncrBMP = visible;
    view_.SetEncrypted(ch, visible);
}

void TProgMain::SetPanelButton(int ch, PanelButton button, bool enabled) {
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
    view_.SetPanelButtonEnabled(ch, button, enabled);
}

void TProgMain::SetMainButton(MainButton button, bool enabled) {
    view_.SetMainButtonEnabled(button, enabled);
}

void TProgMain::SetStatus(const QString& text) {
    statusText_ = text;
    view_.SetStatusText(text);
}

void TProgMain::SetChannelStatus(int ch, const QString& suffix) {
    SetStatus(text::Tavo(ch, suffix));
}

void TProgMain::SetTimer1(bool enabled) {
    timer1_ = enabled;
    view_.SetTimer1Enabled(enabled);
}

void TProgMain::SetBusy(bool busy) {
    view_.SetBusyCursor(busy);
}

void TProgMain::SetMenu(MenuItem item, bool enabled) {
    view_.SetMenuItemEnabled(item, enabled);
}

void TProgMain::SetChecked(MenuItem item, bool checked) {
    checked_.at(static_cast<std::size_t>(item)) = checked;
    view_.SetMenuItemChecked(item, checked);
}

bool TProgMain::MenuChecked(MenuItem item) const {
    return checked_.at(static_cast<std::size_t>(item));
}

// ---- shared steps ----

QString TProgMain::SelectedFile(int ch) const {
    const auto& panel = panels_.at(ch);
    if (panel.FileIndex < 0 || panel.FileIndex >= panel.FileList.size()) {
        return {};
    }
    return panel.FileList.at(panel.FileIndex);
}

bool TProgMain::PanelGuard(int ch) {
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

void TProgMain::NoFileReport(int ch) {
    SetProgStatus(ch, text::kNoFile);
    view_.Beep();
}

QString TProgMain::FileForOperation(int ch) {
    SetGaugeValue(ch, 0);
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        return {};
    }
    return PanelGuard(ch) ? name : QString();
}

bool TProgMain::Available(int ch) {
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

TProgMain::FileOpening TProgMain::OpenSelectedFile(Library& library, int ch, const QString& name,
                                                   bool closeFirst) {
    FileOpening out;
    out.reply = library.GetFileState(ch);
    const bool none = out.reply.result == invFName;
    // A name the programmer will not tell is another file as far as the panel knows.
    const bool other = (out.reply.result == resOk && !SameFile(out.reply.text, name)) ||
                       out.reply.result == FileNotFound;
    if (out.reply.result == resOk && !other) {
        out.named = true;  // the selected project is open already
        return out;
    }
    if (!none && !other) {
        return out;  // no answer to the question: nothing is touched
    }
    if (other || closeFirst) {
        library.CloseAfile(ch);
    }
    out.reply = library.OpenAfile(ch, name);
    out.named = true;
    out.opened = true;
    return out;
}

QCoro::Task<Reply> TProgMain::EnsureFileOpen(int ch, QString name) {
    const FileOpening opening =
        co_await Lib(ch, [this, ch, &name] { return OpenSelectedFile(library_, ch, name, false); });
    if (opening.named) {
        SetFName(ch, name);
    }
    // The panel says what the open did, so that it never reads "file closed" over an open file.
    if (opening.opened) {
        SetProgStatus(ch, opening.reply.text);
    }
    co_return opening.reply;
}

void TProgMain::StoreParams(int ch, const QString& text) {
    parmList_.Store(text);
    auto& panel = panels_.at(ch);
    panel.Params.Store(text);
    panel.ParamsKnown = true;
}

QCoro::Task<bool> TProgMain::RefreshParams(int ch) {
    auto& panel = panels_.at(ch);
    const QString name = SelectedFile(ch);
    panel.Params = TParmListDlg{};
    panel.ParamsKnown = false;
    if (!name.isEmpty()) {
        const Reply params =
            co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
        if (params.result == resOk) {
            panel.Params.Store(params.text);
            panel.ParamsKnown = true;
        }
    }
    SetEncrypted(ch, panel.ParamsKnown && panel.Params.Encrypted());
    co_return panel.ParamsKnown;
}

// ---- cycles ----

void TProgMain::FollowStart(int ch, const Reply& start, TPanelState working,
                            std::string_view action) {
    auto& panel = panels_.at(ch);
    records_.Begin(ch, action, panel.ProgSerNum, SelectedFile(ch));
    if (start.result != resOk) {
        EndCycleFailed(ch, start.result, start.text);
        SetChannelStatus(ch, QStringLiteral(" start refused"));
        if (!AnyCycleRunning()) {
            SetBusy(false);
        }
        return;
    }
    SetTimer1(true);
    panel.State = working;
    panel.CycleStart = clock_.Now();
    SetGaugeMax(ch, 16);
}

void TProgMain::EndCycleFailed(int ch, std::int32_t code, const QString& text) {
    panels_.at(ch).State = TPanelState::psIdle;
    const QString shown = text.isEmpty() ? QStringLiteral("cycle error") : text;
    records_.End(ch, code, shown);
    if (shown != panels_[ch].ProgStatus) {
        SetProgStatus(ch, shown);
    }
    view_.Beep();
}

bool TProgMain::AnyCycleRunning() const {
    return std::any_of(panels_.begin(), panels_.end(),
                       [](const TChannelPanel& panel) { return IsRunning(panel.State); });
}

bool TProgMain::IsOpenFailure(std::int32_t result) {
    return result == noProg || result == progTimeOutErr || result == invFile ||
           result == FileNotFound;
}

QCoro::Task<> TProgMain::OpenFailed(int ch, QString name, QString libraryText) {
    SetBusy(false);
    SetProgStatus(ch, text::kError);
    view_.Beep();
    co_await view_.ShowErrorBox(name + QStringLiteral(": ") + libraryText);
}

QCoro::Task<> TProgMain::ParamUploadFailed(QString name) {
    view_.Beep();
    co_await view_.ShowErrorBox(text::ParamUploadFailed(name));
}

}  // namespace tavox::station
