// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Choosing a PC file, the download, and the card files: check, select, delete, close.
#include <QFileInfo>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

// Puts a chosen PC file on a panel's card and looks after the files there: check, select, delete
// and close. The chosen path is shared by the panels through chosenFile_, and the menu handlers
// find their panel in activeChannel_. The card operations first test Available, then take a
// PanelHold that lasts across their awaited library calls. After a good download the card's list
// is read back, and the selection is matched to it by name. Params and ParamsKnown belong to the
// selected file, so selecting or deleting one resets them.
const QString kFilter = QStringLiteral(
    "Tavo Files (*.pack *.enu)|*.pack;*.pac;*.en?;*.pk?|Encrypted Files (*.enu)|*.en?|"
    "Packed Files (*.pack)|*.pack;*.pac;*.pk?");

}  // namespace

QCoro::Task<> TProgMain::LdPackFileBtnClick() {
    const QString path = co_await view_.ChooseProjectFile(kFilter);
    // A cancelled dialog returns an empty path, and the earlier choice stays in force.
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
    // Only an idle panel or one left by a failed download goes on; the latter needs a new download
    // to become usable again.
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
    // With no file open the state is invFName, so here that code is the go-ahead and any other
    // result means a file is still open.
    if (state.result != invFName) {
        SetProgStatus(ch, QStringLiteral("file is open"));
        view_.Beep();
        co_return;
    }
    SetFName(ch, QStringLiteral("?"));
    // Kept so that a refused download can put the panel back: one that was in psMemError returns
    // to psMemError, not to idle.
    const TPanelState previous = panel.State;
    panel.State = TPanelState::psDownload;
    SetProgStatus(ch, QStringLiteral("downloading"));
    // A copy, since another file can be chosen while the download is awaited. It lives in the
    // coroutine, so the lambda may hold it by reference.
    const QString path = chosenFile_;
    SetBusy(true);
    // The preset is always invFName at this point. If the library leaves the result untouched, the
    // switch below ends in "invalid file", not in success.
    const Reply reply = co_await Lib(ch, [this, ch, &path, preset = state.result] {
        return library_.DownloadFile(ch, path, preset);
    });
    SetBusy(false);
    view_.Beep();
    const QString name = QFileInfo(path).fileName();
    // Shows the library's text first. Success and the download errors replace it below; the other
    // cases leave it standing.
    SetProgStatus(ch, reply.text);

    switch (reply.result) {
        case resOk:
            SetProgStatus(ch, QStringLiteral("idle"));
            panel.State = TPanelState::psIdle;
            SetPanelButton(ch, PanelButton::ProgBtn, true);
            co_await ReloadFileList(ch);
            SetChannelStatus(ch, QStringLiteral(" download ok"));
            break;
        // The card's contents can no longer be relied on, so the list is emptied and programming
        // is switched off. In psMemError the popup offers nothing but a new download.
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

// The card keeps a download under a name of its own: the list shows the card's names, read
// again. The selection stays where it was; a list without one selects the new file.
QCoro::Task<> TProgMain::ReloadFileList(int ch) {
    auto& panel = panels_[ch];
    const Reply names = co_await Lib(ch, [this, ch] { return library_.GetFileNames(ch); });
    if (names.result != resOk) {
        co_return;  // the list keeps what it had rather than a name the card may not hold
    }
    // Taken before SetFileList below, because afterwards the stored index refers to the new list.
    const QString selected = SelectedFile(ch);
    const QStringList before = panel.FileList;
    const QStringList after = SplitFileList(names.text);
    // An empty name finds nothing, so a panel without a selection cannot match an empty entry.
    // Case is ignored.
    const auto find = [&after](const QString& name) {
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (!name.isEmpty() && after[i].compare(name, Qt::CaseInsensitive) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // The old selection wins, then the first name the list did not have before, then the first
    // entry. With A, B before and A, B, C after, a selected B gives 1 and no selection gives 2.
    int index = find(selected);
    if (index < 0) {
        for (qsizetype i = 0; i < after.size() && index < 0; ++i) {
            if (!after[i].isEmpty() && !before.contains(after[i], Qt::CaseInsensitive)) {
                index = static_cast<int>(i);
            }
        }
    }
    // Reached when nothing was selected and no name is new, for instance when the card's list is
    // unchanged.
    if (index < 0 && !after.isEmpty()) {
        index = 0;
    }
    SetFileList(ch, after, index);
    SetPanelButton(ch, PanelButton::FileCheckBtn, !after.isEmpty());
    // Parameters that are known and still belong to the same file are not read again.
    if (SelectedFile(ch).compare(selected, Qt::CaseInsensitive) != 0 || !panel.ParamsKnown) {
        co_await RefreshParams(ch);
    }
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
    // With no file open, the selected one is opened first, so that a failure to open is reported
    // as such and not as a failed check. A file already open is just closed below.
    if (state.result == invFName) {
        const Reply open =
            co_await Lib(ch, [this, ch, &name] { return library_.OpenAfile(ch, name); });
        SetFName(ch, name);
        if (IsOpenFailure(open.result)) {
            co_await OpenFailed(ch, name, open.text);
            co_return;
        }
    }
    // Closing and checking form one call, so no other call of this channel can open a file between
    // them. Only the check's reply counts.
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
    StoreParams(ch, params.text);
    co_await view_.ShowParamList(parmList_.FormShow());
    SetEncrypted(ch, panels_[ch].Params.Encrypted());
}

// ---- select ----

QCoro::Task<> TProgMain::FileList0Select(int ch, int index) {
    auto& panel = panels_.at(ch);
    // The operation in flight, a running cycle or download keeps the file it started with.
    const TPanelState state = panel.State;
    // Refusing also means restoring: the list is set again with the stored index, so the view
    // shows the selection that still applies.
    if (!Available(ch) || IsRunning(state) || state == TPanelState::psDownload) {
        view_.SetFileList(ch, panel.FileList, panel.FileIndex);
        SetChannelStatus(ch, text::kBusy);
        co_return;
    }
    PanelHold hold(*this, ch);
    // An index outside the list becomes "no selection": with three files, 3 and -1 both give -1.
    panel.FileIndex = (index >= 0 && index < panel.FileList.size()) ? index : -1;
    // Cleared before the await, so a popup opened meanwhile cannot take the new file for plain on
    // the old file's parameters. If the read fails, they stay unknown.
    panel.Params = TParmListDlg{};
    panel.ParamsKnown = false;
    SetBusy(true);
    const QString name = SelectedFile(ch);
    const Reply params =
        co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
    if (params.result == resOk) {
        // Whatever an earlier operation left open is closed, so that "file closed" is true and
        // the next operation opens the project selected here.
        co_await Lib(ch, [this, ch] {
            // The state is asked and the file closed within one call, so the answer still holds
            // when the close is made.
            if (library_.GetFileState(ch).result != invFName) {
                library_.CloseAfile(ch);
            }
            return 0;
        });
        SetProgStatus(ch, text::kFileClosed);
        SetFName(ch, name);
        StoreParams(ch, params.text);
        SetEncrypted(ch, panel.Params.Encrypted());
    } else {
        SetEncrypted(ch, false);
        co_await ParamUploadFailed(name);
    }
    SetBusy(false);
}

// ---- delete, close ----

QCoro::Task<> TProgMain::delFileItemClick() {
    // A copy, since a popup on another panel can change activeChannel_ while the calls below are
    // awaited.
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
    // Deletion goes ahead only with no file open; otherwise the state's text tells why nothing
    // happened.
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
        // The stored list is unchanged until SetFileList, so FileIndex still marks the deleted
        // name. The new list then starts without a selection, and the parameters go with the file.
        names.removeAt(panel.FileIndex);
        SetFileList(ch, names, -1);
        panel.Params = TParmListDlg{};
        panel.ParamsKnown = false;
        SetEncrypted(ch, false);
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
