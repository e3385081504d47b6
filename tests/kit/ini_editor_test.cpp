// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "kit/ini/ini_convert.h"
#include "kit/ini/ini_editor.h"

namespace tavox::kit {
namespace {

// An editor on a file in a fresh folder, named with its full path.
class IniEditorTest : public ::testing::Test {
  protected:
    // A failed assertion here keeps the test body from running, so no test works on a folder that
    // could not be created. PathInFileName makes the editor take the full path from the file name.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Tavo_DLLdemo.ini"));
        ini.setFileLocation(TFileLocation::PathInFileName);
        ini.setFileName(path);
    }
    // The default locale belongs to the whole process, so a test that sets German would otherwise
    // change the decimal separator for the tests after it. This runs even when an assertion has
    // ended the test early.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Opening for writing cuts an existing file to nothing, and the destructor closes it, so the
    // bytes are in place when the editor reads. No text mode is used, so line breaks are written
    // as given.
    void writeFile(const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened gives empty bytes, the same as an empty file; a test for a
    // missing file has to use QFile::exists.
    QByteArray readFile() {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared first and so destroyed last: the folder is removed after the editor is gone.
    QTemporaryDir dir;
    QString path;
    TIniEditor ini;
};

TEST_F(IniEditorTest, StationSettingRoundTrip) {
    EXPECT_FALSE(ini.ReadBool("Setup", "ShowHint", false)) << "missing file gives the default";
    EXPECT_TRUE(ini.ReadBool("Setup", "ShowHint", true));
    ini.WriteBool("Setup", "ShowHint", true);
    EXPECT_EQ(readFile(), "[Setup]\nShowHint=True\n");
    // The default is the opposite of the stored value, so the result can only come from the file.
    EXPECT_TRUE(ini.ReadBool("Setup", "ShowHint", false));
    ini.WriteBool("setup", "SHOWHINT", false);
    EXPECT_EQ(readFile(), "[Setup]\nShowHint=False\n");
}

TEST_F(IniEditorTest, FileWithCommentsAndOtherSectionsKeepsThemAfterAWrite) {
    writeFile(
        "; written by hand\n"
        "[Window]\n"
        "Left=10 ; a note\n"
        "\n"
        "[Setup]\n"
        "# hints on or off\n"
        "ShowHint=False\n"
        "Other=x\n"
        "\n"
        "[Tail]\n"
        "Z=1\n");
    // The hand-written lines matter here: the comment inside [Setup] stays above its key, and the
    // new Count goes after Other=x, not behind the blank line.
    ini.WriteBool("Setup", "ShowHint", true);
    ini.WriteInt("Setup", "Count", 3);
    EXPECT_EQ(readFile(),
              "; written by hand\n"
              "[Window]\n"
              "Left=10 ; a note\n"
              "\n"
              "[Setup]\n"
              "# hints on or off\n"
              "ShowHint=True\n"
              "Other=x\n"
              "Count=3\n"
              "\n"
              "[Tail]\n"
              "Z=1\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tavo_DLLdemo.ini"})
        << "no temporary file is left behind";
}

TEST_F(IniEditorTest, TypedValuesRoundTrip) {
    ini.WriteStr("S", "Str", "hello world");
    ini.WriteChar("S", "Chr", QChar('Q'));
    ini.WriteInt("S", "Int", -123);
    ini.WriteReal("S", "Real", 2.718281828459045235L);
    EXPECT_EQ(ini.ReadStr("S", "Str", "d"), QStringLiteral("hello world"));
    EXPECT_EQ(ini.ReadChar("S", "Chr", 'd'), QChar('Q'));
    EXPECT_EQ(ini.ReadInt("S", "Int", 0), -123);
    // Reading the real as text shows what was stored: 15 significant digits, with the last one
    // rounded up. The digits beyond are lost, so the next check compares with the shortened
    // number.
    EXPECT_EQ(ini.ReadStr("S", "Real", ""), QStringLiteral("2.71828182845905"));
    EXPECT_NEAR(static_cast<double>(ini.ReadReal("S", "Real", 0)), 2.71828182845905, 1e-15);
}

TEST_F(IniEditorTest, TextsThatDoNotConvertGiveTheDefault) {
    // Parsing has removed the blank after TRUE before the conversion sees it, while the quotes in
    // BoolQ preserve theirs.
    writeFile("[S]\nInt=12x\nChr=\nReal=abc\nBool=TRUE \nBoolQ=\"TRUE \"\n");
    EXPECT_EQ(ini.ReadInt("S", "Int", 7), 7);
    EXPECT_EQ(ini.ReadChar("S", "Chr", 'd'), QChar('d')) << "present but empty";
    EXPECT_EQ(ini.ReadReal("S", "Real", 1.5L), 1.5L);
    EXPECT_TRUE(ini.ReadBool("S", "Bool", false)) << "blanks around a value do not count";
    // A text that is not a known boolean gives false even though the default is true; the default
    // serves for a missing key, unlike with numbers.
    EXPECT_FALSE(ini.ReadBool("S", "BoolQ", true)) << "a quoted trailing blank does";
}

TEST_F(IniEditorTest, MissingRealDefaultGoesThroughText) {
    const long double precise = 0.12345678901234567891L;
    // The default is turned into text and back like a stored value, so it too is cut to 15 digits:
    // 0.12345678901234567891 returns as 0.123456789012346.
    EXPECT_EQ(ini.ReadReal("S", "None", precise), textToReal("0.123456789012346", ".").value());
}

TEST_F(IniEditorTest, RealWrittenUnderACommaReadsAsDefaultUnderAFullStop) {
    // The editor exists already at this point, so the separator has to be looked up at each call
    // and not kept from construction.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ini.WriteReal("S", "Real", 1.25L);
    EXPECT_EQ(ini.ReadStr("S", "Real", ""), QStringLiteral("1,25"));
    EXPECT_EQ(ini.ReadReal("S", "Real", 0), 1.25L);
    QLocale::setDefault(QLocale::c());
    // "1,25" fails as a whole under a full stop, so the result is the default 9 and not 1.
    EXPECT_EQ(ini.ReadReal("S", "Real", 9), 9.0L);
}

TEST_F(IniEditorTest, EmptyNamesMakeWritesNothingAndReadsTheDefault) {
    ini.WriteStr("", "Key", "v");
    ini.WriteStr("S", "", "v");
    ini.InitEntry("", "Key");
    EXPECT_FALSE(QFile::exists(path));
    // The line "=odd" has an empty key, yet asking for an empty key still gives the default
    // instead of "odd".
    writeFile("[S]\n=odd\nKey=v\n");
    EXPECT_EQ(ini.ReadStr("S", "", "default"), QStringLiteral("default"));
    TIniEditor unnamed;
    unnamed.setFileLocation(TFileLocation::PathInFileName);
    EXPECT_EQ(unnamed.ReadStr("S", "Key", "default"), QStringLiteral("default"));
}

TEST_F(IniEditorTest, ValuesThatWouldBreakTheFileAreNotWritten) {
    writeFile("[S]\nKey=old\n");
    // A line break in the value would turn its rest into a section and a key of their own. A "]"
    // in a section name or "=" in a key would be read back as a different name. Such calls leave
    // the file as it is.
    ini.WriteStr("S", "Key", "new\n[Injected]\nx=1");
    ini.WriteStr("S]x", "Key", "v");
    ini.WriteStr("S", "a=b", "v");
    EXPECT_EQ(readFile(), "[S]\nKey=old\n");
}

TEST_F(IniEditorTest, ListingSectionsAndKeys) {
    writeFile("[First]\nb=2\na=1\n[Second]\nc=3\n");
    QStringList list{"stale"};
    ini.ReadSection("first", list);
    EXPECT_EQ(list, (QStringList{"b", "a"}));
    ini.ReadAllSections(list);
    EXPECT_EQ(list, (QStringList{"First", "Second"}));
    // An empty section name leaves the list as it was, whereas a missing section empties it.
    ini.ReadSection("", list);
    EXPECT_EQ(list, (QStringList{"First", "Second"}));
    ini.ReadSection("Missing", list);
    EXPECT_TRUE(list.isEmpty());

    QStringList lines{"stale"};
    ini.LoadSection("First", lines);
    EXPECT_EQ(lines, (QStringList{"b=2", "a=1"}));
    ini.ReadValues("First", lines);
    EXPECT_EQ(lines, (QStringList{"2", "1"}));
}

TEST_F(IniEditorTest, InitialisingAndErasing) {
    writeFile("[A]\nx=1\ny=2\n; keep\n[B]\nz=3\n");
    // The key is added with an empty value after y=2 and before the comment. ReadStr then returns
    // the empty text and not its default, because the key is present.
    ini.InitEntry("A", "w");
    EXPECT_EQ(ini.ReadStr("A", "w", "default"), QString());
    ini.EraseEntry("A", "X");
    EXPECT_EQ(readFile(), "[A]\ny=2\nw=\n; keep\n[B]\nz=3\n");
    // Removes the entries but keeps the heading and the comment; EraseSection below takes those as
    // well.
    ini.InitSection("A");
    EXPECT_EQ(readFile(), "[A]\n; keep\n[B]\nz=3\n");
    ini.EraseSection("a");
    EXPECT_EQ(readFile(), "[B]\nz=3\n");
    ini.EraseSection("Missing");
    ini.EraseEntry("B", "");
    EXPECT_EQ(readFile(), "[B]\nz=3\n");
}

TEST_F(IniEditorTest, FolderComesFromTheFileLocation) {
    TIniEditor app;
    // Neither the bin folder nor the program is created; the path is worked out from the text
    // alone.
    app.setExecutablePath(dir.filePath(QStringLiteral("bin/tavostation")));
    app.setFileName(QStringLiteral("settings"));
    EXPECT_EQ(app.fullPath(), QStringLiteral("settings.INI")) << "no folder before the location";
    app.setFileLocation(TFileLocation::ApplicationPath);
    EXPECT_EQ(app.fullPath(), dir.filePath(QStringLiteral("bin/settings.INI")));

    TIniEditor system;
    system.setFileName(QStringLiteral("tavo.ini"));
    system.setFileLocation(TFileLocation::WindowsPath);
    EXPECT_EQ(system.fullPath(), QStringLiteral("/etc/tavo.ini"));

    TIniEditor real;
    // With no executable path set, the folder still has to come out non-empty and end in a slash.
    real.setFileLocation(TFileLocation::ApplicationPath);
    EXPECT_FALSE(real.folder().isEmpty());
    EXPECT_TRUE(real.folder().endsWith('/'));
}

}  // namespace
}  // namespace tavox::kit
