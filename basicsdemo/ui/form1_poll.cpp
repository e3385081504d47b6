// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The status poll of a running programming or verifying cycle.
#include "log/log_text.h"
#include "ui/form1.h"

namespace basics {
namespace {

constexpr std::int32_t kChannel = 0;

bool IsCycleError(std::int32_t code) {
    switch (code) {
        case PwrDownErr:
        case SignatureErr:
        case limitExc:
        case ProtectedErr:
        case NotEmptyErr:
        case VerifyErr:
        case FileErr:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Form1::TimerProgStatusTimer() {
    if (flavour_.clearStatusEveryTick)
        SetStatus({});
    c_.GroupBox2->setEnabled(false);
    int finished = 0;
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
    if (reply.text == lastStatusText_) {
        c_.Memo->AppendAtEnd("*");
        c_.Memo->ScrollPage();
        return;
    }
    lastStatusText_ = reply.text;
    ReactToStatus(reply, finished);
}

void Form1::ReactToStatus(const Reply& reply, int& finished) {
    const auto logStatus = [this](const StatusLine& line) {
        Log(line.text);
        if (line.scroll == Scroll::Page)
            c_.Memo->ScrollPage();
        else if (line.scroll == Scroll::End)
            c_.Memo->ScrollToEnd();
    };
    if (reply.result == progDone) {
        CycleDone(finished);
    } else if (reply.result == progTimeOutErr) {
        c_.GroupBox2->setEnabled(true);
        finished = 999;
        polling_ = false;
        logStatus(flavour_.timeOutLine);
    } else if (IsCycleError(reply.result)) {
        c_.GroupBox2->setEnabled(true);
        polling_ = false;
        ++finished;
        logStatus(flavour_.errorLine);
        if (flavour_.tonesInPoll) {
            services_.tones->Tone(1000, 500);
            services_.tones->Tone(500, 100);
            services_.tones->Tone(1000, 500);
        }
    } else if (const auto phase = flavour_.phaseLines.find(reply.result);
               phase != flavour_.phaseLines.end()) {
        logStatus(phase->second);
    }
}

void Form1::CycleDone(int& finished) {
    if (flavour_.tonesInPoll)
        services_.tones->Tone(2000, 100);
    cycleEnd_ = services_.tickCount();
    Log(flavour_.doneHead + SecondsBetween(cycleStart_, cycleEnd_) + flavour_.doneTail);
    const Reply release =
        CallLibrary([&](std::int32_t* r, char* t) { lib_.ReleaseTarget(kChannel, r, t); });
    LogResult(flavour_.prefixes.releaseTarget, release);
    c_.Memo->ScrollToEnd();
    c_.GroupBox2->setEnabled(true);
    polling_ = false;
    ++finished;
    if (!flavour_.tonesInPoll)
        services_.tones->DefaultBeep();
    SetStatus(flavour_.doneStatus);
}

}  // namespace basics
