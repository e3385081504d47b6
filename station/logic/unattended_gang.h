// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Unattended Program All: every panel with a selected project arms itself, programs each board
// put into its socket once, shows pass or fail until the board is taken out, and arms again.
//
// The gang works on the station's panel board. It rides on Timer1: while it is active each tick
// follows the running cycles and hands each idle channel's socket to the line layer's watch, which
// reads it every kProbeInterval on the channel's worker and comes back only when a read changed
// something (a board in or out, the channel lost), so an armed station's window sleeps between
// changes. The rules of each channel (the probe, debounce, once per board, pass or fail until the
// board is out, lost) are the line layer's; the gang feeds it and shows it.
// Every channel's calls go to the channel's own worker and run on their own, so no channel waits
// for another. While a panel belongs to the gang its operation is marked in flight: the operator's
// own operations on it are refused with " busy".
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QString>

#include "library.h"
#include "presence_probe.h"
#include "socket_watch.h"
#include "unattended_channel.h"
#include "view.h"

namespace tavox::station {

class PanelBoard;

enum class UnattendedState : std::uint8_t {
    Off,          // the panel is the operator's
    Armed,        // waiting for a board
    Programming,  // a cycle runs on the board
    Passed,       // take the board out
    Failed,       // take the board out
    Lost,         // programmer or card gone: the panel is out
};

class UnattendedGang {
  public:
    // How often an idle channel asks for a target.
    static constexpr std::chrono::milliseconds kProbeInterval =
        unattended::SocketWatch::kProbeEvery;
    // How long one watch of a socket goes on without a change before it hands back (and the
    // next tick starts another).
    static constexpr std::chrono::milliseconds kWatchSpan{10000};
    explicit UnattendedGang(PanelBoard& board);
    // The watches on the workers end.
    ~UnattendedGang();
    UnattendedGang(const UnattendedGang&) = delete;
    UnattendedGang& operator=(const UnattendedGang&) = delete;

    // The operator's switch. On: every ready panel with a selected project arms itself (refused
    // while another operation runs); a panel given back with a board still to be taken out
    // waits for that board to go first. Off: no new cycle starts; running ones end first, and
    // a panel keeps showing its last board's pass or fail.
    QCoro::Task<> Switch(bool on);
    bool On() const { return on_; }
    // On, or off with cycles still running.
    bool Active() const;
    // The station ends: the watches end, the records of boards still in go without a gone time.
    void Close();
    // Timer1's tick while Active().
    void Tick();
    // Sets panel ch's LED for its unattended state; false when the panel is not the gang's.
    bool Led(int ch, bool blinkHigh);
    // Whether the LED Led() shows blinks (a board being programmed or one that failed).
    bool LedBlinks(int ch) const;

    UnattendedState State(int ch) const;
    int PassedCount(int ch) const { return channels_.at(ch).machine.BoardsPassed(); }
    int FailedCount(int ch) const { return channels_.at(ch).machine.BoardsFailed(); }

  private:
    struct Channel {
        bool owned = false;  // the panel is the gang's
        unattended::UnattendedChannel machine;
        bool busy = false;      // a call of the gang is in flight on the channel
        bool watching = false;  // that call is the socket's watch
        bool selfPowered = false;
        QString project;
        std::chrono::milliseconds lastProbe{0};
        // The socket's probe with its programmer check; used on the worker while busy.
        std::optional<unattended::SocketWatch> watch;
        // Given back to the operator with its board still to be taken out: switched on again,
        // the panel goes on waiting for that board to go, and never programs it a second time.
        bool boardHeld = false;
        QString heldBy;  // the programmer that had the board
    };

    QCoro::Task<> Arm(int ch, QString project);
    QCoro::Task<> Probe(int ch);
    QCoro::Task<> StartCycle(int ch);
    // One status poll of a running cycle; `again`: asked at once after a new phase, so an
    // answer with nothing new leaves the panel alone.
    QCoro::Task<> Follow(int ch, bool again = false);
    void CycleEnded(int ch, std::int32_t code, const QString& text);
    // Shows what the core made of an input; true when a cycle is to start now.
    bool Apply(int ch, const std::vector<unattended::Happening>& happenings);
    void TakeOut(int ch, std::int32_t code, const QString& text);
    void ShowState(int ch);
    // The panel goes back to the operator.
    void Release(int ch);
    void EndWhenDone();

    // The station's library wrapper as the probe's calls.
    class ProbeCalls final : public unattended::ProbeCalls {
      public:
        explicit ProbeCalls(Library& library) : library_(library) {}
        ValueReply GetTargVolt(std::int32_t ch) override { return library_.GetTargVolt(ch); }
        ValueReply GetFuses(std::int32_t ch, std::uint32_t selector) override {
            return library_.GetFuses(ch, selector);
        }
        Reply GetFileState(std::int32_t ch) override { return library_.GetFileState(ch); }
        Reply GetProgStatus(std::int32_t ch) override { return library_.GetProgStatus(ch); }

      private:
        Library& library_;
    };

    PanelBoard& board_;
    bool on_ = false;
    std::array<Channel, kPanelCount> channels_{};
    ProbeCalls calls_;
    // Where the watches on the workers wait between two reads; stopped when the switch goes off.
    unattended::StoppablePause pause_;
};

}  // namespace tavox::station
