// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Boards per hour of an unattended line against clicked gang runs, eight channels.
//
// First the cycle of one board (program and verify Demo328P.PACK) is timed on a virtual
// programmer through the C interface, on the virtual clock. Then a line of eight sockets is
// played over a fixed span in steps of 10 ms of virtual time, in both modes, with the same
// seeded operator:
//   unattended  every channel is the real UnattendedChannel: it reads its socket every 250 ms
//               (two agreeing reads settle), runs the timed cycle on each new board, and shows
//               "take the board out"; the operator then swaps that board (out at once, the new
//               one in after the swap time).
//   clicked     each gang run starts on the click and ends with its slowest socket; then the
//               operator swaps every board and clicks when the last new board is in.
// Swap times are drawn uniformly from 2 to 8 s. Two operators are played: one who works on
// the sockets independently (each swap starts when its socket is done, swaps overlap), and one
// who swaps one board at a time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "api/channel_registry.h"
#include "sim/sim_bus.h"
#include "tavoxlink.h"
#include "unattended_channel.h"
#include "usb/device.h"
#include "virtual_clock.h"

namespace {

using tavox::unattended::ChannelState;
using tavox::unattended::CycleEnd;
using tavox::unattended::Happening;
using tavox::unattended::Millis;
using tavox::unattended::Presence;
using tavox::unattended::UnattendedChannel;

constexpr int kChannels = 8;
constexpr Millis kStep{10};
constexpr Millis kProbeEvery{250};
constexpr Millis kClickAfter{1000};  // the operator's reaction from the last board to the click

// A cycle's end, polled as the station does.
bool RunCycle(tavox::test::VirtualClock& clock, bool programming) {
    std::int32_t result = 0;
    std::vector<char> text(TAVOX_TEXT_MAX + 1);
    if (programming)
        ProgDevice(0, &result, text.data());
    else
        VerifyDevice(0, &result, text.data());
    if (result != resOk)
        return false;
    for (int i = 0; i < 10000; ++i) {
        clock.SleepFor(Millis{100});
        GetProgStatus(0, &result, text.data());
        if (!TavoxLinkCycleRunning(result))
            return result == progDone;
    }
    return false;
}

// Program and verify of one board on a virtual programmer, in virtual time.
Millis TimeOneBoard() {
    tavox::test::ScopedVirtualClock clock;
    tavox::usb::SetBusForTesting(tavox::sim::CreateBus("1"));
    AbortAll();
    std::int32_t result = 0;
    std::vector<char> text(TAVOX_TEXT_MAX + 1);
    OpenAfile(0, "Demo328P.PACK", &result, text.data());
    const Millis start = clock->Elapsed();
    const bool ok = RunCycle(*clock, true) && RunCycle(*clock, false);
    const Millis took = clock->Elapsed() - start;
    // The channels go before the virtual clock they wait on.
    tavox::DropChannels();
    tavox::usb::SetBusForTesting(nullptr);
    if (!ok) {
        std::fprintf(stderr, "the timed board failed\n");
        std::exit(1);
    }
    return took;
}

class Operator {
  public:
    Operator(unsigned seed, bool oneAtATime) : generator_(seed), oneAtATime_(oneAtATime) {}
    // When a swap asked for at `from` ends (the new board in): uniform 2 to 8 s.
    Millis Swap(Millis from) {
        const Millis start = oneAtATime_ ? std::max(from, free_) : from;
        const Millis end = start + Millis{2000 + static_cast<Millis::rep>(generator_() % 6001)};
        free_ = end;
        return end;
    }

  private:
    std::mt19937 generator_;
    bool oneAtATime_;
    Millis free_{0};
};

struct Figures {
    long boards = 0;
    Millis busy{0};  // programmer time spent in cycles, all channels
};

Figures Unattended(Millis span, Millis cycle, Operator op) {
    struct Socket {
        UnattendedChannel channel;
        bool boardIn = true;
        Millis newBoardAt{-1};  // the swap's new board goes in then
        Millis cycleEndsAt{-1};
        Millis nextProbe{0};
    };
    std::vector<Socket> sockets(kChannels);
    for (int i = 0; i < kChannels; ++i)
        sockets[static_cast<std::size_t>(i)].nextProbe = Millis{31 * i};
    Figures f;
    for (Millis now{0}; now < span; now += kStep) {
        for (Socket& s : sockets) {
            if (s.newBoardAt >= Millis{0} && now >= s.newBoardAt) {
                s.boardIn = true;
                s.newBoardAt = Millis{-1};
            }
            std::vector<Happening> happened;
            if (s.cycleEndsAt >= Millis{0} && now >= s.cycleEndsAt) {
                s.cycleEndsAt = Millis{-1};
                ++f.boards;
                f.busy += cycle;
                happened = s.channel.OnCycleEnd({CycleEnd::Kind::Passed, 2, ""}, now);
            } else if (s.channel.WantsPresence() && now >= s.nextProbe) {
                s.nextProbe = now + kProbeEvery;
                happened =
                    s.channel.OnPresence(s.boardIn ? Presence::Present : Presence::Absent, now);
            }
            for (const Happening& h : happened) {
                if (h.kind == Happening::Kind::StartCycle)
                    s.cycleEndsAt = now + cycle;
                if (h.kind == Happening::Kind::BoardDone) {
                    // The operator sees "take the board out": out at once, the next one in
                    // after the swap.
                    s.boardIn = false;
                    s.newBoardAt = op.Swap(now);
                }
            }
            if (s.channel.State() == ChannelState::Programming && s.cycleEndsAt < Millis{0})
                s.cycleEndsAt = now + cycle;
        }
    }
    return f;
}

Figures Clicked(Millis span, Millis cycle, Operator op) {
    Figures f;
    Millis now{0};
    while (now + cycle <= span) {
        now += cycle;  // every socket runs the same cycle: the run ends with all of them
        f.boards += kChannels;
        f.busy += cycle * kChannels;
        Millis lastIn = now;
        for (int i = 0; i < kChannels; ++i)
            lastIn = std::max(lastIn, op.Swap(now));
        now = lastIn + kClickAfter;
    }
    return f;
}

double PerHour(long boards, Millis span) {
    return static_cast<double>(boards) * 3600000.0 / static_cast<double>(span.count());
}

void Report(const char* who, Millis span, Millis cycle, unsigned seed, bool oneAtATime) {
    const Figures u = Unattended(span, cycle, Operator(seed, oneAtATime));
    const Figures c = Clicked(span, cycle, Operator(seed, oneAtATime));
    const double total = static_cast<double>(span.count()) * kChannels;
    std::printf("%s\n", who);
    std::printf("  unattended  %7.0f boards/h  programmers idle %4.1f %%\n",
                PerHour(u.boards, span),
                100.0 * (1.0 - static_cast<double>(u.busy.count()) / total));
    std::printf("  clicked     %7.0f boards/h  programmers idle %4.1f %%\n",
                PerHour(c.boards, span),
                100.0 * (1.0 - static_cast<double>(c.busy.count()) / total));
    std::printf("  ratio       %7.2f\n",
                static_cast<double>(u.boards) / static_cast<double>(c.boards));
}

}  // namespace

int main(int argc, char** argv) {
    const double hours = argc > 1 ? std::atof(argv[1]) : 8.0;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
    const Millis span{static_cast<Millis::rep>(hours * 3600000.0)};
    const Millis cycle = TimeOneBoard();
    std::printf("eight channels, %.1f h, seed %u, swaps 2-8 s, probe every %lld ms\n", hours, seed,
                static_cast<long long>(kProbeEvery.count()));
    std::printf("one board (program and verify Demo328P.PACK on a virtual programmer): %.2f s\n",
                static_cast<double>(cycle.count()) / 1000.0);
    Report("operator working on each socket as it is done (swaps overlap):", span, cycle, seed,
           false);
    Report("one operator, one board at a time:", span, cycle, seed, true);
    return 0;
}
