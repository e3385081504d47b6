// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The units the operator scans: a board's label text, bound to the next board of one panel or
// to the next board that arrives in any socket, and taken by the cycle that programs that board
// (its record carries the unit). A panel shows the unit waiting for its next board, else the
// unit of the board it programmed last.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <utility>

#include <QString>

#include "view.h"

namespace tavox::station {

struct ScannedUnit {
    QString unit;
    bool rework = false;  // the operator says the board is programmed again on purpose
};

class UnitScan {
  public:
    // Binds to the next board in whichever socket gets one first.
    static constexpr int kAnySocket = -1;

    // The panel a scanned line names and the rest of it: "3:B-0001" is for panel 3 (the third,
    // ch 2), anything else for the next board in any socket (kAnySocket, the line whole).
    static std::pair<int, QString> Addressed(const QString& line);
    // Binds the scanned `line` (its line end and surrounding spaces dropped) to panel ch's next
    // board, or with kAnySocket to the next board in any socket. Returns why it cannot (not a
    // unit text, scanned already and not yet programmed), empty when bound. A panel's second
    // scan replaces its first.
    QString Bind(const QString& line, int ch, bool rework);
    // The unit of the board that starts on panel ch now: the panel's own, else the first one
    // scanned for any socket; it is used up. Nothing when none waits.
    std::optional<ScannedUnit> Take(int ch);
    // Puts back a unit taken by a board that was never started (refused before its start), so
    // the next board of that panel gets it.
    void Return(int ch, const ScannedUnit& unit);
    // The unit panel ch's board took was refused: the panel shows none.
    void Refused(int ch) { last_.at(ch).clear(); }
    // Drops what waits for panel ch (kAnySocket: for any socket).
    void Clear(int ch);

    // The unit panel ch shows: waiting for its next board, else its last board's; empty: none.
    QString Shown(int ch) const;
    // The units waiting for any socket, oldest first.
    const std::deque<ScannedUnit>& ForAnySocket() const { return anySocket_; }

  private:
    bool Waiting(const QString& unit) const;

    std::array<std::optional<ScannedUnit>, kPanelCount> forPanel_{};
    std::array<QString, kPanelCount> last_{};
    std::deque<ScannedUnit> anySocket_;
};

}  // namespace tavox::station
