// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The project files' filter as the file dialog shows and applies it.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "station/ui/file_filter.h"

namespace tavox::station::ui {
namespace {

// The patterns a Qt name filter applies: those in its last parentheses.
QStringList patternsOf(const QString& nameFilter) {
    // Searching from the end skips parentheses in the description itself. In "All (*.*)" they
    // stand at 4 and 8, so three characters from 5 on give "*.*". Without any parentheses both are
    // -1, and mid(0, -1) takes the whole text.
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    return nameFilter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool matches(const QStringList& patterns, const QString& file) {
    for (const QString& pattern : patterns) {
        // The converted expression is anchored at both ends, so "*.pac" accepts neither Board.pack
        // nor Board.package. A "?" stands for exactly one character, and ignoring case lets
        // Board.PAC through.
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(file).hasMatch()) {
            return true;
        }
    }
    return false;
}

TEST(FileFilterTest, FourPartsBecomeThreeDialogEntries) {
    const QStringList filters = qtNameFilters(QString::fromLatin1(kProjectFileFilter));
    // An assertion, because the lines below index up to 2 and must not run past a shorter list.
    ASSERT_EQ(filters.size(), 3);
    // Each entry names the patterns it applies, once.
    EXPECT_EQ(filters[0], QStringLiteral("Tavo Files (*.pack *.pac *.en? *.pk?)"));
    EXPECT_EQ(filters[1], QStringLiteral("Encrypted Files (*.en?)"));
    EXPECT_EQ(filters[2], QStringLiteral("Packed Files (*.pack *.pac *.pk?)"));
}

TEST(FileFilterTest, EachEntryAcceptsItsProjectFiles) {
    const QStringList filters = qtNameFilters(QString::fromLatin1(kProjectFileFilter));
    struct Case {
        const char* file;
        bool tavo;
        bool encrypted;
        bool packed;
    };
    // The first column is true exactly where one of the other two is: the first entry covers
    // encrypted and packed files together. Secure.EN1 tries the "?" and the ignored case at once.
    const Case cases[] = {
        {"Board.pack", true, false, true},      {"Board.PAC", true, false, true},
        {"Secure.enu", true, true, false},      {"Secure.EN1", true, true, false},
        {"Old.pk2", true, false, true},         {"Board.hex", false, false, false},
        {"Board.package", false, false, false},
    };
    for (const Case& c : cases) {
        const QString file = QString::fromLatin1(c.file);
        EXPECT_EQ(matches(patternsOf(filters[0]), file), c.tavo) << c.file;
        EXPECT_EQ(matches(patternsOf(filters[1]), file), c.encrypted) << c.file;
        EXPECT_EQ(matches(patternsOf(filters[2]), file), c.packed) << c.file;
    }
}

TEST(FileFilterTest, DescriptionWithoutPatternsIsDropped) {
    // The text is read in pairs of description and patterns. "Lonely" has no partner and goes,
    // while "All (*.*)" already shows its pattern and gets no second list.
    EXPECT_EQ(qtNameFilters(QStringLiteral("All (*.*)|*.*|Lonely")),
              QStringList{QStringLiteral("All (*.*)")});
    // A description without parentheses gets its patterns added, with the semicolon turned into
    // the space that Qt expects.
    EXPECT_EQ(qtNameFilters(QStringLiteral("Images|*.png;*.jpg")),
              QStringList{QStringLiteral("Images (*.png *.jpg)")});
    EXPECT_TRUE(qtNameFilters(QString()).isEmpty());
}

}  // namespace
}  // namespace tavox::station::ui
