// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "unattended_gang.h"

#include "presence_probe.h"
#include "prog_main.h"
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
        for (int ch = 0; ch < kPanelCount; ++ch) {
            if (State(ch) != UnattendedState::Programming && !channels_[ch].busy) {
                Release(ch);
            }
        }
        EndWhenDone();
        co_return;
    }
    // Another operation owns the window: the switch stays off.
    if (main_.searching_ || main_.AnyCycleRunning() || Active()) {
        main_.view_.SetUnattendedSwitch(false);
        main_.SetStatus(QStringLiteral("unattended") + text::kBusy);
        co_return;
    }
    std::array<QString, kPanelCount> projects;
    std::vector<int> ready;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const TChannelPanel& panel = main_.panels_[ch];
        projects[ch] = main_.SelectedFile(ch);
        if (panel.State == TPanelState::psIdle && !panel.InFlight && !projects[ch].isEmpty()) {
            ready.push_back(ch);
        }
    }
    if (ready.empty()) {
        main_.view_.SetUnattendedSwitch(false);
        main_.SetStatus(QStringLiteral("unattended: no ready panel with a project"));
        main_.view_.Beep();
        co_return;
    }
    on_ = true;
    main_.view_.SetUnattendedSwitch(true);
    main_.SetMainButton(MainButton::ProgAllBtn, false);
    main_.SetMainButton(MainButton::SearchBtn, false);
    main_.SetMainButton(MainButton::LdPackFileBtn, false);
    main_.SetStatus(kSwitchedOn);
    main_.SetTimer1(true);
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
    c = Channel{};
    c.owned = true;
    c.busy = true;
    c.project = project;
    main_.panels_[ch].InFlight = true;
    main_.SetGaugeValue(ch, 0);
    // The selected project is opened afresh and its supply tells how to look for a target.
    struct Opening {
        Reply params;
        TProgMain::FileOpening open;
    } out;
    Library& library = main_.library_;
    out = co_await main_.Lib(ch, [&library, ch, &project]() {
        Opening o;
        o.params = library.GetProjParams(ch, project);
        o.open = TProgMain::OpenSelectedFile(library, ch, project, true);
        return o;
    });
    c.busy = false;
    if (out.open.named) {
        main_.SetFName(ch, project);
    }
    // An empty socket may refuse the open (nothing answers): no fault of the panel, and every
    // cycle opens the project again anyway.
    const Reply& failed = out.params.result != resOk ? out.params : out.open.reply;
    if (out.params.result != resOk ||
        (out.open.opened && unattended::MeansChannelLost(out.open.reply.result))) {
        main_.SetFName(ch, QStringLiteral("?"));
        c.machine.OnLost(Std(failed.text), failed.result, main_.clock_.Now());
        TakeOut(ch, failed.result, failed.text);
        co_return;
    }
    main_.StoreParams(ch, out.params.text);
    c.selfPowered =
        unattended::TargetSupplyOf(Std(out.params.text)) != unattended::TargetSupply::Programmer;
    if (!on_) {
        Release(ch);
        EndWhenDone();
        co_return;
    }
    ShowState(ch);
}

void UnattendedGang::Close() {
    for (int ch = 0; ch < kPanelCount; ++ch) {
        main_.records_.Gone(ch, std::nullopt);
    }
}

void UnattendedGang::Tick() {
    const std::chrono::milliseconds now = main_.clock_.Now();
    for (int ch = 0; ch < kPanelCount; ++ch) {
        Channel& c = channels_[ch];
        if (c.busy || !c.owned) {
            continue;
        }
        // Each channel's step runs on its own: a slow programmer holds up only its panel.
        if (c.machine.State() == ChannelState::Programming) {
            QCoro::Task<> dropped = Follow(ch);
        } else if (on_ && c.machine.WantsPresence() && now - c.lastProbe >= kProbeInterval) {
            c.lastProbe = now;
            QCoro::Task<> dropped = Probe(ch);
        }
    }
}

QCoro::Task<> UnattendedGang::Probe(int ch) {
    Channel& c = channels_[ch];
    c.busy = true;
    Library& library = main_.library_;
    const bool selfPowered = c.selfPowered;
    const QString project = c.project;
    // Self-powered targets show by their supply; a target the programmer supplies answers a
    // lock-bit read on the open project, or the open itself when the project is not open.
    const unattended::ProbeRead read =
        co_await main_.Lib(ch, [&library, ch, selfPowered, &project]() {
            if (selfPowered) {
                const ValueReply volts = library.GetTargVolt(ch);
                return unattended::ReadSupplyAnswer(volts.reply.result, volts.value,
                                                    Std(volts.reply.text));
            }
            Reply lock = library.GetFuses(ch, 'L').reply;
            if (lock.result == FileNotFound) {
                lock = library.OpenAfile(ch, project);
            }
            return unattended::ReadSignatureAnswer(lock.result, Std(lock.text));
        });
    c.busy = false;
    if (!c.owned || c.machine.State() == ChannelState::Lost) {
        co_return;
    }
    if (!on_) {
        Release(ch);
        EndWhenDone();
        co_return;
    }
    const std::chrono::milliseconds now = main_.clock_.Now();
    if (read.programmerLost) {
        Apply(ch, c.machine.OnLost(read.text, read.result, now));
        co_return;
    }
    if (Apply(ch, c.machine.OnPresence(read.presence, now))) {
        co_await StartCycle(ch);
    }
}

QCoro::Task<> UnattendedGang::StartCycle(int ch) {
    Channel& c = channels_[ch];
    c.busy = true;
    main_.SetGaugeValue(ch, 0);
    main_.records_.Begin(ch, "program", main_.panels_[ch].ProgSerNum, c.project);
    Library& library = main_.library_;
    const QString project = c.project;
    struct Start {
        TProgMain::FileOpening open;
        Reply start;
    };
    // The project is opened afresh for every board, so each cycle starts from the card's data.
    const Start done = co_await main_.Lib(ch, [&library, ch, &project]() {
        Start s;
        s.open = TProgMain::OpenSelectedFile(library, ch, project, true);
        if (s.open.opened && s.open.reply.result != resOk) {
            return s;
        }
        s.start = library.ProgDevice(ch);
        return s;
    });
    c.busy = false;
    const Reply& refused =
        done.open.opened && done.open.reply.result != resOk ? done.open.reply : done.start;
    if (refused.result != resOk) {
        CycleEnded(ch, refused.result, refused.text);
        co_return;
    }
    main_.SetProgStatus(ch, done.start.text);
    main_.panels_[ch].CycleStart = main_.clock_.Now();
}

QCoro::Task<> UnattendedGang::Follow(int ch) {
    Channel& c = channels_[ch];
    if (main_.clock_.Now() - main_.panels_[ch].CycleStart >= TProgMain::kCycleBound) {
        CycleEnded(ch, progTimeOutErr, QStringLiteral("cycle time-out"));
        co_return;
    }
    c.busy = true;
    Library& library = main_.library_;
    const Reply reply =
        co_await main_.Lib(ch, [&library, ch] { return library.GetProgStatus(ch); });
    c.busy = false;
    if (c.machine.State() != ChannelState::Programming) {
        co_return;
    }
    if (!reply.text.isEmpty() && reply.text != main_.panels_[ch].ProgStatus) {
        main_.SetProgStatus(ch, reply.text);
    }
    main_.records_.Phase(ch, reply.text);
    if (reply.result == progDone || !TavoxLinkCycleRunning(reply.result)) {
        CycleEnded(
            ch, reply.result,
            reply.text.isEmpty() ? QStringLiteral("cycle error %1").arg(reply.result) : reply.text);
        co_return;
    }
    // The gauge runs round while the cycle goes on; at its end it shows the outcome.
    const TChannelPanel& panel = main_.panels_[ch];
    main_.SetGaugeValue(ch, panel.GaugeValue >= panel.GaugeMax ? 0 : panel.GaugeValue + 1);
}

void UnattendedGang::CycleEnded(int ch, std::int32_t code, const QString& text) {
    Channel& c = channels_[ch];
    Apply(ch, c.machine.OnCycleEnd(unattended::ReadCycleEnd(code, Std(text)), main_.clock_.Now()));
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
                main_.records_.EndHeld(ch, h.result, QString::fromStdString(h.text),
                                       h.presentToDone);
                main_.SetGaugeValue(ch, h.passed ? main_.panels_[ch].GaugeMax : 0);
                if (!h.passed) {
                    main_.view_.Beep();
                    main_.SetChannelStatus(ch,
                                           QStringLiteral(": ") + QString::fromStdString(h.text));
                }
                break;
            case Happening::Kind::ChannelLost:
                main_.records_.Gone(ch, std::nullopt);
                TakeOut(ch, h.result, QString::fromStdString(h.text));
                return false;
            case Happening::Kind::BoardOut:
                main_.records_.Gone(ch, h.doneToGone);
                main_.SetGaugeValue(ch, 0);
                break;
            case Happening::Kind::BoardIn:
                break;
        }
    }
    ShowState(ch);
    return start;
}

void UnattendedGang::TakeOut(int ch, std::int32_t code, const QString& text) {
    TChannelPanel& panel = main_.panels_[ch];
    panel.InFlight = false;
    panel.State = CardError(code)                      ? TPanelState::psMemError
                  : unattended::MeansChannelLost(code) ? TPanelState::psNone
                                                       : TPanelState::psIdle;
    main_.SetProgStatus(ch, text.isEmpty() ? QStringLiteral("error %1").arg(code) : text);
    main_.SetLed(ch, false);
    main_.view_.Beep();
    EndWhenDone();
}

void UnattendedGang::ShowState(int ch) {
    const UnattendedState state = State(ch);
    main_.panels_[ch].State =
        state == UnattendedState::Programming ? TPanelState::psProgram : TPanelState::psIdle;
    switch (state) {
        case UnattendedState::Armed:
            main_.SetProgStatus(ch, kArmed);
            break;
        case UnattendedState::Programming:
            main_.SetProgStatus(ch, text::kProgramming);
            break;
        case UnattendedState::Passed:
            main_.SetProgStatus(ch, kPassed);
            break;
        case UnattendedState::Failed:
            main_.SetProgStatus(ch, kFailed);
            break;
        case UnattendedState::Off:
        case UnattendedState::Lost:
            break;
    }
}

void UnattendedGang::Release(int ch) {
    Channel& c = channels_[ch];
    // A board still in when the panel is given back: its record goes without a gone time.
    main_.records_.Gone(ch, std::nullopt);
    const UnattendedState state = State(ch);
    if (state == UnattendedState::Off || state == UnattendedState::Lost) {
        c.owned = false;
        return;
    }
    c.owned = false;
    TChannelPanel& panel = main_.panels_[ch];
    panel.InFlight = false;
    panel.State = TPanelState::psIdle;
    main_.SetProgStatus(ch, text::kReady);
    main_.SetGaugeValue(ch, 0);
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
    main_.view_.SetUnattendedSwitch(false);
    main_.SetTimer1(false);
    main_.SetMainButton(MainButton::ProgAllBtn, true);
    main_.SetMainButton(MainButton::SearchBtn, true);
    main_.SetMainButton(MainButton::LdPackFileBtn, true);
    main_.SetStatus(text::kReady);
}

bool UnattendedGang::Led(int ch, bool blinkHigh) {
    switch (State(ch)) {
        case UnattendedState::Off:
        case UnattendedState::Lost:
            return false;
        case UnattendedState::Armed:
            main_.SetLed(ch, true);
            break;
        case UnattendedState::Passed:
            main_.SetLed(ch, false);
            break;
        case UnattendedState::Programming:
        case UnattendedState::Failed:
            main_.SetLed(ch, blinkHigh);
            break;
    }
    return true;
}

}  // namespace tavox::station
