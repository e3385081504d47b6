// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "demo_harness.h"

#include <QWidget>

namespace basics::test {

// Drives a real Form1 over a given function table, with sounds, dialogs and the tick count
// replaced by members a test reads or sets. Controls are found by object name, and a click goes
// through the button itself, so the form's own handlers run. The log is read in slices: NewLog
// remembers how far the last call got.
DemoHarness::DemoHarness(const BuildFlavour& flavour, const TavoxFunctions& functions,
                         std::function<std::uint32_t()> tickCount) {
    if (!tickCount)
        tickCount = [this] { return tick; };
    form_ = std::make_unique<Form1>(
        flavour, Form1Services{functions, &tones, &dialogs, std::move(tickCount)});
    form_->show();
}

void DemoHarness::Click(const QString& name) {
    auto* button = form_->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString() << " is not usable";
    button->click();
}

bool DemoHarness::Usable(const QString& name) const {
    const auto* control = form_->findChild<QWidget*>(name);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return control != nullptr && control->isEnabled();
}

void DemoHarness::ChooseListEntry(int index) {
    QComboBox* list = C().comboBoxFiles;
    ASSERT_TRUE(list->isEnabled());
    list->setCurrentIndex(index);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal is
    // sent by hand after the index is in place.
    emit list->activated(index);
}

QStringList DemoHarness::NewLog() {
    const QStringList all = Log();
    if (all.size() < seen_)  // cleared meanwhile
        seen_ = 0;
    // With seen_ at 3 and five lines in the log, this gives the last two; with nothing new, it
    // gives an empty list.
    const QStringList fresh = all.mid(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
}

void ScriptOpenSession(FakeLibrary& fake) {
    fake.Always("GetProgIDs", {resNone, "5A170001\r\n", 1});
    fake.Always("InitChannel", {progFound, "prog OK"});
    fake.Always("GetFileNames", {resOk, "Demo328P.PACK\r\nDemoX128.PACK\r\n"});
    fake.Always("OpenAfile", {resOk, "file open"});
    fake.Always("CloseAfile", {resOk, "file closed"});
}

void ClickToOpenFile(DemoHarness& demo) {
    for (const char* button :
         {"btnAbortAll", "btnGetProgIDs", "btnInitChannel", "btnGetFiles", "btnOpenAFile"})
        demo.Click(button);
}

}  // namespace basics::test
