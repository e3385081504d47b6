// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the two builds reach the library: by name, and through the ordinal table in the order of
// the export ordinals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <set>

#include "binding/bind_by_name.h"
#include "binding/bind_by_ordinal.h"
#include "demo_harness.h"

namespace basics::test {
namespace {

// Checks that binding by name and by ordinal reach the same functions, and that the window locks
// and repaints before a blocking call. For the second build, a table of stubs notes each ordinal
// and forwards to the fake library, which gives two call lists to compare. The later tests act
// inside a call through the `during` callback of a fake answer, while the window still waits for
// it to return. kNames turns an ordinal back into a name; it is filled by position and ignores the
// ordinal argument, so TAVOXLINK_FUNCTIONS has to list its entries in ascending order without
// gaps.
const char* const kNames[TAVOX_ORDINAL_COUNT + 1] = {"",
#define NAME(ordinal, function) #function,
                                                     TAVOXLINK_FUNCTIONS(NAME)
#undef NAME
};

TEST(OrdinalTable, LibraryTableFollowsTheExportOrdinals) {
    EXPECT_EQ(TavoxLinkOrdinals[0], nullptr);
// Indexes by the stated ordinal rather than by position in the list, so two swapped table entries
// fail with their own ordinal and name.
#define CHECK_ENTRY(ordinal, function)                                                \
    EXPECT_EQ(TavoxLinkOrdinals[ordinal], reinterpret_cast<const void*>(&::function)) \
        << "ordinal " << ordinal << " " #function;
    TAVOXLINK_FUNCTIONS(CHECK_ENTRY)
#undef CHECK_ENTRY
}

TEST(OrdinalTable, BindingByOrdinalReachesTheFunctionsOfTheirNames) {
    const TavoxFunctions byName = BindByName();
    const TavoxFunctions byOrdinal = BindByOrdinal(TavoxLinkOrdinals, &TavoxLinkSetMessagePump);
// Function pointers of different types are compared as plain addresses. SetMessagePump gets its
// own line because it is passed beside the table, not through it.
#define SAME(member)                                           \
    EXPECT_EQ(reinterpret_cast<const void*>(byOrdinal.member), \
              reinterpret_cast<const void*>(byName.member))    \
        << #member;
    BASICS_LIBRARY_FUNCTIONS(SAME)
    SAME(SetMessagePump)
#undef SAME
}

// A table of stand-ins, one per ordinal with that function's own type: each records its ordinal
// and then answers as the fake library's function of that name.
std::vector<int> reached;

// Left undefined on purpose of the match below: a function that does not return void finds no
// specialization and stops the build.
template <int Ordinal, typename Function>
struct OrdinalStub;

template <int Ordinal, typename... Args>
struct OrdinalStub<Ordinal, void(Args...)> {
    // Args come from the declared type of the library function, so the stub has the same signature
    // as the entry it replaces and can be called through the same pointer type.
    static void Call(Args... args) {
        reached.push_back(Ordinal);
        // ByName gives null for a function the demonstration does not bind. Such a call is still
        // recorded, but its output parameters stay unwritten.
        if (const void* fake = FakeLibrary::ByName(kNames[Ordinal]))
            reinterpret_cast<void (*)(Args...)>(const_cast<void*>(fake))(args...);
    }
};

// Same layout as the library's table: null in slot 0, then one stub for each ordinal.
const void* const kRecordingTable[TAVOX_ORDINAL_COUNT + 1] = {nullptr,
#define STUB(ordinal, function) \
    reinterpret_cast<const void*>(&OrdinalStub<ordinal, decltype(::function)>::Call),
                                                              TAVOXLINK_FUNCTIONS(STUB)
#undef STUB
};

TEST(OrdinalTable, SecondBuildCallsEveryFunctionThroughTheTable) {
    // The list is shared by the whole program and outlives a test, so entries from an earlier run
    // have to go first.
    reached.clear();
    FakeLibrary fake;
    ScriptOpenSession(fake);
    fake.Always("GetProgStatus", {progDone, "operation successful"});
    fake.Always("ProgDevice", {resOk, "programming"});
    fake.Always("VerifyDevice", {resOk, "verifying"});
    DemoHarness demo(SecondBuild(), BindByOrdinal(kRecordingTable, [](TavoxMessagePump) {}));
    demo.dialogs.file = "/tmp/Board.pack";
    for (const char* button :
         {"btnAbortAll", "btnGetProgIDs", "btnInitChannel", "btnGetFiles", "btnTargetVoltage",
          "btnDeleteFile", "btnDownloadFile", "btnGetProjParams", "btnOpenAFile", "btnEraseDevice",
          "cbDownOverFlash", "btnProgDevice"})
        demo.Click(button);
    demo.Tick();
    demo.Click("btnVerifyAll");
    // Queued for one call: the next status poll reads verifyFlash, and later polls fall back to
    // the standing progDone.
    fake.Next("GetProgStatus", {verifyFlash, "verify Flash"});
    demo.Tick();
    demo.Tick();
    demo.Click("btngetFuses");

    std::vector<std::string> byOrdinal;
    for (const int ordinal : reached)
        byOrdinal.push_back(kNames[ordinal]);
    // Compares order and repeats too. The stub notes its ordinal before it forwards and the fake
    // notes the name on arrival, so one wrong slot makes the lists differ at that call.
    EXPECT_EQ(byOrdinal, fake.CalledFunctions());
    // The set drops repeats and shows coverage: the clicks above must have reached all 17 names at
    // least once.
    const std::set<std::string> used(byOrdinal.begin(), byOrdinal.end());
    EXPECT_EQ(used, (std::set<std::string>{"AbortAll", "GetProgIDs", "InitChannel", "GetFileNames",
                                           "OpenAfile", "CloseAfile", "DeleteAfile", "EraseDevice",
                                           "GetTargVolt", "DownOverBlockF", "ProgDevice",
                                           "VerifyDevice", "GetFuses", "DownloadFile",
                                           "GetProjParams", "GetProgStatus", "ReleaseTarget"}));
}

// The window shows its log line and disabled controls before a blocking call starts.
TEST(BlockingCalls, WindowIsUpdatedBeforeTheSearchAndTheDownload) {
    FakeLibrary fake;
    ScriptOpenSession(fake);
    DemoHarness demo(FirstBuild(), FakeLibrary::Functions());
    bool searchSawLog = false, searchSawDisabled = false;
    // Only `during` is set, so the call still answers resOk with an empty text. The flags are read
    // here and checked after the click, when the window is unlocked again.
    fake.Next("AbortAll", {.during = [&] {
                  searchSawLog = demo.Log() == QStringList{"AbortAll():"};
                  searchSawDisabled = !demo.Usable("btnGetProgIDs") && !demo.Usable("GroupBox2") &&
                                      QApplication::overrideCursor() != nullptr;
              }});
    demo.Click("btnAbortAll");
    EXPECT_TRUE(searchSawLog);
    EXPECT_TRUE(searchSawDisabled);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(demo.Usable("btnGetProgIDs"));

    for (const char* button : {"btnGetProgIDs", "btnInitChannel"})
        demo.Click(button);
    bool downloadSawWindowLocked = false;
    fake.Next("DownloadFile", {.during = [&] {
                  downloadSawWindowLocked =
                      !demo.Usable("GroupBox1") &&
                      demo.Log().back() == "DownloadAFile in progress BOARD.PACK ....." &&
                      QApplication::overrideCursor() != nullptr;
              }});
    demo.dialogs.file = "/tmp/Board.pack";
    demo.Click("btnDownloadFile");
    EXPECT_TRUE(downloadSawWindowLocked);
    EXPECT_TRUE(demo.Usable("GroupBox1"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A click on `button` that the window system delivers once the window's thread is free again.
void PostClick(QWidget* button) {
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    // Posting only queues the event, and Qt then owns and deletes it, hence the plain new. Nothing
    // reaches the button until events are processed.
    QCoreApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier));
    // A click needs the release as well; by then no button is held, so the held-buttons argument
    // is NoButton.
    QCoreApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier));
}

TEST(BlockingCalls, ClicksMadeWhileACallBlocksAreDroppedNotReplayed) {
    FakeLibrary fake;
    ScriptOpenSession(fake);
    DemoHarness demo(FirstBuild(), FakeLibrary::Functions());
    for (const char* button : {"btnAbortAll", "btnGetProgIDs", "btnInitChannel"})
        demo.Click(button);
    // The operator clicks the grey "Restart All" and the usable "GetFileNames" while the
    // upload runs.
    fake.Next("DownloadFile", {.during = [&] {
                  // A failing ASSERT leaves only this callback, not the test. It makes sure the
                  // button is grey at the moment it is clicked.
                  ASSERT_FALSE(demo.C().btnAbortAll->isEnabled());
                  PostClick(demo.C().btnAbortAll);
                  PostClick(demo.C().btnGetFiles);
              }});
    demo.dialogs.file = "/tmp/Board.pack";
    // Forgets the session's calls, so the expected list below starts with the download.
    fake.ClearCalls();
    demo.Click("btnDownloadFile");
    // Several rounds, so that events posted while handling one round are delivered too.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // A replayed click would show up here as an AbortAll or a further GetFileNames.
    EXPECT_EQ(fake.CalledFunctions(), (std::vector<std::string>{"DownloadFile", "GetFileNames"}));
    EXPECT_TRUE(demo.Log().contains("DownloadAFile in progress BOARD.PACK ....."));

    // A click after the call is the operator's answer to what the window shows: it counts.
    fake.ClearCalls();
    // Also proves that PostClick works on an idle window, so the missing calls above are not the
    // helper's doing.
    PostClick(demo.C().btnGetFiles);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.CalledFunctions(), std::vector<std::string>{"GetFileNames"});
}

TEST(BlockingCalls, AClickDuringAStatusPollCounts) {
    FakeLibrary fake;
    ScriptOpenSession(fake);
    fake.Always("ProgDevice", {resOk, "programming"});
    // A status that stays at prgFlash keeps the cycle running, so polling goes on until something
    // stops it.
    fake.Always("GetProgStatus", {prgFlash, "prog Flash"});
    DemoHarness demo(FirstBuild(), FakeLibrary::Functions());
    ClickToOpenFile(demo);
    demo.Click("btnProgDevice");
    ASSERT_TRUE(demo.Polling());
    // A poll holds the window no longer than a click takes: what comes meanwhile is delivered.
    fake.Next("GetProgStatus",
              {prgFlash, "prog Flash", 0, [&] { PostClick(demo.C().btnAbortAll); }});
    fake.ClearCalls();
    // Runs the event loop, so the window's own timer makes the poll instead of demo.Tick(). It
    // ends as soon as AbortAll is recorded, or after 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // CalledFunctions returns a new vector each time; begin and end must come from the
            // same one.
            const std::vector<std::string> called = fake.CalledFunctions();
            return std::find(called.begin(), called.end(), "AbortAll") != called.end();
        },
        5000));
    EXPECT_FALSE(demo.Polling());
}

}  // namespace
}  // namespace basics::test
