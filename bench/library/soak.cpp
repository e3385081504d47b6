// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Soak run: 16 virtual programmers through many full cycles (download, open, program, verify,
// read back, close), on the virtual clock, sampling the process's resident memory, open file
// descriptors and threads. Growth beyond noise, or a busy flag left set, is a fault.
//
//   tavox_soak [CYCLES=1000] [PROGRAMMERS=16]
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "scratch_folder.h"
#include "sim/sim_bus.h"
#include "usb/device.h"
#include "virtual_clock.h"

namespace {

// Runs the channels one after another on a single thread and counts the steps that don't give the
// expected code. Call turns the pointer-style interface into a returned Outcome, and PollToEnd
// waits on the virtual clock for a started operation to finish. Measure is taken after the first
// search, every 100 cycles and at the end. The difference between first and last sample is printed
// for the reader, while the exit status depends on the failure count alone.
struct Sample {
    long rssKb = 0;
    int fds = 0;
    int threads = 0;
};

Sample Measure() {
    Sample s;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // rfind with position 0 is a prefix test. The number starts after the 6 characters of
        // "VmRSS:"; atol skips the blanks and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0)
            s.rssKb = std::atol(line.c_str() + 6);
        else if (line.rfind("Threads:", 0) == 0)
            s.threads = std::atoi(line.c_str() + 8);
    }
    // The status stream above is still open here, so its descriptor is in each sample and cancels
    // out in the growth. If the folder can't be opened, fds stays 0.
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                ++s.fds;
        }
        ::closedir(dir);
        --s.fds;  // the listing's own
    }
    return s;
}

void Print(const char* when, int cycle, const Sample& s) {
    std::printf("%-6s cycle %5d  RSS %7ld kB  fds %4d  threads %4d\n", when, cycle, s.rssKb, s.fds,
                s.threads);
    // Keeps progress visible during a long run when the output goes to a file or pipe.
    std::fflush(stdout);
}

struct Outcome {
    std::int32_t result = -1;
    std::string text;
};

template <typename F>
Outcome Call(F&& f) {
    Outcome o;
    // The buffer starts zeroed, so the text is empty if the call writes none.
    std::vector<char> text(TAVOX_TEXT_MAX);
    f(&o.result, text.data());
    o.text = text.data();
    return o;
}

// Polls every 100 ms until the cycle has ended; its final code.
std::int32_t PollToEnd(tavox::test::VirtualClock& clock, int channel) {
    // Codes that mean the operation is still under way. Any other code, success or error, ends the
    // polling, so the caller has to compare the result with progDone.
    static const std::set<std::int32_t> running = {resOk,     eraChip,     prgFlash,  prgEEp,
                                                   prgUsrRow, verifyFlash, verifyEEp, verifyUsrRow};
    // 3000 polls 100 ms apart give an operation 300 s of virtual time before -1 is returned.
    for (int i = 0; i < 3000; ++i) {
        const Outcome o = Call([&](auto r, auto t) { GetProgStatus(channel, r, t); });
        if (!running.contains(o.result))
            return o.result;
        clock.SleepFor(tavox::Millis{100});
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tavox;
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int programmers = argc > 2 ? std::atoi(argv[2]) : 16;
    test::ScopedVirtualClock clock;
    usb::SetBusForTesting(sim::CreateBus(std::to_string(programmers)));

    const tavox::bench::ScratchFolder scratch("tavox-soak");
    const std::filesystem::path& folder = scratch.Path();
    const std::string project = (folder / "Soak.pack").string();
    {
        // The inner scope closes the stream, so the file is completely written before the first
        // download reads it.
        std::ofstream out(project, std::ios::binary);
        // The cast keeps the low byte: i = 20 gives 260, stored as 4.
        for (int i = 0; i < 1000; ++i)
            out.put(static_cast<char>(i * 13));
    }

    AbortAll();
    const Outcome names = Call([](auto r, auto t) { GetFileNames(0, r, t); });
    // The first name in channel 0's list, up to the carriage return, or the whole text if there is
    // none. It is picked before any download and opened on each channel.
    const std::string file = names.text.substr(0, names.text.find('\r'));
    // Taken after the first search, so what the channels hold from then on belongs to the baseline
    // and not to the growth.
    const Sample first = Measure();
    Print("start", 0, first);

    int failures = 0;
    auto expect = [&failures](bool ok, int cycle, int channel, const char* step, const Outcome& o) {
        if (ok)
            return;
        // All failures are counted but only the first 20 are printed, so a persistent fault
        // doesn't flood the output.
        if (++failures <= 20)
            std::printf("cycle %d channel %d %s: %d \"%s\"\n", cycle, channel, step, o.result,
                        o.text.c_str());
    };
    std::vector<std::uint8_t> block(256);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        for (int ch = 0; ch < programmers; ++ch) {
            Outcome o = Call([&](auto r, auto t) { DownloadFile(ch, project.c_str(), r, t); });
            expect(o.result == resOk, cycle, ch, "download", o);
            // The result isn't checked; o is overwritten by the next call. The file opened below
            // is the one chosen at the start, not this one.
            o = Call([&](auto r, auto t) { DeleteAfile(ch, "Soak.PACK", r, t); });
            o = Call([&](auto r, auto t) { OpenAfile(ch, file.c_str(), r, t); });
            expect(o.result == resOk, cycle, ch, "open", o);
            o = Call([&](auto r, auto t) { ProgDevice(ch, r, t); });
            expect(o.result == resOk, cycle, ch, "program", o);
            expect(PollToEnd(*clock, ch) == progDone, cycle, ch, "program end", o);
            o = Call([&](auto r, auto t) { VerifyDevice(ch, r, t); });
            expect(o.result == resOk, cycle, ch, "verify", o);
            // A verify ends with progDone too, the same code as programming.
            expect(PollToEnd(*clock, ch) == progDone, cycle, ch, "verify end", o);
            o = Call([&](auto r, auto t) { ReadBackChipF(ch, block.data(), 0, r, t); });
            expect(o.result == resOk, cycle, ch, "read back", o);
            o = Call([&](auto r, auto t) { CloseAfile(ch, r, t); });
            expect(o.result == resOk, cycle, ch, "close", o);
        }
        // All channels have been closed by now, so none may still be busy. The list can be null,
        // which the loop condition covers.
        const auto list = CurrentChannels();
        for (int ch = 0; list != nullptr && ch < list->ChannelCount(); ++ch) {
            if (list->LeaseAt(ch)->Busy) {
                std::printf("cycle %d: busy flag stuck on channel %d\n", cycle, ch);
                ++failures;
            }
        }
        // The sample is printed before AbortAll replaces the list. With fewer than 100 cycles this
        // block never runs.
        if (cycle % 100 == 0) {
            Print("", cycle, Measure());
            AbortAll();  // a new list now and then: threads and devices must come back
        }
    }
    const Sample last = Measure();
    Print("end", cycles, last);
    std::printf("growth: RSS %+ld kB, fds %+d, threads %+d; %d failed steps\n",
                last.rssKb - first.rssKb, last.fds - first.fds, last.threads - first.threads,
                failures);
    // The channels are dropped while the simulated bus is still installed; only then is the bus
    // taken away.
    DropChannels();
    usb::SetBusForTesting(nullptr);
    return failures == 0 ? 0 : 1;
}
