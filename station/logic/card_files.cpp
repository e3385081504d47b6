// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Choosing a PC file, the download, and the card files: check, select, delete, close.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include <QFileInfo>

#include "card_files.h"
#include "fingerprint/release_fingerprint.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

const QString kFilter = QStringLiteral(
    "Tavo Files (*.pack *.enu)|*.pack;*.pac;*.en?;*.pk?|Encrypted Files (*.enu)|*.en?|"
    "Packed Files (*.pack)|*.pack;*.pac;*.pk?");

}  // namespace

QCoro::Task<> CardFiles::ChooseProjectFile() {
    const QString path = co_await board_.view.ChooseProjectFile(kFilter);
    if (path.isEmpty()) {
        co_return;
    }
    board_.ChooseFile(path);
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (board_.Panel(ch).State != TPanelState::psNone) {
            board_.SetPanelButton(ch, PanelButton::DnLdBtn, true);
        }
    }
}

// ---- download ----

// The poll of the other panels keeps running: their cycles are still seen to end.
QCoro::Task<> CardFiles::Download(int ch) {
    const auto operation = board_.OpenOperation(ch, {.emptyGauge = true});
    if (!operation) {
        co_return;
    }
    const TChannelPanel& panel = board_.Panel(ch);
    switch (panel.State) {
        case TPanelState::psMemError:
        case TPanelState::psIdle:
            break;
        case TPanelState::psDownload:
        case TPanelState::psProgram:
        case TPanelState::psErase:
        case TPanelState::psVerify:
            board_.SetChannelStatus(ch, text::kBusy);
            board_.SetBusy(false);
            co_return;
        case TPanelState::psNone:
        case TPanelState::psCheck:
            board_.SetBusy(false);
            co_return;
    }

    const Reply state =
        co_await board_.Lib(ch, [this, ch] { return board_.library.GetFileState(ch); });
    if (state.code != invFName) {
        board_.SetProgStatus(ch, QStringLiteral("file is open"));
        board_.view.Beep();
        co_return;
    }
    board_.SetFName(ch, QStringLiteral("?"));
    const TPanelState previous = panel.State;
    board_.MarkState(ch, TPanelState::psDownload);
    board_.SetProgStatus(ch, QStringLiteral("downloading"));
    const QString path = board_.ChosenFile();
    const QString name = QFileInfo(path).fileName();
    // An engineering step: its record says who downloaded which file where.
    board_.records.Begin(ch, "download", panel.ProgSerNum, name);
    board_.SetBusy(true);
    std::optional<std::string> sha256;  // of the PC file, read on the channel's worker
    std::string unread;
    const Reply reply =
        co_await board_.Lib(ch, [this, ch, &path, &sha256, &unread, preset = state.code] {
            sha256 = line::FileSha256(path.toStdString(), unread);
            return board_.library.DownloadFile(ch, path, preset);
        });
    if (sha256) {
        board_.records.Data(ch, nlohmann::json{{"file_sha256", *sha256}}.dump());
    }
    board_.records.End(ch, reply.code, Text(reply));
    board_.SetBusy(false);
    board_.view.Beep();
    board_.SetProgStatus(ch, Text(reply));

    switch (reply.code) {
        case resOk:
            board_.SetProgStatus(ch, QStringLiteral("idle"));
            board_.MarkState(ch, TPanelState::psIdle);
            board_.SetPanelButton(ch, PanelButton::ProgBtn, true);
            co_await ReloadFileList(ch);
            board_.SetChannelStatus(ch, QStringLiteral(" download ok"));
            break;
        case dwnLoadErrF:
        case dwnLoadErrE:
        case dwnLoadErrU:
        case FileDwnErr:
            board_.SetProgStatus(ch, QStringLiteral("download error"));
            board_.MarkState(ch, TPanelState::psMemError);
            board_.SetMainButton(MainButton::ProgAllBtn, false);
            board_.SetPanelButton(ch, PanelButton::ProgBtn, false);
            board_.SetChannelStatus(ch, QStringLiteral(" download error"));
            board_.SetFileList(ch, {}, -1);
            break;
        case limitExc:
            board_.MarkState(ch, previous);
            board_.SetStatus(QStringLiteral("Tavo ") + name +
                             QStringLiteral(" cycle limit exceeded"));
            break;
        case invFile:
        case invFName:
            board_.MarkState(ch, previous);
            board_.SetChannelStatus(ch, QStringLiteral(" invalid file"));
            break;
        case FileExist:
            board_.MarkState(ch, previous);
            board_.SetChannelStatus(ch, QStringLiteral(" file exists"));
            break;
        default:
            // noProg, progComErr, FileErr and anything else: the panel keeps its state and
            // shows the library's text.
            board_.MarkState(ch, previous);
            break;
    }
    board_.SetBusy(false);
}

// The card keeps a download under a name of its own: the list shows the card's names, read
// again. The selection stays where it was; a list without one selects the new file.
QCoro::Task<> CardFiles::ReloadFileList(int ch) {
    const TChannelPanel& panel = board_.Panel(ch);
    const Reply names =
        co_await board_.Lib(ch, [this, ch] { return board_.library.GetFileNames(ch); });
    if (names.code != resOk) {
        co_return;  // the list keeps what it had rather than a name the card may not hold
    }
    const QString selected = board_.SelectedFile(ch);
    const QStringList before = panel.FileList;
    const QStringList after = PanelBoard::SplitFileList(Text(names));
    const auto find = [&after](const QString& name) {
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (!name.isEmpty() && after[i].compare(name, Qt::CaseInsensitive) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    int index = find(selected);
    if (index < 0) {
        for (qsizetype i = 0; i < after.size() && index < 0; ++i) {
            if (!after[i].isEmpty() && !before.contains(after[i], Qt::CaseInsensitive)) {
                index = static_cast<int>(i);
            }
        }
    }
    if (index < 0 && !after.isEmpty()) {
        index = 0;
    }
    board_.SetFileList(ch, after, index);
    board_.SetPanelButton(ch, PanelButton::FileCheckBtn, !after.isEmpty());
    if (board_.SelectedFile(ch).compare(selected, Qt::CaseInsensitive) != 0 || !panel.ParamsKnown) {
        co_await board_.RefreshParams(ch);
    }
}

// ---- check file ----

QCoro::Task<> CardFiles::Check(int ch) {
    board_.MakeActive(ch);
    const auto operation = board_.OpenOperation(ch, {});
    if (!operation) {
        co_return;
    }
    board_.SetEncrypted(ch, false);
    board_.SetFName(ch, QStringLiteral("?"));
    const QString name = board_.SelectedFile(ch);
    if (name.isEmpty()) {
        board_.NoFileReport(ch);
        co_return;
    }
    if (!co_await board_.OpenIfNone(ch, name)) {
        co_return;
    }
    const Reply check = co_await board_.Lib(ch, [this, ch, &name] {
        board_.library.CloseAfile(ch);
        return board_.library.CheckAfile(ch, name);
    });
    board_.SetStatus(Text(check));
    if (check.code != resOk) {
        board_.view.Beep();
        co_await board_.view.ShowErrorBox(QStringLiteral("File check of ") + name +
                                          QStringLiteral(" failed!"));
        co_return;
    }
    const Reply params = co_await board_.Lib(
        ch, [this, ch, &name] { return board_.library.GetProjParams(ch, name); });
    if (params.code != resOk) {
        co_await board_.ParamUploadFailed(name);
        co_return;
    }
    board_.SetProgStatus(ch, text::kFileClosed);
    board_.StoreParams(ch, Text(params));
    co_await board_.view.ShowParamList(board_.ParmList().FormShow());
    board_.SetEncrypted(ch, board_.Panel(ch).Params.Encrypted());
}

// ---- select ----

QCoro::Task<> CardFiles::Select(int ch, int index) {
    const TChannelPanel& panel = board_.Panel(ch);
    // The operation in flight, a running cycle or download keeps the file it started with.
    const TPanelState state = panel.State;
    if (!board_.Available(ch) || IsRunning(state) || state == TPanelState::psDownload) {
        board_.view.SetFileList(ch, panel.FileList, panel.FileIndex);
        board_.SetChannelStatus(ch, text::kBusy);
        co_return;
    }
    PanelBoard::PanelHold hold(board_, ch);
    board_.SelectEntry(ch, index);
    board_.SetBusy(true);
    const QString name = board_.SelectedFile(ch);
    const Reply params = co_await board_.Lib(
        ch, [this, ch, &name] { return board_.library.GetProjParams(ch, name); });
    if (params.code == resOk) {
        // Whatever an earlier operation left open is closed, so that "file closed" is true and
        // the next operation opens the project selected here.
        co_await board_.Lib(ch, [this, ch] {
            if (board_.library.GetFileState(ch).code != invFName) {
                board_.library.CloseAfile(ch);
            }
            return 0;
        });
        board_.SetProgStatus(ch, text::kFileClosed);
        board_.SetFName(ch, name);
        board_.StoreParams(ch, Text(params));
        board_.SetEncrypted(ch, panel.Params.Encrypted());
    } else {
        board_.SetEncrypted(ch, false);
        co_await board_.ParamUploadFailed(name);
    }
    board_.SetBusy(false);
}

// ---- delete, close ----

QCoro::Task<> CardFiles::Delete(int ch) {
    const auto operation =
        board_.OpenOperation(ch, {.emptyGauge = true, .needsFile = true, .idlePanel = true});
    if (!operation) {
        co_return;
    }
    const QString& name = operation->File();
    const Reply state =
        co_await board_.Lib(ch, [this, ch] { return board_.library.GetFileState(ch); });
    if (state.code != invFName) {
        board_.view.Beep();
        board_.SetProgStatus(ch, Text(state));
        co_return;
    }
    board_.records.Begin(ch, "delete", board_.Panel(ch).ProgSerNum, name);
    const Reply removed =
        co_await board_.Lib(ch, [this, ch, &name] { return board_.library.DeleteAfile(ch, name); });
    board_.records.End(ch, removed.code, Text(removed));
    if (removed.code == resOk) {
        const TChannelPanel& panel = board_.Panel(ch);
        QStringList names = panel.FileList;
        names.removeAt(panel.FileIndex);
        board_.SetFileList(ch, names, -1);
        board_.ForgetParams(ch);
        board_.SetEncrypted(ch, false);
    }
    board_.SetProgStatus(ch, Text(removed));
}

QCoro::Task<> CardFiles::Close(int ch) {
    const auto operation = board_.OpenOperation(ch, {.emptyGauge = true, .idlePanel = true});
    if (!operation) {
        co_return;
    }
    const Reply closed =
        co_await board_.Lib(ch, [this, ch] { return board_.library.CloseAfile(ch); });
    board_.SetProgStatus(ch, Text(closed));
    board_.SetFName(ch, QStringLiteral("?"));
}

}  // namespace tavox::station
