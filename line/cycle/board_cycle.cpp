// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "cycle/board_cycle.h"

#include <fmt/format.h>

namespace tavox::line {
namespace {

// Takes one board through a cycle on one channel, gathering everything it learns in a single
// report. Run opens the project, reads the release fingerprint, writes the serial number, starts
// the chip operation and follows it to its end. A failed device call, or a number that cannot be
// placed, ends the cycle there, and the report keeps what earlier steps filled in. The object
// holds references to the request and the watch, so both must outlive it, and the report is never
// reset, so each cycle needs a new object.
class BoardCycle {
  public:
    BoardCycle(int channel, const BoardCycleRequest& request, const CallWatch& watch)
        : channel_(channel), request_(request), watch_(watch) {}

    BoardCycleReport Run(Pacer& pacer,
                         const std::function<void(const tavoxlink::Result&)>& onPhase) {
        const bool programming = request_.kind == CycleKind::program;
        const tavoxlink::Result open = OpenProject(channel_, request_.project, watch_);
        if (open.code != resOk) {
            report_.reach = ReachAfterOpen();
            return Fail(open);
        }
        // This must come before WriteNumber, which changes the open file's data and would make the
        // fingerprint that of one board instead of the release. Finding no fingerprint does not
        // fail the cycle; the field just stays empty.
        if (request_.releases != nullptr) {
            // Checked by the run's start, or asked for now while the file holds its card data.
            std::optional<ReleaseFingerprint> release =
                request_.releases->TakeConfirmed(channel_, request_.programmer, request_.project);
            if (!release)
                release = request_.releases
                              ->Of(channel_, request_.programmer, request_.project, true, watch_)
                              .fingerprint;
            if (release)
                report_.fingerprint = release->whole;
        }
        // On false, WriteNumber has already put the outcome and reach into report_, so it is
        // returned as it stands. With only one of place and number given, nothing is written and
        // the cycle goes on.
        if (request_.place && request_.number && !WriteNumber(*request_.place, *request_.number))
            return report_;
        if (!programming && request_.number)
            report_.note = fmt::format("verified with serial number {}", *request_.number);
        const int ch = channel_;
        const tavoxlink::Result start = CallWatched(
            watch_, ch, programming ? "ProgDevice" : "VerifyDevice", [&](auto r, auto t) {
                if (programming)
                    ProgDevice(ch, r, t);
                else
                    VerifyDevice(ch, r, t);
            });
        // A refused start replaces the reach that WriteNumber left, since how far the number got
        // now depends on the start's code.
        if (start.code != resOk) {
            report_.reach = ReachAfterStart(start.code);
            return Fail(start);
        }
        const CycleEnd end = FollowCycle(channel_, request_.follow, pacer, onPhase, watch_);
        report_.phases = end.phases;
        // The time-out counts here beside the last code, because the report has no field of its
        // own for it.
        report_.reach = ReachAfterCycle(end.last.code, end.timedOut);
        report_.outcome = end.last;
        // Programming and verifying both pass on progDone alone; any other final code, resOk
        // included, is a fail.
        report_.passed = end.last.code == progDone;
        return report_;
    }

  private:
    // Leaves reach, phases and fingerprint alone, so callers set reach before calling it.
    BoardCycleReport Fail(const tavoxlink::Result& outcome) {
        report_.outcome = outcome;
        report_.passed = false;
        return report_;
    }

    bool WriteNumber(const SerialPlace& place, std::uint64_t number) {
        const int ch = channel_;
        const tavoxlink::Result params =
            CallWatched(watch_, ch, "GetProjParams",
                        [&](auto r, auto t) { GetProjParams(ch, request_.project.c_str(), r, t); });
        // Until the block is sent the number has reached nothing.
        report_.reach = ReachAfterOpen();
        if (params.code != resOk) {
            Fail(params);
            return false;
        }
        // A refusal by either check below is reported as ParmErr with the problem as its text, in
        // the same form as a failed device call, and nothing is sent.
        if (request_.placeCheck) {
            if (const std::string problem = request_.placeCheck(params.text, place);
                !problem.empty()) {
                Fail({ParmErr, problem});
                return false;
            }
        }
        const std::vector<std::uint8_t> bytes = SerialBytes(number, place.format, place.width);
        if (const std::string problem = OverwriteBlockProblem(place.address, bytes.size());
            !problem.empty()) {
            Fail({ParmErr, problem});
            return false;
        }
        const tavoxlink::Result written =
            Watched(watch_, ch, fmt::format("DownOverBlock{}", tavoxlink::AreaLetter(place.area)),
                    tavoxlink::DownOverBlock(ch, place.area, bytes.data(), place.address,
                                             static_cast<std::int32_t>(bytes.size())));
        // Set before the code is looked at, so that a failed send also reports its own reach.
        report_.reach = ReachAfterBlock(written.code);
        if (written.code != resOk) {
            Fail(written);
            return false;
        }
        return true;
    }

    int channel_;
    const BoardCycleRequest& request_;
    const CallWatch& watch_;
    BoardCycleReport report_;
};

}  // namespace

tavoxlink::Result OpenProject(int channel, const std::string& file, const CallWatch& watch) {
    const tavoxlink::Result state = CallWatched(
        watch, channel, "GetFileState", [&](auto r, auto t) { GetFileState(channel, r, t); });
    // Any code but resOk is taken as no file open, and the close is skipped. The close's own
    // result is dropped: callers see only how the open went. Closing also discards a number that
    // an earlier cycle wrote into the working copy.
    if (state.code == resOk)
        CallWatched(watch, channel, "CloseAfile",
                    [&](auto r, auto t) { CloseAfile(channel, r, t); });
    return CallWatched(watch, channel, "OpenAfile",
                       [&](auto r, auto t) { OpenAfile(channel, file.c_str(), r, t); });
}

BoardCycleReport RunBoardCycle(int channel, const BoardCycleRequest& request, Pacer& pacer,
                               const std::function<void(const tavoxlink::Result&)>& onPhase,
                               const CallWatch& watch) {
    return BoardCycle(channel, request, watch).Run(pacer, onPhase);
}

}  // namespace tavox::line
