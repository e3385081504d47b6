// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "unattended_gang.h"

#include <optional>
#include <utility>
#include <vector>

#include "cycle/cycle_status.h"
#include "panel_board.h"
#include "presence_probe.h"
#include "shown_text.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

using unattended::ChannelState;
using unattended::Happening;

const QString kArmed = QStringLiteral("armed");
const QString kPassed = QStringLiteral("passed: take the board out");
const QString kFailed = QStringLiteral("failed: take the board out");
const QString kSwitchedOn = QStringLiteral("unattended: each board put in is programmed once");

bool CardError(std::int32_t code) {
    return code >= MMCprotected && code <= MMCprogBusy;
}

std::string Std(const QString& text) {
    return text.toStdString();
}

}  // namespace

UnattendedGang::UnattendedGang(PanelBoard& board) : board_(board), calls_(board.library) {}

UnattendedGang::~UnattendedGang() {
    pause_.Stop();
}

UnattendedState UnattendedGang::State(int ch) const {
    const Channel& c = channels_.at(ch);
    if (!c.owned) {
        return UnattendedState::Off;
    }
    switch (c.machine.State()) {
        case ChannelState::Armed:
            return UnattendedState::Armed;
        case ChannelState::Programming:
            return UnattendedState::Programming;
        case ChannelState::Passed:
            return UnattendedState::Passed;
        case ChannelState::Failed:
            return UnattendedState::Failed;
        case ChannelState::Lost:
            break;
    }
    return UnattendedState::Lost;
}

bool UnattendedGang::Active() const {
    if (on_) {
        return true;
    }
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (channels_[ch].busy || State(ch) == UnattendedState::Programming) {
            return true;
        }
    }
    return false;
}

QCoro::Task<> UnattendedGang::Switch(bool on) {
    if (on == on_) {
        co_return;
    }
    if (!on) {
        on_ = false;
        // The watches on the workers hand back at once.
        pause_.Stop();
        for (int ch = 0; ch < kPanelCount; ++ch) {
            if (State(ch) != UnattendedState::Programming && !channels_[ch].busy) {
                Release(ch);
            }
        }
        EndWhenDone();
        co_return;
    }
    // Another operation owns the window: the switch stays off.
    if (board_.Searching() || board_.Exiting() || board_.AnyCycleRunning() || Active()) {
        board_.view.SetUnattendedSwitch(false);
        board_.SetStatus(QStringLiteral("unattended") + text::kBusy);
        co_return;
    }
    std::array<QString, kPanelCount> projects;
    std::vector<int> ready;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const TChannelPanel& panel = board_.Panel(ch);
        projects[ch] = board_.SelectedFile(ch);
        if (panel.State == TPanelState::psIdle && !panel.InFlight && !projects[ch].isEmpty()) {
            ready.push_back(ch);
        }
    }
    if (ready.empty()) {
        board_.view.SetUnattendedSwitch(false);
        board_.SetStatus(QStringLiteral("unattended: no ready panel with a project"));
        board_.view.Beep();
        co_return;
    }
    on_ = true;
    pause_.Resume();
    board_.view.SetUnattendedSwitch(true);
    board_.SetMainButton(MainButton::ProgAllBtn, false);
    board_.SetMainButton(MainButton::SearchBtn, false);
    board_.SetMainButton(MainButton::LdPackFileBtn, false);
    board_.SetStatus(kSwitchedOn);
    board_.SetTimer1(true);
    std::vector<QCoro::Task<>> arming;
    for (const int ch : ready) {
        arming.push_back(Arm(ch, projects[ch]));
    }
    for (auto& task : arming) {
        co_await std::move(task);
    }
}

QCoro::Task<> UnattendedGang::Arm(int ch, QString project) {
    Channel& c = channels_[ch];
    // A board passed or failed before the switch went off is still that board until it is
    // seen go: its channel keeps where it stood.
    const bool resume = c.boardHeld && c.heldBy == board_.Panel(ch).ProgSerNum;
    const unattended::UnattendedChannel kept = resume ? c.machine : unattended::UnattendedChannel{};
    c = Channel{};
    c.machine = kept;
    c.owned = true;
    c.busy = true;
    c.project = project;
    board_.MarkHeld(ch, true);
    if (!resume) {
        board_.SetGaugeValue(ch, 0);
    }
    // The selected project is opened afresh and its supply tells how to look for a target.
    struct Opening {
        Reply params;
        PanelBoard::FileOpening open;
    } out;
    Library& library = board_.library;
    out = co_await board_.Lib(ch, [&library, ch, &project]() {
        Opening o;
        o.params = library.GetProjParams(ch, project);
        o.open = PanelBoard::OpenSelectedFile(library, ch, project, true);
        return o;
    });
    c.busy = false;
    if (out.open.named) {
        board_.SetFName(ch, project);
    }
    // An empty socket may refuse the open (nothing answers): no fault of the panel, and every
    // cycle opens the project again anyway.
    const Reply& failed = out.params.code != resOk ? out.params : out.open.result;
    if (out.params.code != resOk ||
        (out.open.opened && unattended::MeansChannelLost(out.open.result.code))) {
        board_.SetFName(ch, QStringLiteral("?"));
        c.machine.OnLost(failed.text, failed.code, board_.clock.Now());
        TakeOut(ch, failed.code, Text(failed));
        co_return;
    }
    board_.StoreParams(ch, Text(out.params));
    c.selfPowered =
        unattended::TargetSupplyOf(out.params.text) != unattended::TargetSupply::Programmer;
    const StationClock& clock = board_.clock;
    c.watch.emplace(
        calls_, ch,
        c.selfPowered ? unattended::TargetSupply::Itself : unattended::TargetSupply::Programmer,
        [&clock] { return clock.Now(); });
    if (!on_) {
        Release(ch);
        EndWhenDone();
        co_return;
    }
    ShowState(ch);
}

void UnattendedGang::Close() {
    pause_.Stop();
    for (int ch = 0; ch < kPanelCount; ++ch) {
        board_.records.Gone(ch, std::nullopt);
    }
}

void UnattendedGang::Tick() {
    const std::chrono::milliseconds now = board_.clock.Now();
    for (int ch = 0; ch < kPanelCount; ++ch) {
        Channel& c = channels_[ch];
        if (c.busy || !c.owned) {
            continue;
        }
        // Each channel's step runs on its own: a slow programmer holds up only its panel.
        if (c.machine.State() == ChannelState::Programming) {
            board_.tasks.Adopt(Follow(ch));
        } else if (on_ && c.watch && c.machine.WantsPresence() &&
                   now - c.lastProbe >= kProbeInterval) {
            c.lastProbe = now;
            board_.tasks.Adopt(Probe(ch));
        }
    }
    // Where the watches run on the workers, the timer is needed only while a cycle runs or a
    // channel is still to be handed to its watch: an armed station's window then sleeps until a
    // watch hands back a change.
    if (!on_ || !board_.executor.CallsRunApart()) {
        return;
    }
    for (const Channel& c : channels_) {
        if (c.owned && !c.watching && c.machine.State() != ChannelState::Lost) {
            return;
        }
    }
    board_.SetTimer1(false);
}

QCoro::Task<> UnattendedGang::Probe(int ch) {
    Channel& c = channels_[ch];
    c.busy = true;
    // The watch works on a copy of the channel on the worker; the window keeps showing the
    // channel as it was until the watch hands back what changed. Where the channel's calls run
    // on a worker of their own, the watch reads on until a change (or kWatchSpan); otherwise
    // (the calls made at once) it reads once.
    struct Watched {
        unattended::UnattendedChannel machine;
        std::vector<Happening> happenings;
    } watched{c.machine, {}};
    unattended::SocketWatch& watch = *c.watch;
    unattended::WatchPause* const pause = board_.executor.CallsRunApart() ? &pause_ : nullptr;
    c.watching = true;
    co_await board_.Lib(ch, [&watched, &watch, pause] {
        watched.happenings = watch.Watch(watched.machine, pause, kWatchSpan);
        return true;
    });
    c.busy = false;
    c.watching = false;
    if (!c.owned || c.machine.State() == ChannelState::Lost) {
        co_return;
    }
    if (!on_) {
        Release(ch);
        EndWhenDone();
        co_return;
    }
    c.machine = watched.machine;
    if (Apply(ch, watched.happenings)) {
        board_.SetTimer1(true);  // the cycle is followed on the timer's ticks
        co_await StartCycle(ch);
        co_return;
    }
    // A watch on a worker is followed by the next at once, without waiting for a tick.
    if (pause != nullptr && c.owned && c.machine.WantsPresence()) {
        board_.tasks.Adopt(Probe(ch));
    }
}

QCoro::Task<> UnattendedGang::StartCycle(int ch) {
    Channel& c = channels_[ch];
    c.busy = true;
    board_.SetGaugeValue(ch, 0);
    // A new board: the number of the one before is no longer the panel's.
    board_.ShowBoardNumber(ch, QString());
    // The next unit scanned for this socket or any socket is this board's; a unit that passed
    // before fails the board unless scanned as rework, and the socket stays armed.
    if (const QString refused = co_await board_.TakeUnit(ch); !refused.isEmpty()) {
        c.busy = false;
        CycleEnded(ch, resNone, refused);
        co_return;
    }
    board_.records.Begin(ch, "program", board_.Panel(ch).ProgSerNum, c.project);
    Library& library = board_.library;
    const QString project = c.project;
    // The board's serial number, issued before anything of it is sent; none: nothing starts.
    std::optional<std::pair<SerialSettings, std::vector<std::uint8_t>>> number;
    if (board_.serials.On()) {
        std::vector<std::pair<int, QString>> numbered{{ch, project}};
        const QString problem = co_await board_.DrawNumbers(std::move(numbered));
        if (const SerialNumbers::Board* drawn = board_.serials.Of(ch); problem.isEmpty()) {
            board_.records.Numbered(ch, drawn->settings.Definition().name, drawn->number);
            number.emplace(drawn->settings, SerialNumbers::Bytes(drawn->settings, drawn->number));
        } else {
            c.busy = false;
            board_.ShowBoardNumber(ch, QString());
            // The board fails and the socket stays armed: the next board gets a number once
            // the store answers again.
            CycleEnded(ch, resNone, QStringLiteral("no serial number issued: ") + problem);
            co_return;
        }
    }
    struct Start {
        PanelBoard::FileOpening open;
        Reply block;  // the serial number's overwrite block
        Reply start;
    };
    // The project is opened afresh for every board, so each cycle starts from the card's data.
    const Start done = co_await board_.Lib(ch, [&library, ch, &project, &number]() {
        Start s;
        s.open = PanelBoard::OpenSelectedFile(library, ch, project, true);
        if (s.open.opened && s.open.result.code != resOk) {
            return s;
        }
        if (number) {
            s.block = library.DownOverBlock(ch, number->first.area, number->second,
                                            number->first.address);
            if (s.block.code != resOk) {
                return s;
            }
        }
        s.start = library.ProgDevice(ch);
        return s;
    });
    c.busy = false;
    const bool openFailed = done.open.opened && done.open.result.code != resOk;
    if (openFailed) {
        board_.NumberStopped(ch, line::ReachAfterOpen());
    } else if (number && !board_.NumberSent(ch, done.block)) {
        CycleEnded(ch, done.block.code, ShownText(done.block));
        co_return;
    }
    const Reply refused =
        openFailed ? done.open.result : StartOutcome(done.start, done.open.result.code == resOk);
    board_.NumberStarted(ch, refused);
    if (refused.code != resOk) {
        CycleEnded(ch, refused.code, ShownText(refused));
        co_return;
    }
    board_.SetProgStatus(ch, Text(done.start));
    board_.MarkCycleStart(ch);
}

QCoro::Task<> UnattendedGang::Follow(int ch, bool again) {
    Channel& c = channels_[ch];
    if (board_.clock.Now() - board_.Panel(ch).CycleStart >= PanelBoard::kCycleBound) {
        CycleEnded(ch, progTimeOutErr, QStringLiteral("cycle time-out"));
        co_return;
    }
    c.busy = true;
    Library& library = board_.library;
    const Reply reply =
        AsShown(co_await board_.Lib(ch, [&library, ch] { return library.GetProgStatus(ch); }));
    c.busy = false;
    if (c.machine.State() != ChannelState::Programming) {
        co_return;
    }
    const QString text = Text(reply);
    const bool newPhase = !text.isEmpty() && text != board_.Panel(ch).ProgStatus;
    // The line's one reading: "Busy" (another call holds the channel) is asked again.
    const line::CycleStatus status = line::ReadCycleStatus(reply.code, reply.text);
    if (again && !newPhase && line::CycleGoesOn(status)) {
        co_return;
    }
    if (newPhase) {
        board_.SetProgStatus(ch, text);
    }
    board_.records.Phase(ch, text);
    // A board programmed with its serial number is verified with it in place; the poll then
    // follows the verify as the board's cycle. The programming cycle has its record, and the
    // verify its own, with the number, as Program All and tavox record a board.
    if (board_.NumberToVerify(ch, reply.code)) {
        if (const SerialNumbers::Board* numbered = board_.serials.Of(ch)) {
            board_.records.End(ch, reply.code, text);
            board_.records.Begin(ch, "verify", board_.Panel(ch).ProgSerNum, c.project);
            board_.records.Numbered(ch, numbered->settings.Definition().name, numbered->number);
        }
        c.busy = true;
        const Reply verify = co_await board_.VerifyNumber(ch);
        c.busy = false;
        if (c.machine.State() != ChannelState::Programming) {
            co_return;
        }
        if (verify.code != resOk) {
            CycleEnded(ch, verify.code, ShownText(verify));
            co_return;
        }
        board_.SetProgStatus(ch, ShownText(verify));
        board_.MarkCycleStart(ch);
        co_return;
    }
    // "Busy" is asked again on the next tick.
    if (!line::CycleGoesOn(status)) {
        CycleEnded(ch, reply.code,
                   text.isEmpty() ? QStringLiteral("cycle error %1").arg(reply.code) : text);
        co_return;
    }
    // The gauge runs round while the cycle goes on; at its end it shows the outcome.
    const TChannelPanel& panel = board_.Panel(ch);
    board_.SetGaugeValue(ch, panel.GaugeValue >= panel.GaugeMax ? 0 : panel.GaugeValue + 1);
    // Each answer takes one change of phase: after a new one the programmer may have gone on,
    // or ended, meanwhile. The cycle's bound ends a programmer that never stops changing.
    if (newPhase && status != line::CycleStatus::busy) {
        board_.tasks.Adopt(Follow(ch, true));
    }
}

void UnattendedGang::CycleEnded(int ch, std::int32_t code, const QString& text) {
    board_.NumberEnded(ch, code);
    Channel& c = channels_[ch];
    Apply(ch, c.machine.OnCycleEnd(unattended::ReadCycleEnd(code, Std(text)), board_.clock.Now()));
    if (!on_) {
        Release(ch);
        EndWhenDone();
    }
}

bool UnattendedGang::Apply(int ch, const std::vector<Happening>& happenings) {
    bool start = false;
    for (const Happening& h : happenings) {
        switch (h.kind) {
            case Happening::Kind::StartCycle:
                start = true;
                break;
            case Happening::Kind::BoardDone:
                board_.records.EndHeld(ch, h.result, QString::fromStdString(h.text),
                                       h.presentToDone);
                board_.SetGaugeValue(ch, h.passed ? board_.Panel(ch).GaugeMax : 0);
                if (!h.passed) {
                    board_.view.Beep();
                    board_.SetChannelStatus(ch,
                                            QStringLiteral(": ") + QString::fromStdString(h.text));
                }
                break;
            case Happening::Kind::ChannelLost:
                board_.records.Gone(ch, std::nullopt);
                TakeOut(ch, h.result, QString::fromStdString(h.text));
                return false;
            case Happening::Kind::BoardOut:
                board_.records.Gone(ch, h.doneToGone);
                board_.SetGaugeValue(ch, 0);
                break;
            case Happening::Kind::BoardIn:
                break;
        }
    }
    ShowState(ch);
    return start;
}

void UnattendedGang::TakeOut(int ch, std::int32_t code, const QString& text) {
    board_.MarkHeld(ch, false);
    board_.MarkState(ch, CardError(code)                      ? TPanelState::psMemError
                         : unattended::MeansChannelLost(code) ? TPanelState::psNone
                                                              : TPanelState::psIdle);
    board_.SetProgStatus(ch, text.isEmpty() ? QStringLiteral("error %1").arg(code) : text);
    board_.SetLed(ch, false);
    board_.view.Beep();
    EndWhenDone();
}

void UnattendedGang::ShowState(int ch) {
    const UnattendedState state = State(ch);
    board_.MarkState(
        ch, state == UnattendedState::Programming ? TPanelState::psProgram : TPanelState::psIdle);
    // Every probe of an armed panel comes here: a text already shown is not fitted again.
    const auto show = [this, ch](const QString& status) {
        if (board_.Panel(ch).ProgStatus != status) {
            board_.SetProgStatus(ch, status);
        }
    };
    switch (state) {
        case UnattendedState::Armed:
            show(kArmed);
            if (board_.records.Enabled())
                board_.records.Sockets().Armed(ch, board_.Panel(ch).ProgSerNum.toStdString());
            break;
        case UnattendedState::Programming:
            show(text::kProgramming);
            break;
        case UnattendedState::Passed:
            show(kPassed);
            break;
        case UnattendedState::Failed:
            show(kFailed);
            break;
        case UnattendedState::Off:
        case UnattendedState::Lost:
            break;
    }
}

void UnattendedGang::Release(int ch) {
    Channel& c = channels_[ch];
    // A board still in when the panel is given back: its record goes without a gone time.
    board_.records.Gone(ch, std::nullopt);
    const UnattendedState state = State(ch);
    if (state == UnattendedState::Off || state == UnattendedState::Lost) {
        c.owned = false;
        return;
    }
    c.owned = false;
    const TChannelPanel& panel = board_.Panel(ch);
    board_.MarkHeld(ch, false);
    board_.records.Sockets().Released(ch);
    board_.MarkState(ch, TPanelState::psIdle);
    // A board that passed or failed is still in its socket: the panel keeps saying so.
    c.boardHeld = state == UnattendedState::Passed || state == UnattendedState::Failed;
    c.heldBy = panel.ProgSerNum;
    if (!c.boardHeld) {
        board_.SetProgStatus(ch, text::kReady);
        board_.SetGaugeValue(ch, 0);
    }
}

void UnattendedGang::EndWhenDone() {
    // The window is given back once no cycle runs and, while switched on, no panel is left.
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const UnattendedState state = State(ch);
        if (channels_[ch].busy || state == UnattendedState::Programming) {
            return;
        }
        if (on_ && state != UnattendedState::Off && state != UnattendedState::Lost) {
            return;
        }
    }
    on_ = false;
    for (Channel& c : channels_) {
        c.owned = false;
    }
    board_.view.SetUnattendedSwitch(false);
    board_.SetTimer1(false);
    board_.SetMainButton(MainButton::ProgAllBtn, true);
    board_.SetMainButton(MainButton::SearchBtn, true);
    board_.SetMainButton(MainButton::LdPackFileBtn, true);
    board_.SetStatus(text::kReady);
}

bool UnattendedGang::Led(int ch, bool blinkHigh) {
    switch (State(ch)) {
        case UnattendedState::Off:
        case UnattendedState::Lost:
            return false;
        case UnattendedState::Armed:
            board_.SetLed(ch, true);
            break;
        case UnattendedState::Passed:
            board_.SetLed(ch, false);
            break;
        case UnattendedState::Programming:
        case UnattendedState::Failed:
            board_.SetLed(ch, blinkHigh);
            break;
    }
    return true;
}

bool UnattendedGang::LedBlinks(int ch) const {
    const UnattendedState state = State(ch);
    return state == UnattendedState::Programming || state == UnattendedState::Failed;
}

}  // namespace tavox::station
