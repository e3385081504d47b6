// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Both builds on a virtual programmer through the real library, on the virtual clock: a whole
// session from the search to the fuse read, with a patched programming cycle on the way.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "binding/bind_by_name.h"
#include "binding/bind_by_ordinal.h"
#include "demo_harness.h"
#include "end_to_end_fixture.h"
#include "ui/message_pump.h"

namespace basics::test {
namespace {

// Runs the form against the real library and a simulated programmer, with time taken from a
// virtual clock. The Session fixture binds the functions by name or by ordinal, installs a message
// pump that counts its calls in this variable, and hands the form a tick count read from that
// clock. Tests click buttons, compare the new log lines, and drive the status poll by moving the
// clock and ticking by hand. One test runs a complete session, the other unplugs the programmer
// during a cycle.
int pumped = 0;
void CountingPump() {
    ++pumped;
    PumpWindowMessages();
}

// The parameter picks the build: false is the first one, bound by name, true the second, bound by
// ordinal.
class Session : public tavox::sim::test::EndToEnd, public ::testing::WithParamInterface<bool> {
  protected:
    Session() {
        UseSetting("1");
        const TavoxFunctions functions =
            Second() ? BindByOrdinal(TavoxLinkOrdinals, &TavoxLinkSetMessagePump) : BindByName();
        // Has to follow the binding, and replaces whatever pump was set; the count is then reset
        // so that it covers this test alone.
        functions.SetMessagePump(&CountingPump);
        pumped = 0;
        demo_ = std::make_unique<DemoHarness>(
            Second() ? SecondBuild() : FirstBuild(), functions,
            [this] { return static_cast<std::uint32_t>(clock_->Elapsed().count()); });
    }
    // The library outlives the fixture, so the pump is taken out again before the next test.
    ~Session() override { TavoxLinkSetMessagePump(nullptr); }

    bool Second() const { return GetParam(); }
    QString Pick(const char* first, const char* second) const { return Second() ? second : first; }
    // Returns the lines since the log was last read, not just those of this click: lines of an
    // earlier step that nobody read turn up here too.
    QStringList Click(const char* button) {
        demo_->Click(button);
        return demo_->NewLog();
    }
    // Ticks every 150 ms of virtual time until the poll stops.
    void PollToEnd() {
        // The bound is 20000 * 150 ms, or 50 minutes of virtual time, so a poll that does not stop
        // fails the test instead of hanging it.
        for (int i = 0; i < 20000 && demo_->Polling(); ++i) {
            clock_->SleepFor(tavox::Millis{150});
            demo_->Tick();
        }
        ASSERT_FALSE(demo_->Polling()) << "the cycle did not end";
    }

    std::unique_ptr<DemoHarness> demo_;
};

TEST_P(Session, FromTheSearchToTheFuses) {
    DemoHarness& demo = *demo_;
    EXPECT_EQ(Click("btnAbortAll"), QStringList{"AbortAll():"});
    EXPECT_GT(pumped, 0) << "the search let the window process its messages";

    EXPECT_EQ(Click("btnGetProgIDs"),
              (QStringList{"GetProgIDs: Device: 0" + Pick(" - > ", "->") + "5A170001",
                           "GetProgIDs: Devices found 1"}));
    EXPECT_EQ(Click("btnInitChannel"), QStringList{"Initchannel Channel: 0 -> Result: " +
                                                   Pick("progFound", "4") + ", Message: prog OK"});

    const QStringList files = Click("btnGetFiles");
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(files[0], Pick("GetFileNames Channel: 0-> Result: resOk",
                             "GetFileNames Channel: 0 -> Result: 1"));
    // The place is left open, since it depends on what else the card holds.
    EXPECT_TRUE(files.contains(
        QRegularExpression("^GetFileNames Channel: 0, Place: \\d+ -> Demo328P\\.PACK$")))
        << files.join('\n').toStdString();
    const int entry = demo.C().comboBoxFiles->findText("Demo328P.PACK");
    ASSERT_GE(entry, 0);
    demo.ChooseListEntry(entry);

    EXPECT_EQ(Click("btnOpenAFile"),
              QStringList{Pick("OpenAFile Channel: 0 , Demo328P.PACK -> Result: resOk",
                               "OpenAFile Channel: 0 ,'Demo328P.PACK' -> Result: 1") +
                          ", Message: file open"});

    // Program with the patch block: "12345678" into Flash at 2000.
    demo.Click("cbDownOverFlash");
    // The check box was clicked through the harness without reading the log, so a line written by
    // it would show up here and break the count of two.
    const QStringList started = Click("btnProgDevice");
    ASSERT_EQ(started.size(), 2) << started.join('\n').toStdString();
    EXPECT_TRUE(started[0].startsWith(
        "ProgDevice DownOverBlockF is set : 0 -> Result: " + Pick("resOk", "1") + ", Message: "))
        << started[0].toStdString();
    EXPECT_EQ(started[1], Pick("ProgDevice Channel: 0-> Result: resOk, Message: programming",
                               "ProgDevice Channel: 0 -> Result: 1, Message: programming"));
    PollToEnd();
    const QStringList cycle = demo.NewLog();
    const QRegularExpression done(Second() ? "^GetProgStatus >done< in  [0-9.]+ sec\\.$"
                                           : "^GetProgStatus > done < :\\) in [0-9.]+ sec$");
    // Finds the first line that matches; the release of the target must be the very next one,
    // hence the range check on doneAt + 1.
    const qsizetype doneAt = cycle.indexOf(done);
    ASSERT_GE(doneAt, 0) << cycle.join('\n').toStdString();
    ASSERT_LT(doneAt + 1, cycle.size());
    EXPECT_TRUE(cycle[doneAt + 1].startsWith(
        Pick("ReleaseTarget Channel: 0  - > Result: ", "ReleaseTarget Channel: 0 -> Result: ")))
        << cycle[doneAt + 1].toStdString();
    EXPECT_TRUE(cycle.contains(
        Pick("GetProgStatus > F < Program Flash", "GetProgStatus >F< program Flash")));
    EXPECT_EQ(demo.Window().StatusPanelText(),
              Pick("programming finished", " programming finished"));
    // Compares all sounds since the window was made, so the session must have played one sound up
    // to here, the one for the finished cycle.
    EXPECT_EQ(demo.tones.played, std::vector<std::string>{Second() ? "2000 Hz 100 ms" : "beep"});

    // The chip holds the patch.
    std::array<std::uint8_t, 256> page{};
    std::int32_t result = 0;
    std::array<char, TAVOX_TEXT_MAX> text{};
    // The 256 bytes read from 1792 run up to 2047, so address 2000 lies at offset 2000 - 1792 =
    // 208 and the eight patch bytes fill 208 to 215.
    ReadBackChipF(0, page.data(), 1792, &result, text.data());
    ASSERT_EQ(result, resOk) << text.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.data()) + 2000 - 1792, 8), "12345678");

    EXPECT_EQ(Click("btnOpenAFile"), QStringList{Pick("CloseAfile Channel: 0-> Result: resOk",
                                                      "CloseAfile Channel: 0 -> Result: 1") +
                                                 ", Message: file closed"});

    const QStringList params = Click("btnGetProjParams");
    // At least the heading with the file name, one parameter and the line of the closing step.
    ASSERT_GE(params.size(), 3);
    EXPECT_EQ(params.front(), "GetProjParams: Demo328P.PACK");
    EXPECT_TRUE(params[1].startsWith("   Parm: 0-> ")) << params[1].toStdString();
    EXPECT_TRUE(params.back().startsWith(
        Pick("CloseAfile Channel: 0-> Result: ", "CloseAfile Channel: 0 -> Result: ")));

    // The parameters step has closed the file, and the fuses need an open one. Reading the log
    // here keeps the open line out of the fuse lines.
    Click("btnOpenAFile");
    const QStringList fuses = Click("btngetFuses");
    // The project programmed F=FF H=DA E=FD.
    const QStringList expectedFuses =
        Second() ? QStringList{"   Fuse0\t\t : 0xFF", "   Fuse1\t\t : 0xDA", "   Fuse2\t\t : 0xFD"}
                 : QStringList{"   Fuse0    : $FF", "   Fuse1    : $DA", "   Fuse2    : $FD"};
    ASSERT_EQ(fuses.size(), Second() ? 12 : 11) << fuses.join('\n').toStdString();
    // The three fuses open the last ten lines. That is index 1 to 3 of the 11 lines in the first
    // build and index 2 to 4 of the 12 in the second.
    EXPECT_EQ(fuses.mid(fuses.size() - 10, 3), expectedFuses);
}

TEST_P(Session, AProgrammerUnpluggedMidCycleEndsTheWatch) {
    // The moment the programmer is first opened is not known, only that it lies between start and
    // searched, so the cable comes out between start + 30000 and searched + 30000.
    const tavox::Millis start = clock_->Elapsed();
    constexpr tavox::Millis kUnplugAfter{30000};
    UseBench(R"([{"faults":{"unplug_after_ms":30000}}])");
    // The programmer was first opened somewhere in that search.
    const tavox::Millis searched = clock_->Elapsed();
    for (const char* button :
         {"btnAbortAll", "btnGetProgIDs", "btnInitChannel", "btnGetFiles", "btnOpenAFile"})
        Click(button);
    // The cable comes out a second into the cycle.
    const tavox::Millis beforeStart =
        start + kUnplugAfter - tavox::Millis{1000} - clock_->Elapsed();
    // The wait ends one second before the earliest possible unplug. If the clicks left the clock
    // at start + 4000, it is 30000 - 1000 - 4000 = 25000 ms. Zero or less would mean that the
    // clicks had used up the time before the cycle.
    ASSERT_GT(beforeStart.count(), 0);
    clock_->SleepFor(beforeStart);
    const QStringList started = Click("btnProgDevice");
    // One line here against two in the other test, because the patch box is not ticked.
    ASSERT_EQ(started.size(), 1);
    ASSERT_TRUE(demo_->Polling()) << started.join('\n').toStdString();
    PollToEnd();
    // Within a few polls of the unplug (the channel's reader learns of it on its own
    // schedule); a watch that waited for its own bound would take ten minutes.
    EXPECT_LT(clock_->Elapsed(), searched + kUnplugAfter + tavox::Millis{10000});

    const QStringList cycle = demo_->NewLog();
    const QString ended = Pick(
        "GetProgStatus > 8 < communication TimeOut -> Result: "
        "progTimeOutErr, Message: communication error",
        "GetProgStatus >8< communication TimeOut -> Result: 9, Message: "
        "communication error");
    const qsizetype endAt = cycle.indexOf(ended);
    ASSERT_GE(endAt, 0) << cycle.join('\n').toStdString();
    // The release is the last line of the log, so nothing may be written once the watch has ended.
    EXPECT_TRUE(cycle.back().startsWith(
        Pick("ReleaseTarget Channel: 0  - > Result: ", "ReleaseTarget Channel: 0 -> Result: ")))
        << cycle.back().toStdString();
    EXPECT_TRUE(demo_->Usable("GroupBox2"));
    EXPECT_TRUE(demo_->Usable("btnAbortAll"));
}

INSTANTIATE_TEST_SUITE_P(Builds, Session, ::testing::Bool(),
                         [](const auto& build) { return build.param ? "ByOrdinal" : "ByName"; });

}  // namespace
}  // namespace basics::test
