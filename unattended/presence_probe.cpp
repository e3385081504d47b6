// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "presence_probe.h"

#include <vector>

#include "parameters/project_parameters.h"
#include "tavoxlink.h"

namespace tavox::unattended {
namespace {

// The fuse byte the signature probe reads: fuse byte 0, which every part has.
constexpr std::uint32_t kProbeSelector = 'F';

// Tells `seen` of the call that just returned.
void Seen(const ProbeCallSeen& seen, std::string_view function, std::int32_t result,
          const std::vector<char>& text) {
    if (seen)
        seen(function, result, text.data());
}

ProbeRead ReadSocket(std::int32_t channel, TargetSupply supply, const ProbeCallSeen& seen,
                     bool checkProgrammer) {
    std::int32_t value = 0;
    std::int32_t result = resNone;
    std::vector<char> text(TAVOX_TEXT_MAX + 1, '\0');
    if (supply == TargetSupply::Itself) {
        GetTargVolt(channel, &value, &result, text.data());
        Seen(seen, "GetTargVolt", result, text);
        ProbeRead read = ReadSupplyAnswer(result, value, text.data());
        if (read.presence != Presence::Absent || !checkProgrammer)
            return read;
        // A programmer that does not answer reads as 0 V too: an empty socket is one whose
        // programmer still holds the project open.
        GetFileState(channel, &result, text.data());
        Seen(seen, "GetFileState", result, text);
        if (result != resOk)
            return {Presence::Unknown, true, result, text.data()};
        return read;
    }
    GetFuses(channel, kProbeSelector, &value, &result, text.data());
    Seen(seen, "GetFuses", result, text);
    return ReadSignatureAnswer(result, text.data());
}

}  // namespace

std::optional<TargetSupply> TargetSupplyOf(std::string_view parameterText) {
    const auto supply = line::ProjectParameters::Parse(parameterText).Supply();
    if (!supply)
        return std::nullopt;
    return *supply == line::TargetSupply::Itself ? TargetSupply::Itself : TargetSupply::Programmer;
}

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
        if (voltage10mV >= kPresentFrom10mV)
            read.presence = Presence::Present;
        else if (voltage10mV < kAbsentBelow10mV)
            read.presence = Presence::Absent;
    }
    return read;
}

ProbeRead ReadSignatureAnswer(std::int32_t result, std::string text) {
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
    if (lost.programmerLost && statusResult == progTimeOutErr) {
        lost.result = statusResult;
        lost.text = std::move(statusText);
    }
    return lost;
}

ProbeRead ProbeSocket(std::int32_t channel, TargetSupply supply, const ProbeCallSeen& seen,
                      bool checkProgrammer) {
    ProbeRead read = ReadSocket(channel, supply, seen, checkProgrammer);
    if (!read.programmerLost)
        return read;
    std::int32_t result = resNone;
    std::vector<char> text(TAVOX_TEXT_MAX + 1, '\0');
    GetProgStatus(channel, &result, text.data());
    Seen(seen, "GetProgStatus", result, text);
    return NameTheLoss(std::move(read), result, text.data());
}

CycleEnd ReadCycleEnd(std::int32_t result, std::string text) {
    if (result == progDone)
        return {CycleEnd::Kind::Passed, result, std::move(text)};
    if (MeansChannelLost(result))
        return {CycleEnd::Kind::ChannelLost, result, std::move(text)};
    return {CycleEnd::Kind::Failed, result, std::move(text)};
}

}  // namespace tavox::unattended
