// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hint setting: where the file lies, what counts as true, and start-up and shutdown.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "station_fixture.h"

namespace tavox::station::test {
namespace {

// A file that cannot be opened reads as an empty string, so a missing ini file fails the caller's
// comparison instead of stopping the test. Without the Text flag, line ends are compared exactly
// as they were written.
QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Truncating drops the previous entry, and the file is closed on return, so a following Start
// reads the new text. A failed ASSERT leaves only this helper; the calling test goes on.
void WriteAll(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
}

class Settings : public StationTest {};

TEST_F(Settings, WithoutAFileHintsStartOffAndExitWritesTrue) {
    StartReady(0, {});
    EXPECT_EQ(settings_->Path(),
              QString::fromStdString((dir_ / "bin" / "Tavo_DLLdemo.ini").string()));
    EXPECT_FALSE(main_->ShowHint());
    EXPECT_FALSE(view_.hints);
    EXPECT_EQ(view_.status, QStringLiteral("ready"));

    main_->SetHintsShown(true);
    EXPECT_TRUE(view_.hints);
    main_->SaveOnExit();
    EXPECT_EQ(ReadAll(settings_->Path()), QStringLiteral("[Setup]\nShowHint=True\n"));
}

TEST_F(Settings, HandEditedValues) {
    // Letter case does not matter, while "2", "on" and an empty value count as false. The true
    // cases come first, so "no" after "YeS" also shows that a repeated Start on the same
    // controller switches the hints off again.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"yes", true}, {"1", true},  {"TRUE", true}, {"YeS", true},
                 {"no", false}, {"2", false}, {"on", false},  {"", false}};
    StartReady(0, {});
    for (const auto& c : cases) {
        WriteAll(settings_->Path(),
                 QStringLiteral("[Setup]\nShowHint=%1\n").arg(QLatin1String(c.value)));
        main_->Start();
        EXPECT_EQ(main_->ShowHint(), c.on) << c.value;
        EXPECT_EQ(view_.hints, c.on) << c.value;
    }
}

TEST_F(Settings, ClosingThroughTheFrameStopsThePollAndWritesTheSameEntry) {
    StartReady(0, {});
    main_->SetHintsShown(true);
    main_->SetHintsShown(false);
    // No SaveOnExit here: PrepareToClose must write the entry by itself, and False is written out
    // although it is also the value without a file.
    EXPECT_TRUE(main_->PrepareToClose());
    EXPECT_FALSE(view_.timer1);
    EXPECT_EQ(ReadAll(settings_->Path()), QStringLiteral("[Setup]\nShowHint=False\n"));
}

TEST(HintSettingPlace, AProgramFolderThatCannotBeWrittenUsesTheUserFolder) {
    const QString base = QString::fromStdString(testing::TempDir()) + QStringLiteral("/place");
    // A file left by an earlier run could make the first Read return true.
    QDir(base).removeRecursively();
    // The program's folder is missing here; an installed one is read-only: neither takes files.
    const HintSetting setting(base + QStringLiteral("/missing/tavostation"),
                              base + QStringLiteral("/user"));
    EXPECT_EQ(setting.Path(), base + QStringLiteral("/user/Tavo_DLLdemo.ini"));
    EXPECT_FALSE(setting.Read());
    setting.Write(true);
    EXPECT_TRUE(setting.Read());
}

}  // namespace
}  // namespace tavox::station::test
