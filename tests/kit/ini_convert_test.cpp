// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cmath>

#include "kit/ini/ini_convert.h"
#include "kit/ini/ini_document.h"
#include "kit/ini/ini_path.h"

namespace tavox::kit {
namespace {

// Checks the layers under the ini editor: text conversion, path building and the document that
// holds a file's lines. The converters take text and return an optional for numbers, so a text
// that does not convert can be told from a zero, while booleans have no failure result. The path
// functions work on strings alone. IniDocument parses bytes, answers lookups without regard to
// case and writes the bytes back, changing the lines that an edit concerns and keeping the others
// as they were.
TEST(IniConvert, BoolIsTrueOnlyForTrueYesOrOne) {
    struct Case {
        const char* text;
        bool value;
    };
    // Case is ignored but blanks are not: "TRUE " is false here. Trimming happens earlier, when
    // the document is parsed. Any other text, even "2" or "on", counts as false and not as an
    // error.
    for (const Case c :
         {Case{"TRUE", true}, Case{"true", true}, Case{"tRuE", true}, Case{"YES", true},
          Case{"yes", true}, Case{"Yes", true}, Case{"1", true}, Case{"TRUE ", false},
          Case{" yes", false}, Case{"01", false}, Case{"2", false}, Case{"on", false},
          Case{"", false}, Case{"False", false}}) {
        EXPECT_EQ(textToBool(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(boolToText(true), QStringLiteral("True"));
    EXPECT_EQ(boolToText(false), QStringLiteral("False"));
}

TEST(IniConvert, IntegerTexts) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Blanks around the number and a plus sign are accepted, but the whole text has to be a
    // decimal integer: "12abc" does not yield 12. One past the 32-bit maximum fails instead of
    // wrapping. The minimum is written as a difference because its magnitude does not fit a 32-bit
    // int.
    for (const Case& c :
         {Case{"42", 42}, Case{"-17", -17}, Case{" 8 ", 8}, Case{"+5", 5},
          Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483647 - 1},
          Case{"2147483648", std::nullopt}, Case{"12abc", std::nullopt}, Case{"", std::nullopt},
          Case{"0x10", std::nullopt}, Case{"3.0", std::nullopt}}) {
        EXPECT_EQ(textToInt(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
    }
}

TEST(IniConvert, RealsUse15SignificantDigitsAndTheGivenSeparator) {
    const QString dot = QStringLiteral(".");
    const QString comma = QStringLiteral(",");
    EXPECT_EQ(realToText(3.14159265358979323846L, dot), QStringLiteral("3.14159265358979"));
    EXPECT_EQ(realToText(3.14159265358979323846L, comma), QStringLiteral("3,14159265358979"));
    EXPECT_EQ(realToText(-0.5L, dot), QStringLiteral("-0.5"));
    // The exponent carries a capital E and neither a plus sign nor leading zeros, so these texts
    // differ from what printf's %G gives.
    EXPECT_EQ(realToText(1.5e20L, dot), QStringLiteral("1.5E20"));
    EXPECT_EQ(realToText(1e-7L, dot), QStringLiteral("1E-7"));
    EXPECT_EQ(realToText(12.0L, dot), QStringLiteral("12"));

    // Rounding to 15 significant digits changes a value by at most 5e-15 of its size, so a ratio
    // within 1e-14 of 1 leaves room for it. A ratio is used because an absolute limit would mean
    // nothing for 1e-300.
    for (long double value : {0.1L, -123456.789012345L, 6.02214076e23L, 1e-300L}) {
        const auto back = textToReal(realToText(value, comma), comma);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(static_cast<double>(*back / value), 1.0, 1e-14);
    }
    // The other separator makes the whole text fail; reading does not stop at it and return 2.
    EXPECT_EQ(textToReal(QStringLiteral("2,5"), dot), std::nullopt);
    EXPECT_EQ(textToReal(QStringLiteral("2.5"), comma), std::nullopt);
    EXPECT_EQ(textToReal(QStringLiteral("1.2.3"), dot), std::nullopt);
    EXPECT_EQ(textToReal(QStringLiteral("abc"), dot), std::nullopt);
    EXPECT_EQ(textToReal(QStringLiteral(" -2.5E3 "), dot), -2500.0L);
    EXPECT_EQ(textToReal(QStringLiteral(".5"), dot), 0.5L);
}

TEST(IniPath, FolderByFileLocation) {
    const QString exe = QStringLiteral("/opt/tavo/bin/tavostation");
    // The folder is the path up to and including its last slash, so a program name without one
    // gives an empty folder.
    EXPECT_EQ(folderFor(TFileLocation::ApplicationPath, exe, "/etc"),
              QStringLiteral("/opt/tavo/bin/"));
    EXPECT_EQ(folderFor(TFileLocation::ApplicationPath, QStringLiteral("prog"), "/etc"), QString());
    EXPECT_EQ(folderFor(TFileLocation::WindowsPath, exe, QStringLiteral("/etc")),
              QStringLiteral("/etc/"));
    // A slash is added only when the folder does not end in one already.
    EXPECT_EQ(folderFor(TFileLocation::WindowsPath, exe, QStringLiteral("/etc/")),
              QStringLiteral("/etc/"));
    EXPECT_EQ(folderFor(TFileLocation::PathInFileName, exe, "/etc"), QString());
}

TEST(IniPath, FullPathRules) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
    // ".INI" is added when the joined path has no dot, and a dot in the folder counts too, as
    // "/opt/tavo.2/" shows. A name with a drive letter replaces the folder. One leading slash or
    // backslash is dropped when a folder precedes it, but with an empty folder
    // "/var/lib/tavo/x.ini" stays absolute.
    const Case cases[] = {
        {"/opt/tavo/", "Tavo_DLLdemo.ini", "/opt/tavo/Tavo_DLLdemo.ini"},
        {"/opt/tavo/", "settings", "/opt/tavo/settings.INI"},
        {"/opt/tavo.2/", "settings", "/opt/tavo.2/settings"},
        {"/opt/tavo/", "C:\\tavo.ini", "C:\\tavo.ini"},
        {"/opt/tavo/", "\\sub\\x.ini", "/opt/tavo/sub\\x.ini"},
        {"/opt/tavo/", "/conf/x.ini", "/opt/tavo/conf/x.ini"},
        {"", "/var/lib/tavo/x.ini", "/var/lib/tavo/x.ini"},
        {"", "plain", "plain.INI"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fullIniPath(QString::fromLatin1(c.folder), QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.path))
            << c.folder << " + " << c.name;
    }
}

TEST(IniDocument, NamesMatchWithoutCaseAndValuesLoseBlanksAndQuotes) {
    const IniDocument doc = IniDocument::parse(
        "[Setup]\n"
        "  ShowHint = yes  \n"
        "Quoted=\"TRUE \"\n"
        "Single=' a '\n"
        "Empty=\n"
        "; Commented=1\n"
        "[ Other ]\n"
        "ShowHint=no\n");
    EXPECT_EQ(doc.value("setup", "SHOWHINT"), QStringLiteral("yes"));
    // Blanks outside the quotes are dropped, then one pair of quotes; blanks inside survive. This
    // is how a value can keep a trailing blank.
    EXPECT_EQ(doc.value("Setup", "Quoted"), QStringLiteral("TRUE "));
    EXPECT_EQ(doc.value("Setup", "Single"), QStringLiteral(" a "));
    // A key without text is present and gives an empty string, while a missing or commented one
    // gives nullopt.
    EXPECT_EQ(doc.value("Setup", "Empty"), QString());
    EXPECT_EQ(doc.value("Setup", "Commented"), std::nullopt);
    EXPECT_EQ(doc.value("other", "showhint"), QStringLiteral("no"));
    EXPECT_EQ(doc.value("Missing", "ShowHint"), std::nullopt);
    // Listings keep the file's spelling and order, although lookups ignore case.
    EXPECT_EQ(doc.keys("SETUP"), (QStringList{"ShowHint", "Quoted", "Single", "Empty"}));
    EXPECT_EQ(doc.sections(), (QStringList{"Setup", "Other"}));
}

TEST(IniDocument, ChangesTouchOnlyTheirLines) {
    const QByteArray original =
        "; station settings\r\n"
        "[Setup]\r\n"
        "ShowHint=False\r\n"
        "\r\n"
        "[Window]\r\n"
        "# size\r\n"
        "Width = 538\r\n";
    IniDocument doc = IniDocument::parse(original);
    EXPECT_EQ(doc.serialise(), original);

    // The existing line is changed in place and keeps its own spelling, "ShowHint", not the one
    // passed here.
    doc.setValue("SETUP", "showhint", "True");
    // A new key goes after the last entry of its section, before the blank line that parts it from
    // the next one. A new section goes to the end. Both take over the file's CRLF line breaks.
    doc.setValue("Setup", "Language", "en");
    doc.setValue("New", "Key", "1");
    EXPECT_EQ(doc.serialise(),
              "; station settings\r\n"
              "[Setup]\r\n"
              "ShowHint=True\r\n"
              "Language=en\r\n"
              "\r\n"
              "[Window]\r\n"
              "# size\r\n"
              "Width = 538\r\n"
              "[New]\r\n"
              "Key=1\r\n");

    // The section goes with its heading and its "# size" comment. The blank line above the heading
    // belongs to [Setup] and stays.
    EXPECT_TRUE(doc.removeSection("window"));
    EXPECT_TRUE(doc.removeKey("setup", "LANGUAGE"));
    EXPECT_FALSE(doc.removeKey("setup", "nothing"));
    EXPECT_EQ(doc.serialise(),
              "; station settings\r\n"
              "[Setup]\r\n"
              "ShowHint=True\r\n"
              "\r\n"
              "[New]\r\n"
              "Key=1\r\n");
}

TEST(IniDocument, FileWithoutFinalLineBreakGetsOneOnlyWhenItGrows) {
    IniDocument doc = IniDocument::parse("[A]\nx=1");
    EXPECT_EQ(doc.serialise(), "[A]\nx=1");
    // The old last line must be ended first, or the new entry would be joined to it as "x=1y=2".
    doc.setValue("A", "y", "2");
    EXPECT_EQ(doc.serialise(), "[A]\nx=1\ny=2\n");
}

}  // namespace
}  // namespace tavox::kit
