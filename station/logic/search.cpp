// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The search for programmers: every panel checked at once, the reports in panel order.
#include <memory>
#include <vector>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

struct CardRow {
    std::int32_t result;
    const char* label;
    const char* suffix;
};

// The card errors of CheckProgrammer: panel label and status-bar suffix.
constexpr std::array<CardRow, 6> kCardErrors = {{
    {MMCmissing, "Tavo no Media", " found, but no SD card"},
    {MMCinitFailed, "MMC init fail", " found, but SD init error"},
    {MMCresetFailed, "MMC Reset fail", " found, SD Rest error"},
    {MMCcheckFailed, "Tavo found memory error", " found, but memory error"},
    {MMCnoProg, "Tavo not found", " not found"},
    {MMCprogBusy, "Tavo busy", " found, but busy"},
}};

const CardRow* CardError(std::int32_t result) {
    for (const auto& row : kCardErrors) {
        if (row.result == result) {
            return &row;
        }
    }
    return nullptr;
}

bool IsBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0);
}

}  // namespace

// ---- search ----

QCoro::Task<> TProgMain::SearchBtnClick() {
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (!Available(ch)) {
            co_return;
        }
    }
    // The search owns every panel until it ends; polls still on their way are dropped.
    std::vector<std::unique_ptr<PanelHold>> holds;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        holds.push_back(std::make_unique<PanelHold>(*this, ch));
    }
    searching_ = true;
    ++searchGeneration_;

    readyCount_ = 0;
    co_await executor_.RunAlone([this] { library_.AbortAll(); });
    StatusInit();
    SetBusy(true);
    SetTimer1(false);
    SetMainButton(MainButton::SearchBtn, false);
    SetMainButton(MainButton::LdPackFileBtn, false);
    SetMainButton(MainButton::ProgAllBtn, false);
    SetStatus(QStringLiteral("searching Tavox"));

    ValueReply ids;
    co_await executor_.RunAlone([this, &ids] { ids = library_.GetProgIDs(); });
    if (ids.value <= 0) {
        SetStatus(QStringLiteral("no Tavox found"));
        SetBusy(false);
        SetMainButton(MainButton::SearchBtn, true);
        view_.Beep();
        searching_ = false;
        co_return;
    }

    // One serial number per line, each ended by CR LF.
    const QString& serials = ids.reply.text;
    qsizetype pos = 0;
    for (int line = 0; line < ids.value; ++line) {
        const qsizetype cr = serials.indexOf(QLatin1Char('\r'), pos);
        const qsizetype end = cr < 0 ? serials.size() : cr;
        if (line < kPanelCount) {
            SetSerial(line, serials.mid(pos, end - pos));
        }
        pos = std::min(end + 2, serials.size());
    }

    // Every panel with a serial number runs its steps at once; the reports are applied in
    // panel order, as a search one panel after the other would leave them.
    std::vector<QCoro::Task<Probe>> probes;
    for (int ch = 0; ch < kPanelCount && !panels_[ch].ProgSerNum.isEmpty(); ++ch) {
        probes.push_back(ProbeChannel(ch));
    }
    bool allReady = true;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        SetEncrypted(ch, false);
        if (panels_[ch].ProgSerNum.isEmpty()) {
            break;
        }
        Probe probe = co_await std::move(probes[static_cast<std::size_t>(ch)]);
        co_await ApplyProbe(ch, std::move(probe), allReady);
    }

    SetBusy(false);
    SetMainButton(MainButton::SearchBtn, true);
    view_.Beep();
    if (ids.value > kPanelCount) {
        SetStatus(statusText_ +
                  QStringLiteral(" (%1 more Tavo without a panel)").arg(ids.value - kPanelCount));
    }
    searching_ = false;
}

QCoro::Task<TProgMain::Probe> TProgMain::ProbeChannel(int ch) {
    co_return co_await Lib(ch, [this, ch] {
        Probe probe;
        probe.init = library_.InitChannel(ch);
        if (probe.init.result == progFound) {
            probe.check = library_.CheckProgrammer(ch);
            if (probe.check.result == MMCok) {
                probe.names = library_.GetFileNames(ch);
            }
        }
        return probe;
    });
}

QCoro::Task<> TProgMain::ApplyProbe(int ch, Probe probe, bool& allReady) {
    Reply init = probe.init;
    if (init.result == noProg) {
        SetStatus(QStringLiteral("no Tavo found"));
        panels_[ch].State = TPanelState::psNone;
    } else if (init.result == progDefect) {
        SetStatus(init.text);
        SetProgStatus(ch, init.text);
        panels_[ch].State = TPanelState::psNone;
    } else if (init.result == progBusy) {
        view_.Beep();
        if (co_await view_.AskYesNo(QStringLiteral("Tavo is busy!\rReset Tavo?"))) {
            probe = co_await Lib(ch, [this, ch] {
                Probe retry;
                library_.ClosePort(ch);
                retry.init = library_.InitChannel(ch);
                if (retry.init.result == progFound) {
                    retry.check = library_.CheckProgrammer(ch);
                    if (retry.check.result == MMCok) {
                        retry.names = library_.GetFileNames(ch);
                    }
                }
                return retry;
            });
            init = probe.init;
        }
    }

    if (init.result != progFound) {
        SetChannelStatus(ch, QStringLiteral(" not found"));
    } else {
        SetStatus(QStringLiteral("Prog ") + QString::number(ch + 1) + QStringLiteral(" at ") +
                  panels_[ch].ProgSerNum + QStringLiteral(" found"));
        const std::int32_t card = probe.check.result;
        if (const CardRow* row = CardError(card)) {
            view_.Beep();
            panels_[ch].State = TPanelState::psMemError;
            SetPanelButton(ch, PanelButton::DnLdBtn, !chosenFile_.isEmpty());
            SetMainButton(MainButton::LdPackFileBtn, true);
            SetPanelButton(ch, PanelButton::ProgBtn, false);
            SetProgStatus(ch, QLatin1String(row->label));
            SetChannelStatus(ch, QLatin1String(row->suffix));
            allReady = false;
        } else if (card == MMCok) {
            view_.Beep();
            panels_[ch].State = TPanelState::psIdle;
            SetPanelButton(ch, PanelButton::DnLdBtn, !chosenFile_.isEmpty());
            SetMainButton(MainButton::LdPackFileBtn, true);
            SetPanelButton(ch, PanelButton::ProgBtn, true);
            SetProgStatus(ch, QStringLiteral("Tavo found"));
            if (probe.names.result == resOk) {
                if (!probe.names.text.isEmpty()) {
                    FillFileList(ch, probe.names.text);
                    SetFileList(ch, panels_[ch].FileList, 0);
                    SetPanelButton(ch, PanelButton::FileCheckBtn, true);
                }
                SetChannelStatus(ch, QStringLiteral(" found"));
                ++readyCount_;
            }
        } else {
            SetProgStatus(ch, QStringLiteral("not found"));
            panels_[ch].State = TPanelState::psNone;
            SetChannelStatus(ch, QStringLiteral(" not found"));
        }
    }
    if (allReady) {
        SetMainButton(MainButton::ProgAllBtn, true);
    }
}

// Entries are the runs between CR, LF and NUL; only a text that starts with a break gives an
// empty first entry.
void TProgMain::FillFileList(int ch, const QString& text) {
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
    SetFileList(ch, names, -1);
}

}  // namespace tavox::station
