// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Four programmers at once, driven round-robin from one thread as the station does: download,
// open, program, verify and read back on every channel.
#include <array>

#include "end_to_end_fixture.h"
#include "sim/demo_projects.h"

namespace tavox::sim::test {
namespace {

using Gang = EndToEnd;

TEST_F(Gang, FourProgrammersRunAFullCycleTogether) {
    UseSetting("4");
    AbortAll();
    std::int32_t count = -1;
    std::vector<char> ids(TAVOX_TEXT_MAX + 1);
    GetProgIDs(&count, ids.data());
    ASSERT_EQ(count, 4);

    // Every card gets the XMega demo project once more, under a name of its own.
    const Project project = DemoProjects().at(1).second;
    const Bytes file = PackProject(project);
    const std::string path = testing::TempDir() + "/Gang Board.pack";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(Call([&](auto r, auto t) { InitChannel(ch, r, t); }).result, progFound);
        EXPECT_EQ(Call([&](auto r, auto t) { CheckProgrammer(ch, r, t); }).result, MMCok);
        EXPECT_EQ(Call([&](auto r, auto t) { DownloadFile(ch, path.c_str(), r, t); }),
                  (Outcome{resOk, "ok"}));
        EXPECT_EQ(Call([&](auto r, auto t) { OpenAfile(ch, "GangBoar.PACK", r, t); }),
                  (Outcome{resOk, "file open"}));
    }

    // Start all four, then poll them in turn until each is done.
    const auto runAll = [&](auto start, const char* accepted) {
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_EQ(Call([&](auto r, auto t) { start(ch, r, t); }), (Outcome{resOk, accepted}));
        }
        std::array<Outcome, 4> last{};
        std::array<bool, 4> done{};
        std::array<int, 4> phases{};
        for (int tick = 0; tick < 1000 && !(done[0] && done[1] && done[2] && done[3]); ++tick) {
            for (int ch = 0; ch < 4; ++ch) {
                if (done[ch])
                    continue;
                const Outcome o = Call([&](auto r, auto t) { GetProgStatus(ch, r, t); });
                if (o.result != last[ch].result)
                    ++phases[ch];
                last[ch] = o;
                done[ch] = o.result == progDone || o.result == VerifyErr;
            }
            clock_->SleepFor(Millis{100});
        }
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_EQ(last[ch], (Outcome{progDone, "operation successful"})) << ch;
            EXPECT_GE(phases[ch], 3) << ch;  // the gauge moved through phases
        }
    };
    runAll([](int ch, std::int32_t* r, char* t) { ProgDevice(ch, r, t); }, "programming");
    runAll([](int ch, std::int32_t* r, char* t) { VerifyDevice(ch, r, t); }, "verifying");

    for (int ch = 0; ch < 4; ++ch) {
        for (std::int32_t at = 0; at < 16 * 1024; at += 4096) {
            std::uint8_t block[256];
            EXPECT_EQ(Call([&](auto r, auto t) { ReadBackChipF(ch, block, at, r, t); }),
                      (Outcome{resOk, "resOK"}));
            EXPECT_EQ(Bytes(block, block + 256),
                      Bytes(project.flash.begin() + at, project.flash.begin() + at + 256))
                << ch << " at " << at;
        }
    }
}

}  // namespace
}  // namespace tavox::sim::test
