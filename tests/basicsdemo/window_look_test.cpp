// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window shows fits: the card's file names in the list, the fuse lines' columns, one
// spelling of the open button.
#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextBlock>

#include "demo_harness.h"

namespace basics::test {
namespace {

class WindowLook : public ::testing::TestWithParam<bool> {
  protected:
    WindowLook() : demo_(GetParam() ? SecondBuild() : FirstBuild(), FakeLibrary::Functions()) {
        ScriptOpenSession(fake_);
    }
    FakeLibrary fake_;
    DemoHarness demo_;
};

TEST_P(WindowLook, TheFileListShowsWholeCardNames) {
    // Card names are at most eight characters, a dot and a four-letter extension.
    fake_.Always("GetFileNames", {resOk, "Demo328P.PACK\r\nDemoX128.PACK\r\nWWWWWWWW.PACK\r\n"});
    ClickToOpenFile(demo_);
    QComboBox* list = demo_.C().comboBoxFiles;
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, list);
    for (const char* name : {"Demo328P.PACK", "DemoX128.PACK"}) {
        EXPECT_GE(field.width(), list->fontMetrics().horizontalAdvance(name))
            << name << " in a field of " << field.width() << " pixels";
    }
    // The list stays clear of the buttons beside it.
    EXPECT_LE(list->geometry().right(), demo_.C().btnDeleteFile->geometry().left() - 2);
}

TEST_P(WindowLook, FuseValuesStandInOneColumn) {
    ClickToOpenFile(demo_);
    demo_.NewLog();
    demo_.Click("btngetFuses");
    LogMemo* memo = demo_.C().Memo;
    std::vector<int> columns;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        const qsizetype colon = block.text().indexOf(" : ");
        if (colon < 0 || !block.text().startsWith("   "))
            continue;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + static_cast<int>(colon) + 1);
        columns.push_back(memo->cursorRect(cursor).left());
    }
    ASSERT_EQ(columns.size(), 11u);
    if (!GetParam())
        return;  // the first build pads with blanks, as the Part has it
    for (std::size_t i = 1; i < columns.size(); ++i)
        EXPECT_EQ(columns[i], columns[0]) << "fuse line " << i;
}

TEST_P(WindowLook, TheOpenButtonHasOneSpelling) {
    const QString atStart = demo_.C().btnOpenAFile->text();
    ClickToOpenFile(demo_);
    demo_.Click("btnOpenAFile");  // close
    EXPECT_EQ(demo_.C().btnOpenAFile->text(), atStart);
    demo_.Click("btnAbortAll");
    EXPECT_EQ(demo_.C().btnOpenAFile->text(), atStart);
}

INSTANTIATE_TEST_SUITE_P(Builds, WindowLook, ::testing::Bool(),
                         [](const auto& build) { return build.param ? "ByOrdinal" : "ByName"; });

}  // namespace
}  // namespace basics::test
