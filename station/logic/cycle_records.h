// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The production record of each operation the station ends on a panel: what began, with which
// programmer and project, the status texts it went through, and how it ended. The records go to
// a RecordWriter; without one (or switched off) nothing is recorded.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "record_store.h"
#include "socket_feed.h"
#include "station_clock.h"
#include "view.h"

namespace tavox::station {

class RecordWriter;

class CycleRecords {
  public:
    explicit CycleRecords(const StationClock& clock, RecordWriter* writer = nullptr);

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_ && writer_ != nullptr; }
    // The panels' sockets as the line's dashboard shows them. They follow the records: nothing
    // of an operation is published while records are off.
    SocketFeed& Sockets() { return sockets_; }

    // An operation `action` on panel ch begins now (a second Begin replaces the first).
    void Begin(int ch, std::string_view action, const QString& programmer, const QString& project);
    // The operation begun on panel ch writes the serial number `number` of `series`.
    void Numbered(int ch, const std::string& series, std::uint64_t number);
    // The board now in panel ch is labelled `unit` (empty: none); `rework`: it passed before and
    // is programmed again on purpose. The panel's program and verify records carry it until the
    // next board's unit is told; another operation on the panel ends it.
    void BoardUnit(int ch, const QString& unit, bool rework);
    // A status text the panel's operation went through.
    void Phase(int ch, const QString& text);
    // What the operation begun on panel ch read, as a JSON object's text (the record's data).
    void Data(int ch, std::string json);
    // Ends the panel's operation with the library's result: one record. Nothing when no
    // operation began on the panel.
    void End(int ch, std::int32_t code, const QString& text);
    // An unattended board's end: its record, with the time from the board's arrival to the end,
    // is written now; Gone adds the time from the end until the board was taken out.
    void EndHeld(int ch, std::int32_t code, const QString& text,
                 std::chrono::milliseconds presentToDone);
    // Adds `doneToGone` to the record EndHeld wrote, when the board was seen go.
    void Gone(int ch, std::optional<std::chrono::milliseconds> doneToGone);
    // An operation that ended as it began: its start or the opening of its project refused.
    void Refused(int ch, std::string_view action, const QString& programmer, const QString& project,
                 std::int32_t code, const QString& text);

  private:
    std::optional<store::ProductionRecord> Ended(int ch, std::int32_t code, const QString& text);

    struct Operation {
        bool open = false;
        std::string action;
        std::string programmer;
        std::string project;
        std::chrono::system_clock::time_point started;
        std::chrono::milliseconds start{0};  // on the station's clock
        std::vector<std::string> phases;
        std::string series;
        std::optional<std::uint64_t> serial;
        std::string unit;
        bool rework = false;
        std::string data;
    };

    const StationClock& clock_;
    RecordWriter* writer_;
    bool enabled_ = true;
    std::string station_;
    std::string login_;
    std::array<Operation, kPanelCount> operations_{};
    struct Labelled {
        std::string unit;
        bool rework = false;
    };
    std::array<Labelled, kPanelCount> boardUnits_{};
    std::array<std::optional<store::ProductionRecord>, kPanelCount> held_{};
    SocketFeed sockets_;
};

}  // namespace tavox::station
