// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "unattended_gang.h"

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

const QString kArmed = QStringLiteral("armed");
const QString kPassed = QStringLiteral("passed: take the board out");
const QString kFailed = QStringLiteral("failed: take the board out");
const QString kSwitchedOn = QStringLiteral("unattended: each board put in is programmed once");

// Answers that say the programmer or its card cannot go on: the panel goes out.
bool ChannelOut(std::int32_t code) {
    return code == noProg || code == progDefect || code == FileNotFound || code == FileErr ||
           (code >= MMCprotected && code <= MMCprogBusy);
}

bool CardError(std::int32_t code) {
    return code >= MMCprotected && code <= MMCprogBusy;
}

// A target's answer to the presence read: present, absent, or the channel is out.
enum class Presence : std::uint8_t { Present, Absent, Out };

}  // namespace

bool PresenceDebouncer::Feed(bool present) {
    if (present == present_) {
        run_ = 0;
        return false;
    }
    if (++run_ < 2) {
        return false;
    }
    present_ = present;
    run_ = 0;
    return true;
}

bool UnattendedGang::Active() const {
    if (on_) {
        return true;
    }
    for (const Channel& c : channels_) {
        if (c.state == UnattendedState::Programming || c.busy) {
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
            if (channels_[ch].state != UnattendedState::Programming && !channels_[ch].busy) {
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
    bool any = false;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const TChannelPanel& panel = main_.panels_[ch];
        projects[ch] = main_.SelectedFile(ch);
        if (panel.State == TPanelState::psIdle && !panel.InFlight && !projects[ch].isEmpty()) {
            any = true;
        }
    }
    if (!any) {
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
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const TChannelPanel& panel = main_.panels_[ch];
        if (panel.State == TPanelState::psIdle && !panel.InFlight && !projects[ch].isEmpty()) {
            arming.push_back(Arm(ch, projects[ch]));
        }
    }
    for (auto& task : arming) {
        co_await std::move(task);
    }
}

QCoro::Task<> UnattendedGang::Arm(int ch, QString project) {
    Channel& c = channels_[ch];
    c = Channel{};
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
    // An empty socket may refuse the open (the target does not answer): that is no fault of
    // the panel, and every cycle opens the project again anyway.
    const Reply& failed = out.params.result != resOk ? out.params : out.open.reply;
    if (out.params.result != resOk || (out.open.opened && ChannelOut(out.open.reply.result))) {
        main_.SetFName(ch, QStringLiteral("?"));
        TakeOut(ch, failed.result, failed.text);
        co_return;
    }
    main_.StoreParams(ch, out.params.text);
    c.selfPowered = out.params.text.contains(QStringLiteral("Target itself"));
    if (!on_) {
        Release(ch);
        EndWhenDone();
        co_return;
    }
    Show(ch, UnattendedState::Armed, kArmed);
}

void UnattendedGang::Tick() {
    const std::chrono::milliseconds now = main_.clock_.Now();
    for (int ch = 0; ch < kPanelCount; ++ch) {
        Channel& c = channels_[ch];
        if (c.busy) {
            continue;
        }
        // Each channel's step runs on its own: a slow programmer holds up only its panel.
        if (c.state == UnattendedState::Programming) {
            QCoro::Task<> dropped = Follow(ch);
        } else if (on_ &&
                   (c.state == UnattendedState::Armed || c.state == UnattendedState::Passed ||
                    c.state == UnattendedState::Failed) &&
                   now - c.lastProbe >= kProbeInterval) {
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
    const auto [presence, reply] = co_await main_.Lib(ch, [&library, ch, selfPowered, &project]() {
        if (selfPowered) {
            const ValueReply volts = library.GetTargVolt(ch);
            if (ChannelOut(volts.reply.result)) {
                return std::pair{Presence::Out, volts.reply};
            }
            return std::pair{volts.value >= kPresentVoltage ? Presence::Present : Presence::Absent,
                             volts.reply};
        }
        ValueReply lock = library.GetFuses(ch, 'L');
        if (lock.reply.result == FileNotFound) {
            lock.reply = library.OpenAfile(ch, project);
        }
        if (ChannelOut(lock.reply.result)) {
            return std::pair{Presence::Out, lock.reply};
        }
        return std::pair{lock.reply.result == resOk ? Presence::Present : Presence::Absent,
                         lock.reply};
    });
    c.busy = false;
    if (c.state == UnattendedState::Off || c.state == UnattendedState::Lost) {
        co_return;
    }
    if (presence == Presence::Out) {
        TakeOut(ch, reply.result, reply.text);
        co_return;
    }
    if (!on_) {
        Release(ch);
        EndWhenDone();
        co_return;
    }
    if (!c.presence.Feed(presence == Presence::Present)) {
        co_return;
    }
    if (c.presence.Present() && c.state == UnattendedState::Armed) {
        co_await StartCycle(ch);
    } else if (!c.presence.Present() &&
               (c.state == UnattendedState::Passed || c.state == UnattendedState::Failed)) {
        Show(ch, UnattendedState::Armed, kArmed);
    }
}

QCoro::Task<> UnattendedGang::StartCycle(int ch) {
    Channel& c = channels_[ch];
    c.busy = true;
    Show(ch, UnattendedState::Programming, text::kProgramming);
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
    if (c.state != UnattendedState::Programming) {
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
    main_.records_.End(ch, code, text);
    if (code == progDone) {
        ++c.passed;
        main_.SetGaugeValue(ch, main_.panels_[ch].GaugeMax);
        Show(ch, UnattendedState::Passed, kPassed);
    } else {
        ++c.failed;
        main_.SetGaugeValue(ch, 0);
        main_.view_.Beep();
        if (ChannelOut(code)) {
            TakeOut(ch, code, text);
            return;
        }
        Show(ch, UnattendedState::Failed, kFailed);
        main_.SetChannelStatus(ch, QStringLiteral(": ") + text);
    }
    if (!on_) {
        Release(ch);
        EndWhenDone();
    }
}

void UnattendedGang::TakeOut(int ch, std::int32_t code, const QString& text) {
    Channel& c = channels_[ch];
    c.state = UnattendedState::Lost;
    TChannelPanel& panel = main_.panels_[ch];
    panel.InFlight = false;
    panel.State = CardError(code)    ? TPanelState::psMemError
                  : ChannelOut(code) ? TPanelState::psNone
                                     : TPanelState::psIdle;
    main_.SetProgStatus(ch, text.isEmpty() ? QStringLiteral("error %1").arg(code) : text);
    main_.SetLed(ch, false);
    main_.view_.Beep();
    EndWhenDone();
}

void UnattendedGang::Show(int ch, UnattendedState state, const QString& text) {
    channels_[ch].state = state;
    main_.panels_[ch].State =
        state == UnattendedState::Programming ? TPanelState::psProgram : TPanelState::psIdle;
    main_.SetProgStatus(ch, text);
}

void UnattendedGang::Release(int ch) {
    Channel& c = channels_[ch];
    if (c.state == UnattendedState::Off || c.state == UnattendedState::Lost) {
        return;
    }
    c.state = UnattendedState::Off;
    TChannelPanel& panel = main_.panels_[ch];
    panel.InFlight = false;
    panel.State = TPanelState::psIdle;
    main_.SetProgStatus(ch, text::kReady);
    main_.SetGaugeValue(ch, 0);
}

void UnattendedGang::EndWhenDone() {
    // The window is given back once no cycle runs and, while switched on, no panel is left.
    for (const Channel& c : channels_) {
        if (c.busy || c.state == UnattendedState::Programming) {
            return;
        }
        if (on_ && c.state != UnattendedState::Off && c.state != UnattendedState::Lost) {
            return;
        }
    }
    on_ = false;
    main_.view_.SetUnattendedSwitch(false);
    main_.SetTimer1(false);
    main_.SetMainButton(MainButton::ProgAllBtn, true);
    main_.SetMainButton(MainButton::SearchBtn, true);
    main_.SetMainButton(MainButton::LdPackFileBtn, true);
    main_.SetStatus(text::kReady);
}

bool UnattendedGang::Led(int ch, bool blinkHigh) {
    switch (channels_.at(ch).state) {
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
