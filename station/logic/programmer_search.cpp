// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The search for programmers: every panel checked at once, the reports in panel order.
#include <memory>
#include <optional>
#include <vector>

#include "programmer_search.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

struct CardRow {
    std::int32_t code;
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
        if (row.code == result) {
            return &row;
        }
    }
    return nullptr;
}

// The serial number a check text carries after "at Port " (empty for a programmer without
// one); nullopt when the text names none.
std::optional<QString> SerialOfCheck(const Reply& check) {
    static const QString kAtPort = QStringLiteral("at Port ");
    if (check.code != MMCok && check.code != MMCnoProg) {
        return std::nullopt;
    }
    const qsizetype at = Text(check).lastIndexOf(kAtPort);
    if (at < 0) {
        return std::nullopt;
    }
    return Text(check).mid(at + kAtPort.size()).trimmed();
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
std::array<QString, kPanelCount> ProgrammerSearch::PanelSerials(const QStringList& lines,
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

QCoro::Task<> ProgrammerSearch::Run() {
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (!board_.Available(ch)) {
            co_return;
        }
    }
    // The search owns every panel until it ends; polls still on their way are dropped.
    std::vector<std::unique_ptr<PanelBoard::PanelHold>> holds;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        holds.push_back(std::make_unique<PanelBoard::PanelHold>(board_, ch));
    }
    board_.BeginSearch();
    co_await board_.Alone([this] { board_.library.AbortAll(); });
    board_.ResetPanels();
    board_.SetBusy(true);
    board_.SetTimer1(false);
    board_.SetMainButton(MainButton::SearchBtn, false);
    board_.SetMainButton(MainButton::LdPackFileBtn, false);
    board_.SetMainButton(MainButton::ProgAllBtn, false);
    board_.SetStatus(QStringLiteral("searching Tavox"));

    ValueReply ids;
    co_await board_.Alone([this, &ids] { ids = board_.library.GetProgIDs(); });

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
        board_.SetStatus(QStringLiteral("no Tavox found"));
        board_.SetBusy(false);
        board_.SetMainButton(MainButton::SearchBtn, true);
        board_.view.Beep();
        board_.EndSearch();
        co_return;
    }

    const auto serials = PanelSerials(SerialLines(Text(ids.result), ids.value), probes);
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (probes[static_cast<std::size_t>(ch)].exists) {
            board_.SetSerial(ch, serials[static_cast<std::size_t>(ch)]);
        }
    }
    for (int ch = 0; ch < kPanelCount; ++ch) {
        board_.SetEncrypted(ch, false);
        Probe& probe = probes[static_cast<std::size_t>(ch)];
        if (!probe.exists) {
            break;
        }
        co_await ApplyProbe(ch, std::move(probe));
    }
    // Program All goes by the ready panels, wherever a card error sits among them.
    board_.SetMainButton(MainButton::ProgAllBtn, board_.ReadyCount() > 0);

    board_.SetBusy(false);
    board_.SetMainButton(MainButton::SearchBtn, true);
    board_.view.Beep();
    if (ids.value > kPanelCount) {
        board_.SetStatus(
            board_.StatusText() +
            QStringLiteral(" (%1 more Tavo without a panel)").arg(ids.value - kPanelCount));
    }
    board_.EndSearch();
}

// On the channel's worker: the search's steps for one channel, and the parameters of the
// project its list will select.
ProgrammerSearch::Probe ProgrammerSearch::RunProbe(Library& library, int ch, bool reset) {
    Probe probe;
    if (reset) {
        library.ClosePort(ch);
    } else {
        // ClosePort touches nothing; its answer only says whether the channel exists.
        probe.exists = library.ClosePort(ch).code != noProg;
        if (!probe.exists) {
            return probe;
        }
    }
    probe.exists = true;
    probe.init = library.InitChannel(ch);
    if (probe.init.code == progFound) {
        probe.check = library.CheckProgrammer(ch);
        if (probe.check.code == MMCok) {
            probe.names = library.GetFileNames(ch);
            const QStringList names = PanelBoard::SplitFileList(Text(probe.names));
            if (probe.names.code == resOk && !names.isEmpty() && !names.first().isEmpty()) {
                probe.params = library.GetProjParams(ch, names.first());
            }
        }
    }
    return probe;
}

QCoro::Task<ProgrammerSearch::Probe> ProgrammerSearch::ProbeChannel(int ch) {
    co_return co_await board_.Lib(ch, [this, ch] { return RunProbe(board_.library, ch, false); });
}

QCoro::Task<> ProgrammerSearch::ApplyProbe(int ch, Probe probe) {
    Reply init = probe.init;
    if (init.code == noProg) {
        board_.SetStatus(QStringLiteral("no Tavo found"));
        board_.MarkState(ch, TPanelState::psNone);
    } else if (init.code == progDefect) {
        board_.SetStatus(Text(init));
        board_.SetProgStatus(ch, Text(init));
        board_.MarkState(ch, TPanelState::psNone);
    } else if (init.code == progBusy) {
        board_.view.Beep();
        if (co_await board_.view.AskYesNo(QStringLiteral("Tavo is busy!\rReset Tavo?"))) {
            probe =
                co_await board_.Lib(ch, [this, ch] { return RunProbe(board_.library, ch, true); });
            init = probe.init;
        }
    }

    if (init.code != progFound) {
        board_.SetChannelStatus(ch, QStringLiteral(" not found"));
    } else {
        board_.SetStatus(QStringLiteral("Prog ") + QString::number(ch + 1) +
                         QStringLiteral(" at ") + board_.Panel(ch).ProgSerNum +
                         QStringLiteral(" found"));
        const std::int32_t card = probe.check.code;
        if (const CardRow* row = CardError(card)) {
            board_.view.Beep();
            board_.MarkState(ch, TPanelState::psMemError);
            board_.SetPanelButton(ch, PanelButton::DnLdBtn, !board_.ChosenFile().isEmpty());
            board_.SetMainButton(MainButton::LdPackFileBtn, true);
            board_.SetPanelButton(ch, PanelButton::ProgBtn, false);
            board_.SetProgStatus(ch, QLatin1String(row->label));
            board_.SetChannelStatus(ch, QLatin1String(row->suffix));
        } else if (card == MMCok) {
            board_.view.Beep();
            board_.MarkState(ch, TPanelState::psIdle);
            board_.SetPanelButton(ch, PanelButton::DnLdBtn, !board_.ChosenFile().isEmpty());
            board_.SetMainButton(MainButton::LdPackFileBtn, true);
            board_.SetPanelButton(ch, PanelButton::ProgBtn, true);
            board_.SetProgStatus(ch, QStringLiteral("Tavo found"));
            if (probe.names.code == resOk) {
                if (!Text(probe.names).isEmpty()) {
                    FillFileList(ch, Text(probe.names));
                    board_.SetFileList(ch, board_.Panel(ch).FileList, 0);
                    board_.SetPanelButton(ch, PanelButton::FileCheckBtn, true);
                }
                // The selected project's own parameters, for its menu and its icon.
                if (probe.params.code == resOk) {
                    board_.KnowParams(ch, Text(probe.params));
                }
                board_.SetEncrypted(
                    ch, board_.Panel(ch).ParamsKnown && board_.Panel(ch).Params.Encrypted());
                board_.SetChannelStatus(ch, QStringLiteral(" found"));
                board_.CountReady();
            }
        } else {
            board_.SetProgStatus(ch, QStringLiteral("not found"));
            board_.MarkState(ch, TPanelState::psNone);
            board_.SetChannelStatus(ch, QStringLiteral(" not found"));
        }
    }
}

void ProgrammerSearch::FillFileList(int ch, const QString& text) {
    board_.SetFileList(ch, PanelBoard::SplitFileList(text), -1);
}

}  // namespace tavox::station
