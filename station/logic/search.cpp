// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The search for programmers: every panel checked at once, the reports in panel order.
#include <memory>
#include <optional>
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

// The serial number a check text carries after "at Port " (empty for a programmer without
// one); nullopt when the text names none.
std::optional<QString> SerialOfCheck(const Reply& check) {
    static const QString kAtPort = QStringLiteral("at Port ");
    if (check.result != MMCok && check.result != MMCnoProg) {
        return std::nullopt;
    }
    const qsizetype at = check.text.lastIndexOf(kAtPort);
    if (at < 0) {
        return std::nullopt;
    }
    return check.text.mid(at + kAtPort.size()).trimmed();
}

QStringList SerialLines(const QString& serials, int count) {
    QStringList lines;
    qsizetype pos = 0;
    for (int line = 0; line < count; ++line) {
        const qsizetype cr = serials.indexOf(QLatin1Char('\r'), pos);
        const qsizetype end = cr < 0 ? serials.size() : cr;
        lines.append(serials.mid(pos, end - pos));
        pos = std::min(end + 2, serials.size());
    }
    return lines;
}

}  // namespace

// The serial list leaves out programmers without a serial number, so its lines need not be the
// channels' numbers. Each panel shows its own channel's number: the one its check named, else
// the lines nobody claimed, in channel order, when they are as many as the channels left.
std::array<QString, kPanelCount> TProgMain::PanelSerials(const QStringList& lines,
                                                         const std::vector<Probe>& probes) {
    std::array<QString, kPanelCount> serials;
    std::array<bool, kPanelCount> known{};
    QStringList unclaimed = lines;
    for (std::size_t ch = 0; ch < probes.size() && ch < serials.size(); ++ch) {
        if (const std::optional<QString> serial = SerialOfCheck(probes[ch].check)) {
            known[ch] = true;
            serials[ch] = serial->isEmpty() ? text::kNoSerial : *serial;
            unclaimed.removeOne(*serial);
        }
    }
    std::vector<std::size_t> open;
    for (std::size_t ch = 0; ch < probes.size() && ch < serials.size(); ++ch) {
        if (probes[ch].exists && !known[ch]) {
            open.push_back(ch);
        }
    }
    const bool matches = static_cast<std::size_t>(unclaimed.size()) == open.size();
    for (std::size_t i = 0; i < open.size(); ++i) {
        serials[open[i]] = matches               ? unclaimed[static_cast<qsizetype>(i)]
                           : unclaimed.isEmpty() ? text::kNoSerial
                                                 : QStringLiteral("?");
    }
    return serials;
}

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

    // Every panel's channel runs its steps at once; the reports are applied in panel order, as
    // a search one panel after the other would leave them.
    std::vector<QCoro::Task<Probe>> asks;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        asks.push_back(ProbeChannel(ch));
    }
    std::vector<Probe> probes;
    for (auto& ask : asks) {
        probes.push_back(co_await std::move(ask));
    }
    const bool anyChannel =
        std::any_of(probes.begin(), probes.end(), [](const Probe& p) { return p.exists; });
    if (!anyChannel) {
        SetStatus(QStringLiteral("no Tavox found"));
        SetBusy(false);
        SetMainButton(MainButton::SearchBtn, true);
        view_.Beep();
        searching_ = false;
        co_return;
    }

    const auto serials = PanelSerials(SerialLines(ids.reply.text, ids.value), probes);
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (probes[static_cast<std::size_t>(ch)].exists) {
            SetSerial(ch, serials[static_cast<std::size_t>(ch)]);
        }
    }
    bool allReady = true;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        SetEncrypted(ch, false);
        Probe& probe = probes[static_cast<std::size_t>(ch)];
        if (!probe.exists) {
            break;
        }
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

// On the channel's worker: the search's steps for one channel, and the parameters of the
// project its list will select.
TProgMain::Probe TProgMain::RunProbe(Library& library, int ch, bool reset) {
    Probe probe;
    if (reset) {
        library.ClosePort(ch);
    } else {
        // ClosePort touches nothing; its answer only says whether the channel exists.
        probe.exists = library.ClosePort(ch).result != noProg;
        if (!probe.exists) {
            return probe;
        }
    }
    probe.exists = true;
    probe.init = library.InitChannel(ch);
    if (probe.init.result == progFound) {
        probe.check = library.CheckProgrammer(ch);
        if (probe.check.result == MMCok) {
            probe.names = library.GetFileNames(ch);
            const QStringList names = SplitFileList(probe.names.text);
            if (probe.names.result == resOk && !names.isEmpty() && !names.first().isEmpty()) {
                probe.params = library.GetProjParams(ch, names.first());
            }
        }
    }
    return probe;
}

QCoro::Task<TProgMain::Probe> TProgMain::ProbeChannel(int ch) {
    co_return co_await Lib(ch, [this, ch] { return RunProbe(library_, ch, false); });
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
            probe = co_await Lib(ch, [this, ch] { return RunProbe(library_, ch, true); });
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
                // The selected project's own parameters, for its menu and its icon.
                if (probe.params.result == resOk) {
                    panels_[ch].Params.Store(probe.params.text);
                    panels_[ch].ParamsKnown = true;
                }
                SetEncrypted(ch, panels_[ch].ParamsKnown && panels_[ch].Params.Encrypted());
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
QStringList TProgMain::SplitFileList(const QString& text) {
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

void TProgMain::FillFileList(int ch, const QString& text) {
    SetFileList(ch, SplitFileList(text), -1);
}

}  // namespace tavox::station
