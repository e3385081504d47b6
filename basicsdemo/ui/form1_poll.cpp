// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The status poll of a running programming or verifying cycle.
#include "log/log_text.h"
#include "ui/form1.h"

namespace basics {
namespace {

constexpr std::int32_t kChannel = 0;

// Longer than any real cycle: a programmer that never reports an end cannot hold the window.
constexpr std::uint32_t kCycleBoundMs = 10 * 60 * 1000;

}  // namespace

void Form1::TimerProgStatusTimer() {
    if (flavour_.clearStatusEveryTick)
        SetStatus({});
    c_.GroupBox2->setEnabled(false);
    int finished = 0;
    if (polling_ && services_.tickCount() - cycleStart_ >= kCycleBoundMs)
        EndWatchUnfinished(finished);
    for (std::int32_t step = 0; step < deviceCount_; ++step)
        PollStep(finished);
    if (finished >= deviceCount_) {
        c_.TimerProgStatus->stop();
        c_.GroupBox2->setEnabled(true);
    }
}

void Form1::PollStep(int& finished) {
    if (!polling_) {
        ++finished;
        return;
    }
    const Reply reply =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.GetProgStatus(kChannel, r, t); });
    // An end is news even when its text repeats the last one (a previous cycle's end, or a
    // programmer gone twice).
    if (reply.text == lastStatusText_ && TavoxLinkCycleRunning(reply.result)) {
        c_.Memo->AppendAtEnd("*");
        c_.Memo->ScrollPage();
        return;
    }
    lastStatusText_ = reply.text;
    ReactToStatus(reply, finished);
}

void Form1::LogStatusLine(const StatusLine& line, const QString& text) {
    Log(text);
    if (line.scroll == Scroll::Page)
        c_.Memo->ScrollPage();
    else if (line.scroll == Scroll::End)
        c_.Memo->ScrollToEnd();
}

void Form1::ReactToStatus(const Reply& reply, int& finished) {
    if (reply.result == progDone) {
        CycleDone(finished);
    } else if (const auto phase = flavour_.phaseLines.find(reply.result);
               phase != flavour_.phaseLines.end()) {
        LogStatusLine(phase->second, phase->second.text);
    } else if (!TavoxLinkCycleRunning(reply.result)) {
        CycleFailed(reply, finished);
    }
}

void Form1::CycleDone(int& finished) {
    if (flavour_.tonesInPoll)
        services_.tones->Tone(2000, 100);
    cycleEnd_ = services_.tickCount();
    Log(flavour_.doneHead + SecondsBetween(cycleStart_, cycleEnd_) + flavour_.doneTail);
    ReleaseAfterCycle();
    c_.Memo->ScrollToEnd();
    c_.GroupBox2->setEnabled(true);
    polling_ = false;
    ++finished;
    if (!flavour_.tonesInPoll)
        services_.tones->DefaultBeep();
    SetStatus(flavour_.doneStatus);
}

void Form1::CycleFailed(const Reply& reply, int& finished) {
    c_.GroupBox2->setEnabled(true);
    polling_ = false;
    const bool timeOut = reply.result == progTimeOutErr;
    // A communication error ends the whole tick.
    if (timeOut)
        finished = 999;
    else
        ++finished;
    const StatusLine& line = timeOut ? flavour_.timeOutLine : flavour_.errorLine;
    LogStatusLine(line, StatusEndLine(line.text, ResultLine(flavour_, "Result: ", reply)));
    if (flavour_.tonesInPoll && !timeOut) {
        services_.tones->Tone(1000, 500);
        services_.tones->Tone(500, 100);
        services_.tones->Tone(1000, 500);
    }
    ReleaseAfterCycle();
}

void Form1::EndWatchUnfinished(int& finished) {
    c_.GroupBox2->setEnabled(true);
    polling_ = false;
    ++finished;
    const StatusLine& line = flavour_.errorLine;
    LogStatusLine(line, StatusEndLine(line.text, "no end of the cycle after " +
                                                     QString::number(kCycleBoundMs / 1000) +
                                                     " sec, watch stopped"));
    ReleaseAfterCycle();
}

void Form1::ReleaseAfterCycle() {
    const Reply release =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.ReleaseTarget(kChannel, r, t); });
    LogResult(flavour_.prefixes.releaseTarget, release);
}

}  // namespace basics
