// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The presence probe over the C interface (tavoxlink.h): how an idle programmer tells whether
// a board is in its socket. A target that supplies itself shows through its supply voltage
// (GetTargVolt); one the programmer supplies answers a signature read, which the lock-bit read
// (GetFuses 'L') on the open project makes. Every host probes with these rules: tavox and the C
// interface call the library directly, the station through its own wrapper of it (ProbeCalls).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "presence.h"
#include "tavoxlink.hpp"
#include "unattended_channel.h"

namespace tavox::unattended {

enum class TargetSupply { Itself, Programmer };

// From a project's parameter text (GetProjParams): its "Target powered by" line reads "Target
// itself" or names the programmer's supply ("Tavo  3.30V  max 30mA"). Nothing when neither.
std::optional<TargetSupply> TargetSupplyOf(std::string_view parameterText);

// Lowest supply that counts as a board (1.5 V: no AVR runs below it) and highest that counts
// as none; in between the supply is still ramping, or the board half in.
inline constexpr std::int32_t kPresentFrom10mV = 150;
inline constexpr std::int32_t kAbsentBelow10mV = 50;

// The byte the signature read asks for: the lock bits, which every AVR and XMega part has.
inline constexpr std::uint32_t kProbeSelector = 'L';

struct ProbeRead {
    Presence presence = Presence::Unknown;
    bool programmerLost = false;  // the answer says the channel is out, not the socket empty
    std::int32_t result = 0;
    std::string text;
};

// How one answer reads. A signature read that finds no project open (FileNotFound) takes the
// channel out: the project the channel was armed with is gone from the programmer, and opening
// whatever the card now holds under that name would program boards with a project nobody chose.
ProbeRead ReadSupplyAnswer(std::int32_t result, std::int32_t voltage10mV, std::string text);
ProbeRead ReadSignatureAnswer(std::int32_t result, std::string text);

// The library calls a probe makes, on one channel. LibraryProbeCalls makes them through
// tavoxlink.h; a host that reaches the library through a wrapper of its own gives that.
class ProbeCalls {
  public:
    virtual ~ProbeCalls() = default;
    virtual tavoxlink::ValueResult GetTargVolt(std::int32_t channel) = 0;
    virtual tavoxlink::ValueResult GetFuses(std::int32_t channel, std::uint32_t selector) = 0;
    virtual tavoxlink::Result GetFileState(std::int32_t channel) = 0;
    virtual tavoxlink::Result GetProgStatus(std::int32_t channel) = 0;
};

// Sees each library call a probe makes, with the function's name, its result and its text, as
// the call returns (a host's log of every call: tavox -v).
using ProbeCallSeen =
    std::function<void(std::string_view function, std::int32_t result, std::string_view text)>;

// The calls of tavoxlink.h, each shown to `seen` when one is given.
class LibraryProbeCalls final : public ProbeCalls {
  public:
    explicit LibraryProbeCalls(ProbeCallSeen seen = {}) : seen_(std::move(seen)) {}
    tavoxlink::ValueResult GetTargVolt(std::int32_t channel) override;
    tavoxlink::ValueResult GetFuses(std::int32_t channel, std::uint32_t selector) override;
    tavoxlink::Result GetFileState(std::int32_t channel) override;
    tavoxlink::Result GetProgStatus(std::int32_t channel) override;

  private:
    void Seen(std::string_view function, const tavoxlink::Result& result) const;
    ProbeCallSeen seen_;
};

// One probe of `channel`'s socket, with the call the project's supply asks for. The project
// must be open on the programmer. A voltage of 0 is checked against the open project, since a
// programmer that is gone reads 0 V as well: without its project the channel is out. A read that
// takes the channel out asks the status poll whether the programmer is gone (NameTheLoss). Call it
// only while no cycle runs on the channel: the probe's command takes the programmer's queued status
// bytes.
// With `checkProgrammer` false a voltage of 0 is taken as an empty socket without that check
// (see ProgrammerCheck).
ProbeRead ProbeSocket(ProbeCalls& calls, std::int32_t channel, TargetSupply supply,
                      bool checkProgrammer = true);
// The same through tavoxlink.h; `seen`, when given, sees every call the probe makes.
ProbeRead ProbeSocket(std::int32_t channel, TargetSupply supply, const ProbeCallSeen& seen = {},
                      bool checkProgrammer = true);

// When a probe that reads 0 V asks the programmer whether it still holds the project. An armed
// channel reads an empty socket four times a second for as long as no board comes, and that
// check is most of what such a read costs (four packets of five). So it is made on the first
// empty read after any other, which is where a programmer pulled with its board in shows, and
// then once every kEvery while the socket stays empty: a programmer pulled from an empty socket
// is seen out within that time.
class ProgrammerCheck {
  public:
    static constexpr Millis kEvery{5000};

    bool Due(Millis now) const { return !empty_ || now - checkedAt_ >= kEvery; }
    // The read that was made at `now`, with the check or without.
    void Read(const ProbeRead& read, bool checked, Millis now) {
        if (checked)
            checkedAt_ = now;
        empty_ = read.presence == Presence::Absent && !read.programmerLost;
    }

  private:
    bool empty_ = false;  // the last read was an empty socket
    Millis checkedAt_{0};
};

// A programmer that is gone answers like one whose card or project fails (the file closed, a file
// error), and reads 0 V. The status poll tells it apart: it answers progTimeOutErr
// "communication error" once the channel has seen its device go. With that answer `lost` names
// the programmer as its reason instead of blaming the file; otherwise it stays as it is.
ProbeRead NameTheLoss(ProbeRead lost, std::int32_t statusResult, std::string statusText);

// How the end of a board's cycle reads, from the library's final result (progDone after a
// cycle that ran, or the start's refusal): passed; failed (the board's fault); or the channel
// is out (programmer gone, card or project file failing), so no other board would pass either.
CycleEnd ReadCycleEnd(std::int32_t result, std::string text);

// Results that say the programmer or its card is gone rather than anything about a board.
bool MeansChannelLost(std::int32_t result);

}  // namespace tavox::unattended
