// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station_exit.h"

#include <QStringList>

#include "record_writer.h"
#include "texts.h"

namespace tavox::station {

namespace {

// "Tavo 1, 2, 5": the panels by their numbers.
QString PanelNames(const std::vector<int>& panels) {
    QStringList numbers;
    for (const int ch : panels) {
        // Channels count from 0, the panels' names from 1.
        numbers << QString::number(ch + 1);
    }
    return QStringLiteral("Tavo ") + numbers.join(QStringLiteral(", "));
}

}  // namespace

// A panel counts once if one of three signs holds: its cycle runs, an operation is in flight, or
// the unattended gang is programming on it. The state alone would miss the other two.
std::vector<int> StationExit::BusyPanels() const {
    std::vector<int> busy;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const TChannelPanel& panel = board_.Panel(ch);
        if (IsRunning(panel.State) || panel.InFlight ||
            unattended_.State(ch) == UnattendedState::Programming) {
            busy.push_back(ch);
        }
    }
    return busy;
}

// Wider than BusyPanels(): an active gang waiting for boards, or Program All still starting, is
// busy without naming a panel. Run() therefore copes with an empty list.
bool StationExit::Busy() const {
    return !BusyPanels().empty() || unattended_.Active() || board_.StartingAll();
}

QCoro::Task<bool> StationExit::Run() {
    if (board_.Exiting()) {
        co_return false;  // already waiting to close
    }
    if (Busy()) {
        const std::vector<int> busy = BusyPanels();
        const QString which =
            busy.empty() ? QString() : QStringLiteral(" (%1)").arg(PanelNames(busy));
        const QString question =
            QStringLiteral(
                "Cycles are running%1.\rExit once they have ended and their records "
                "are written?")
                .arg(which);
        const bool yes = co_await board_.view.AskYesNo(question);
        // The exit is not marked while the question is open, so another one may have begun
        // meanwhile; this second look lets only one go on.
        if (!yes || board_.Exiting()) {
            co_return false;
        }
        board_.MarkExiting();
        board_.SetMainButton(MainButton::SearchBtn, false);
        board_.SetMainButton(MainButton::LdPackFileBtn, false);
        board_.SetMainButton(MainButton::ProgAllBtn, false);
        // No new board is taken; the cycles on the boards in run to their end.
        co_await unattended_.Switch(false);
        // The gang is switched off first because Busy() stays true as long as it is active.
        co_await WaitForCycles();
    }
    // Needed for the path where nothing was running; after a yes it is already marked.
    board_.MarkExiting();
    co_await WaitForRecords();
    co_return true;
}

QCoro::Task<> StationExit::WaitForCycles() {
    // The limit is fixed once, so cycles ending one by one do not extend it. It follows the
    // board's clock, like the cycle bound itself.
    const std::chrono::milliseconds until =
        board_.clock.Now() + PanelBoard::kCycleBound + kEndMargin;
    while (Busy() && board_.clock.Now() < until) {
        const QString waiting =
            QStringLiteral("exit: waiting for the running cycles of ") + PanelNames(BusyPanels());
        // The text changes as panels finish, and the status is set only then, not at each look.
        if (board_.StatusText() != waiting) {
            board_.SetStatus(waiting);
        }
        co_await board_.Pause(kLookInterval);
    }
}

QCoro::Task<> StationExit::WaitForRecords() {
    if (records_ == nullptr || !board_.records.Enabled()) {
        co_return;
    }
    // The writer works in real time, whatever clock the panels go by.
    const auto until = std::chrono::steady_clock::now() + RecordWriter::kDrainBound;
    bool shown = false;
    // A zero wait only asks whether the writer is idle; the pausing is left to Pause(), so the
    // coroutine gives way between looks. The loop also ends at the drain bound with the writer
    // still busy.
    while (!records_->WaitIdle(std::chrono::milliseconds(0)) &&
           std::chrono::steady_clock::now() < until) {
        if (!shown) {
            shown = true;
            board_.SetStatus(QStringLiteral("exit: writing the records"));
        }
        co_await board_.Pause(kLookInterval);
    }
}

}  // namespace tavox::station
