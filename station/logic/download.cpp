// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Choosing a PC file, the download, and the card files: check, select, delete, close.
#include <QFileInfo>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

const QString kFilter = QStringLiteral(
    "Tavo Files (*.pack *.enu)|*.pack;*.pac;*.en?;*.pk?|Encrypted Files (*.enu)|*.en?|"
    "Packed Files (*.pack)|*.pack;*.pac;*.pk?");

}  // namespace

QCoro::Task<> TProgMain::LdPackFileBtnClick() {
    const QString path = co_await view_.ChooseProjectFile(kFilter);
    if (path.isEmpty()) {
        co_return;
    }
    chosenFile_ = path;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (panels_[ch].State != TPanelState::psNone) {
            SetPanelButton(ch, PanelButton::DnLdBtn, true);
        }
    }
}

// ---- download ----

QCoro::Task<> TProgMain::DownloadButtonClick(int ch) {
    co_await Download(ch);
}

QCoro::Task<> TProgMain::downloadItemClick() {
    co_await Download(activeChannel_);
}

// The poll of the other panels keeps running: their cycles are still seen to end.
QCoro::Task<> TProgMain::Download(int ch) {
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    SetGaugeValue(ch, 0);
    auto& panel = panels_[ch];
    switch (panel.State) {
        case TPanelState::psMemError:
        case TPanelState::psIdle:
            break;
        case TPanelState::psDownload:
        case TPanelState::psProgram:
        case TPanelState::psErase:
        case TPanelState::psVerify:
            SetChannelStatus(ch, text::kBusy);
            SetBusy(false);
            co_return;
        case TPanelState::psNone:
        case TPanelState::psCheck:
            SetBusy(false);
            co_return;
    }

    const Reply state = co_await Lib(ch, [this, ch] { return library_.GetFileState(ch); });
    if (state.result != invFName) {
        SetProgStatus(ch, QStringLiteral("file is open"));
        view_.Beep();
        co_return;
    }
    SetFName(ch, QStringLiteral("?"));
    const TPanelState previous = panel.State;
    panel.State = TPanelState::psDownload;
    SetProgStatus(ch, QStringLiteral("downloading"));
    const QString path = chosenFile_;
    SetBusy(true);
    const Reply reply = co_await Lib(ch, [this, ch, &path, preset = state.result] {
        return library_.DownloadFile(ch, path, preset);
    });
    SetBusy(false);
    view_.Beep();
    const QString name = QFileInfo(path).fileName();
    SetProgStatus(ch, reply.text);

    switch (reply.result) {
        case resOk:
            SetProgStatus(ch, QStringLiteral("idle"));
            panel.State = TPanelState::psIdle;
            SetPanelButton(ch, PanelButton::ProgBtn, true);
            SetFileList(ch, panel.FileList + QStringList{name}, panel.FileIndex);
            SetChannelStatus(ch, QStringLiteral(" download ok"));
            break;
        case dwnLoadErrF:
        case dwnLoadErrE:
        case dwnLoadErrU:
        case FileDwnErr:
            SetProgStatus(ch, QStringLiteral("download error"));
            panel.State = TPanelState::psMemError;
            SetMainButton(MainButton::ProgAllBtn, false);
            SetPanelButton(ch, PanelButton::ProgBtn, false);
            SetChannelStatus(ch, QStringLiteral(" download error"));
            SetFileList(ch, {}, -1);
            break;
        case limitExc:
            panel.State = previous;
            SetStatus(QStringLiteral("Tavo ") + name + QStringLiteral(" cycle limit exceeded"));
            break;
        case invFile:
        case invFName:
            panel.State = previous;
            SetChannelStatus(ch, QStringLiteral(" invalid file"));
            break;
        case FileExist:
            panel.State = previous;
            SetChannelStatus(ch, QStringLiteral(" file exists"));
            break;
        default:
            // noProg, progComErr, FileErr and anything else: the panel keeps its state and
            // shows the library's text.
            panel.State = previous;
            break;
    }
    SetBusy(false);
}

// ---- check file ----

QCoro::Task<> TProgMain::FileCheckBtn0Click(int ch) {
    activeChannel_ = ch;
    co_await CheckFile(ch);
}

QCoro::Task<> TProgMain::checkFileItemClick() {
    co_await CheckFile(activeChannel_);
}

QCoro::Task<> TProgMain::CheckFile(int ch) {
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    SetEncrypted(ch, false);
    SetFName(ch, QStringLiteral("?"));
    const QString name = SelectedFile(ch);
    if (name.isEmpty()) {
        NoFileReport(ch);
        co_return;
    }
    const Reply state = co_await Lib(ch, [this, ch] { return library_.GetFileState(ch); });
    if (state.result == invFName) {
        const Reply open =
            co_await Lib(ch, [this, ch, &name] { return library_.OpenAfile(ch, name); });
        SetFName(ch, name);
        if (IsOpenFailure(open.result)) {
            co_await OpenFailed(ch, name, open.text);
            co_return;
        }
    }
    const Reply check = co_await Lib(ch, [this, ch, &name] {
        library_.CloseAfile(ch);
        return library_.CheckAfile(ch, name);
    });
    SetStatus(check.text);
    if (check.result != resOk) {
        view_.Beep();
        co_await view_.ShowErrorBox(QStringLiteral("File check of ") + name +
                                    QStringLiteral(" failed!"));
        co_return;
    }
    const Reply params =
        co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
    if (params.result != resOk) {
        co_await ParamUploadFailed(name);
        co_return;
    }
    SetProgStatus(ch, text::kFileClosed);
    StoreParams(params.text);
    co_await view_.ShowParamList(parmList_.FormShow());
    SetEncrypted(ch, parmList_.Encrypted());
}

// ---- select ----

QCoro::Task<> TProgMain::FileList0Select(int ch, int index) {
    auto& panel = panels_.at(ch);
    if (!Available(ch)) {
        // The operation in flight keeps the file it started with.
        view_.SetFileList(ch, panel.FileList, panel.FileIndex);
        co_return;
    }
    PanelHold hold(*this, ch);
    panel.FileIndex = (index >= 0 && index < panel.FileList.size()) ? index : -1;
    SetBusy(true);
    const QString name = SelectedFile(ch);
    const Reply params =
        co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
    if (params.result == resOk) {
        SetProgStatus(ch, text::kFileClosed);
        SetFName(ch, name);
        StoreParams(params.text);
    } else {
        co_await ParamUploadFailed(name);
    }
    SetBusy(false);
}

// ---- delete, close ----

QCoro::Task<> TProgMain::delFileItemClick() {
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    const QString name = FileForOperation(ch);
    if (name.isEmpty()) {
        co_return;
    }
    const Reply state = co_await Lib(ch, [this, ch] { return library_.GetFileState(ch); });
    if (state.result != invFName) {
        view_.Beep();
        SetProgStatus(ch, state.text);
        co_return;
    }
    const Reply removed =
        co_await Lib(ch, [this, ch, &name] { return library_.DeleteAfile(ch, name); });
    if (removed.result == resOk) {
        auto& panel = panels_[ch];
        QStringList names = panel.FileList;
        names.removeAt(panel.FileIndex);
        SetFileList(ch, names, -1);
    }
    SetProgStatus(ch, removed.text);
}

QCoro::Task<> TProgMain::closeFileItemClick() {
    const int ch = activeChannel_;
    if (!Available(ch)) {
        co_return;
    }
    PanelHold hold(*this, ch);
    SetGaugeValue(ch, 0);
    if (!PanelGuard(ch)) {
        co_return;
    }
    const Reply closed = co_await Lib(ch, [this, ch] { return library_.CloseAfile(ch); });
    SetProgStatus(ch, closed.text);
    SetFName(ch, QStringLiteral("?"));
}

}  // namespace tavox::station
