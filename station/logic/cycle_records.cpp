// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cycle_records.h"

#include <utility>

#include "host_identity.h"
#include "record_time.h"
#include "record_writer.h"
#include "tavoxlink.h"
#include "tavoxlink.hpp"

namespace tavox::station {

using store::IsoTime;

// Without a writer the station and login names are not looked up and stay empty, as no record will
// need them.
CycleRecords::CycleRecords(const StationClock& clock, RecordWriter* writer)
    : clock_(clock),
      writer_(writer),
      station_(writer != nullptr ? store::StationName() : std::string()),
      login_(writer != nullptr ? store::LoginName() : std::string()) {}

void CycleRecords::Begin(int ch, std::string_view action, const QString& programmer,
                         const QString& project) {
    if (!Enabled()) {
        return;
    }
    Operation& op = operations_.at(ch);
    // The reset drops phases, serial number and data of an earlier operation on the panel; if that
    // one was still open, it leaves no record.
    op = Operation{};
    op.open = true;
    op.action = std::string(action);
    op.programmer = programmer.toStdString();
    op.project = project.toStdString();
    // Two clocks are read: the system clock gives the record's timestamps, the station's clock the
    // duration, which a change of the system time therefore does not distort.
    op.started = std::chrono::system_clock::now();
    op.start = clock_.Now();
    Labelled& board = boardUnits_.at(ch);
    // Only these exact actions keep the board's label. "verify flash" or "erase" clears it, so a
    // later "program" carries no unit until BoardUnit is called again.
    if (action == "program" || action == "verify") {
        op.unit = board.unit;
        op.rework = board.rework;
    } else {
        board = {};
    }
    sockets_.Began(ch, op.programmer, op.action, op.project);
}

void CycleRecords::Numbered(int ch, const std::string& series, std::uint64_t number) {
    Operation& op = operations_.at(ch);
    if (op.open) {
        op.series = series;
        op.serial = number;
    }
}

void CycleRecords::BoardUnit(int ch, const QString& unit, bool rework) {
    boardUnits_.at(ch) = {unit.toStdString(), rework};
}

void CycleRecords::Data(int ch, std::string json) {
    Operation& op = operations_.at(ch);
    if (op.open) {
        op.data = std::move(json);
    }
}

void CycleRecords::Phase(int ch, const QString& text) {
    Operation& op = operations_.at(ch);
    // Only a repeat of the latest text is skipped, as the poll reports the same phase many times:
    // A, A, B, A is kept as A, B, A.
    if (op.open && !text.isEmpty() &&
        (op.phases.empty() || op.phases.back() != text.toStdString())) {
        op.phases.push_back(text.toStdString());
        sockets_.Phase(ch, op.phases.back());
    }
}

std::optional<store::ProductionRecord> CycleRecords::Ended(int ch, std::int32_t code,
                                                           const QString& text) {
    Operation& op = operations_.at(ch);
    // The exchange closes the operation even when records are off, so a second end without a new
    // Begin yields nothing.
    if (!std::exchange(op.open, false) || !Enabled()) {
        return std::nullopt;
    }
    store::ProductionRecord r;
    r.started = IsoTime(op.started);
    r.ended = IsoTime(std::chrono::system_clock::now());
    r.station = station_;
    r.operatorLogin = login_;
    r.version = TAVOX_STATION_VERSION;
    // The strings are moved out of the operation, which is closed by now; the next Begin resets it
    // before it is used again.
    r.programmer = std::move(op.programmer);
    r.channel = ch;
    r.action = std::move(op.action);
    r.project = std::move(op.project);
    r.series = std::move(op.series);
    r.serial = op.serial;
    r.unit = std::move(op.unit);
    r.rework = op.rework;
    r.data = std::move(op.data);
    r.result = TPrgResultName(code);
    r.code = code;
    r.text = text.toStdString();
    // The last text the poll saw is the end's own, kept as the record's text.
    if (!op.phases.empty() && op.phases.back() == r.text) {
        op.phases.pop_back();
    }
    // The separator goes only between phases: "erase" and "flash" become "erase;flash", and no
    // phases leave the text empty.
    for (const std::string& phase : op.phases) {
        r.phases += (r.phases.empty() ? "" : ";") + phase;
    }
    // Both codes count as a pass: a job ends with resOk, a polled cycle with progDone.
    r.passed = code == resOk || code == progDone;
    r.durationMs = (clock_.Now() - op.start).count();
    r.simulated = tavoxlink::UsesVirtualProgrammers();
    sockets_.Ended(r);
    return r;
}

void CycleRecords::End(int ch, std::int32_t code, const QString& text) {
    // Ended returns a record only while Enabled() holds, so writer_ is not null here.
    if (auto r = Ended(ch, code, text)) {
        writer_->Add(std::move(*r));
    }
}

void CycleRecords::EndHeld(int ch, std::int32_t code, const QString& text,
                           std::chrono::milliseconds presentToDone) {
    Gone(ch, std::nullopt);  // an earlier board still waiting for its gone time goes without
    held_.at(ch) = Ended(ch, code, text);
    if (held_[ch]) {
        // The time is set before the record is added, so the written record has it. The held one
        // is passed without a move because Gone still needs it.
        held_[ch]->presentToDoneMs = presentToDone.count();
        // Written now: a station that dies with the board still in loses no record.
        writer_->Add(*held_[ch]);
    }
}

void CycleRecords::Gone(int ch, std::optional<std::chrono::milliseconds> doneToGone) {
    auto& held = held_.at(ch);
    if (!held) {
        return;
    }
    // Without a time nothing more is written and the held record is just dropped; the one EndHeld
    // added stays as it is.
    if (doneToGone) {
        writer_->AddDoneToGone(std::move(*held), doneToGone->count());
    }
    held.reset();
}

void CycleRecords::Refused(int ch, std::string_view action, const QString& programmer,
                           const QString& project, std::int32_t code, const QString& text) {
    // Going through Begin gives the refusal a full record of almost no duration, with Begin's
    // effects on an open operation and the board's label.
    Begin(ch, action, programmer, project);
    End(ch, code, text);
}

}  // namespace tavox::station
