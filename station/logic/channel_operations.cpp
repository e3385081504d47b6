// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The single-channel cycles and jobs of the menu, and program EEprom and user row.
#include "channel_operations.h"
#include "shown_text.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

// ---- single-channel operations ----

namespace {

// One row for each Job: the texts and state shown while it works, and how it ends. With `cycle`
// true the library call only starts the work and the poll follows it; with false the operation is
// over when the call returns.
struct SingleRow {
    const char* suffix;
    const char* label;
    TPanelState working;
    bool cycle;
    const char* action;  // in the operation's record
};

}  // namespace

QCoro::Task<> ChannelOperations::RunJob(int ch, Job op) {
    // The rows are indexed by Job, so they must stay in the order of its enumerators: Job::Erase
    // is 2 and takes the third row, with psErase and no cycle. A new Job needs a row at the same
    // position and a case in the switch below.
    static const std::array<SingleRow, 7> rows = {{
        {" verify", "verify", TPanelState::psVerify, true, "verify"},
        {" verify", "verify", TPanelState::psVerify, true, "verify flash"},
        {" erase", "erase", TPanelState::psErase, false, "erase"},
        {" programming", "programming", TPanelState::psProgram, true, "program flash"},
        {" check device", "check device", TPanelState::psCheck, false, "fuses"},
        {" check device", "check device", TPanelState::psCheck, false, "locks"},
        {" check device", "check device", TPanelState::psCheck, false, "check"},
    }};
    const SingleRow& row = rows.at(static_cast<std::size_t>(op));
    const auto operation = board_.OpenOperation(ch, PanelBoard::kOnSelectedProject);
    if (!operation) {
        co_return;
    }
    // `name` refers into `operation`, which therefore has to live until the last co_await that
    // uses it.
    const QString& name = operation->File();
    const TChannelPanel& panel = board_.Panel(ch);
    Reply opened;
    // Exactly one of the two EnsureFileOpen calls runs. Program flash opens the file before the
    // panel shows the work, the other jobs after it.
    if (op == Job::ProgramFlash) {
        opened = co_await board_.EnsureFileOpen(ch, name);
    }
    board_.SetChannelStatus(ch, QLatin1String(row.suffix));
    board_.SetProgStatus(ch, QLatin1String(row.label));
    board_.MarkState(ch, row.working);
    if (op != Job::ProgramFlash) {
        opened = co_await board_.EnsureFileOpen(ch, name);
    }
    if (!row.cycle) {
        // A job ends with its call; a cycle's record begins once its start is answered.
        board_.records.Begin(ch, row.action, panel.ProgSerNum, name);
    }
    // The closure captures only a pointer and plain values, as the executor demands of a lambda
    // inside a co_await. Job::Check breaks out of the switch to the CheckDevice call after it, so
    // each path returns a Reply.
    const Reply answer = co_await board_.Lib(ch, [this, ch, op] {
        switch (op) {
            case Job::Verify:
                return board_.library.VerifyDevice(ch);
            case Job::VerifyFlash:
                return board_.library.VerifyFlashOnly(ch);
            case Job::Erase:
                return board_.library.EraseDeviceX(ch);
            case Job::ProgramFlash:
                return board_.library.ProgFlash(ch);
            case Job::Fuses:
                return board_.library.ProgFuses(ch);
            case Job::Locks:
                return board_.library.ProgLockBits(ch);
            case Job::Check:
                break;
        }
        return board_.library.CheckDevice(ch);
    });
    // For a cycle the result of opening the file goes into the outcome as well; a job reports the
    // answer of its own call.
    const Reply reply = row.cycle ? StartOutcome(answer, opened.code == resOk) : answer;
    board_.SetProgStatus(ch, Text(reply));
    // For these four codes the target voltage is read in a second call and appended: a reply text
    // "OK" and a voltage text "5.0" are shown as "OK 5.0V". Any other code keeps its text alone.
    if (op == Job::Check && (reply.code == resOk || reply.code == SignatureErr ||
                             reply.code == ProtectedErr || reply.code == NotEmptyErr)) {
        const ValueReply volt =
            co_await board_.Lib(ch, [this, ch] { return board_.library.GetTargVolt(ch); });
        board_.SetProgStatus(
            ch, Text(reply) + QStringLiteral(" ") + Text(volt.result) + QStringLiteral("V"));
    }
    if (row.cycle) {
        board_.FollowStart(ch, reply, row.working, row.action);
    } else {
        // The record takes ProgStatus and not the reply's text, so a check's record includes the
        // voltage appended above. It is ended before the panel becomes idle.
        board_.records.End(ch, reply.code, panel.ProgStatus);
        board_.MarkState(ch, TPanelState::psIdle);
        board_.SetBusy(false);
    }
}

// ---- program EEprom, program user row ----

QCoro::Task<> ChannelOperations::ProgramArea(int ch, Area area) {
    const auto operation = board_.OpenOperation(ch, PanelBoard::kOnSelectedProject);
    if (!operation) {
        co_return;
    }
    const QString& name = operation->File();
    co_await board_.EnsureFileOpen(ch, name);
    // A false answer ends the operation here, before the panel's status or state has been changed
    // by this method.
    if (!co_await board_.ReadAreaParams(ch, name, area, true)) {
        co_return;
    }
    const bool eeprom = area == Area::EEprom;
    // The file is opened once more after the parameters were read, and this answer, not that of
    // EnsureFileOpen, decides `open`. `name` is captured by reference because a QString must not
    // be copied into such a closure.
    const Reply opened =
        co_await board_.Lib(ch, [this, ch, &name] { return board_.library.OpenAfile(ch, name); });
    board_.SetFName(ch, name);
    const bool open = opened.code == resOk;
    // EEprom shows " programming" and psProgram before its start is sent; the user row shows its
    // status only once the start was answered with resOk. Both then hand the start's outcome to
    // FollowStart.
    if (eeprom) {
        board_.SetChannelStatus(ch, QStringLiteral(" programming"));
        board_.SetProgStatus(ch, text::kProgramming);
        board_.MarkState(ch, TPanelState::psProgram);
        const Reply start = StartOutcome(
            co_await board_.Lib(ch, [this, ch] { return board_.library.ProgEEprom(ch); }), open);
        board_.SetProgStatus(ch, Text(start));
        board_.FollowStart(ch, start, TPanelState::psProgram, "program eeprom");
        co_return;
    }
    const Reply start = StartOutcome(
        co_await board_.Lib(ch, [this, ch] { return board_.library.ProgUsrRow(ch); }), open);
    if (start.code == resOk) {
        board_.SetChannelStatus(ch, QStringLiteral(" programming"));
        board_.SetProgStatus(ch, text::kProgramming);
    }
    board_.SetProgStatus(ch, Text(start));
    board_.FollowStart(ch, start, TPanelState::psProgram, "program user row");
}

}  // namespace tavox::station
