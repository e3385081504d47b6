// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "presence_probe.h"

#include "parameters/project_parameters.h"
#include "tavoxlink.h"

namespace tavox::unattended {
namespace {

// Probes a socket through library calls and reads their result codes as presence, a lost channel
// or a cycle's end. ReadSocket picks the call by the target's supply and gives the raw answer to
// one of two readers that make no calls themselves. ProbeSocket adds a status call only when that
// answer takes the channel out. Both readers and ReadCycleEnd share one list of codes for a lost
// channel, in MeansChannelLost, so a code added there changes all three.
ProbeRead ReadSocket(ProbeCalls& calls, std::int32_t channel, TargetSupply supply,
                     bool checkProgrammer) {
    if (supply == TargetSupply::Itself) {
        const tavoxlink::ValueResult volts = calls.GetTargVolt(channel);
        ProbeRead read = ReadSupplyAnswer(volts.result.code, volts.value, volts.result.text);
        // A lost channel leaves here too, since its presence stays Unknown; the file state is
        // asked for only after a voltage that reads as Absent.
        if (read.presence != Presence::Absent || !checkProgrammer)
            return read;
        // A programmer that does not answer reads as 0 V too: an empty socket is one whose
        // programmer still holds the project open.
        const tavoxlink::Result state = calls.GetFileState(channel);
        // Any code but resOk counts as lost here, even one that MeansChannelLost does not list,
        // and its code and text replace those of the voltage read.
        if (state.code != resOk)
            return {Presence::Unknown, true, state.code, state.text};
        return read;
    }
    // The value read is dropped: the result code alone tells whether something answered.
    const tavoxlink::ValueResult lock = calls.GetFuses(channel, kProbeSelector);
    return ReadSignatureAnswer(lock.result.code, lock.result.text);
}

}  // namespace

void LibraryProbeCalls::Seen(std::string_view function, const tavoxlink::Result& result) const {
    // Calling an empty std::function throws, and the constructor's default leaves it empty.
    if (seen_)
        seen_(function, result.code, result.text);
}

tavoxlink::ValueResult LibraryProbeCalls::GetTargVolt(std::int32_t channel) {
    const tavoxlink::ValueResult out =
        tavoxlink::CallWithValue([channel](std::int32_t* value, std::int32_t* result, char* text) {
            ::GetTargVolt(channel, value, result, text);
        });
    Seen("GetTargVolt", out.result);
    return out;
}

tavoxlink::ValueResult LibraryProbeCalls::GetFuses(std::int32_t channel, std::uint32_t selector) {
    const tavoxlink::ValueResult out = tavoxlink::CallWithValue(
        [channel, selector](std::int32_t* value, std::int32_t* result, char* text) {
            ::GetFuses(channel, selector, value, result, text);
        });
    Seen("GetFuses", out.result);
    return out;
}

tavoxlink::Result LibraryProbeCalls::GetFileState(std::int32_t channel) {
    const tavoxlink::Result out = tavoxlink::Call(
        [channel](std::int32_t* result, char* text) { ::GetFileState(channel, result, text); });
    Seen("GetFileState", out);
    return out;
}

tavoxlink::Result LibraryProbeCalls::GetProgStatus(std::int32_t channel) {
    const tavoxlink::Result out = tavoxlink::Call(
        [channel](std::int32_t* result, char* text) { ::GetProgStatus(channel, result, text); });
    Seen("GetProgStatus", out);
    return out;
}

std::optional<TargetSupply> TargetSupplyOf(std::string_view parameterText) {
    const auto supply = line::ProjectParameters::Parse(parameterText).Supply();
    if (!supply)
        return std::nullopt;
    return *supply == line::TargetSupply::Itself ? TargetSupply::Itself : TargetSupply::Programmer;
}

// PwrDownErr and progTimeOutErr are not in the list: a signature read takes them as an empty
// socket, and a cycle that ends with one counts as a failed board.
bool MeansChannelLost(std::int32_t result) {
    switch (result) {
        case noProg:
        case progDefect:
        case progComErr:
        case invFile:
        case FileNotFound:
        case FileErr:
        case MMCprotected:
        case MMCnoMedia:
        case MMCmissing:
        case MMCinitFailed:
        case MMCresetFailed:
        case MMCcheckFailed:
        case MMCnoProg:
            return true;
        default:
            return false;
    }
}

ProbeRead ReadSupplyAnswer(std::int32_t result, std::int32_t voltage10mV, std::string text) {
    ProbeRead read{Presence::Unknown, MeansChannelLost(result), result, std::move(text)};
    if (result == resOk) {
        // 330 (3.30 V) reads as Present and 20 (0.20 V) as Absent; 50 to 149 meets neither test
        // and stays Unknown, which breaks the debouncer's run.
        if (voltage10mV >= kPresentFrom10mV)
            read.presence = Presence::Present;
        else if (voltage10mV < kAbsentBelow10mV)
            read.presence = Presence::Absent;
    }
    return read;
}

ProbeRead ReadSignatureAnswer(std::int32_t result, std::string text) {
    // No code that MeansChannelLost lists has a case below, so a lost channel keeps Unknown and
    // can't pass for an empty socket.
    ProbeRead read{Presence::Unknown, MeansChannelLost(result), result, std::move(text)};
    switch (result) {
        // Something answered: a board is in, whatever its cycle will make of it.
        case resOk:
        case SignatureErr:
        case ProtectedErr:
            read.presence = Presence::Present;
            break;
        // Nothing to power, or nothing answers.
        case PwrDownErr:
        case progTimeOutErr:
            read.presence = Presence::Absent;
            break;
        default:
            break;
    }
    return read;
}

ProbeRead NameTheLoss(ProbeRead lost, std::int32_t statusResult, std::string statusText) {
    // Both tests are needed, since the status poll's answer may only rename a loss already found.
    // Presence and the lost flag stay as they were.
    if (lost.programmerLost && statusResult == progTimeOutErr) {
        lost.result = statusResult;
        lost.text = std::move(statusText);
    }
    return lost;
}

ProbeRead ProbeSocket(ProbeCalls& calls, std::int32_t channel, TargetSupply supply,
                      bool checkProgrammer) {
    ProbeRead read = ReadSocket(calls, channel, supply, checkProgrammer);
    if (!read.programmerLost)
        return read;
    const tavoxlink::Result status = calls.GetProgStatus(channel);
    return NameTheLoss(std::move(read), status.code, status.text);
}

ProbeRead ProbeSocket(std::int32_t channel, TargetSupply supply, const ProbeCallSeen& seen,
                      bool checkProgrammer) {
    LibraryProbeCalls calls(seen);
    return ProbeSocket(calls, channel, supply, checkProgrammer);
}

CycleEnd ReadCycleEnd(std::int32_t result, std::string text) {
    // Only progDone passes. The loss test must come before the fallback, or a result such as
    // noProg would leave the channel waiting for the board to be taken out.
    if (result == progDone)
        return {CycleEnd::Kind::Passed, result, std::move(text)};
    if (MeansChannelLost(result))
        return {CycleEnd::Kind::ChannelLost, result, std::move(text)};
    return {CycleEnd::Kind::Failed, result, std::move(text)};
}

}  // namespace tavox::unattended
