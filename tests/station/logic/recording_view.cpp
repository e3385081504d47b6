// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "recording_view.h"

namespace tavox::station::test {

void RecordingView::SetProgStatus(int ch, const QString& text) {
    panels.at(ch).status = text;
    // The channel is filled in first and the text last, so a percent sign with a digit inside the
    // text is not taken for a placeholder.
    log << QStringLiteral("label %1: %2").arg(ch).arg(text);
}

void RecordingView::SetFName(int ch, const QString& text) {
    panels.at(ch).fname = text;
    log << QStringLiteral("fname %1: %2").arg(ch).arg(text);
}

void RecordingView::SetProgSerNum(int ch, const QString& text) {
    // Kept as state only. Tests that compare a stretch of the log exactly do not see this call,
    // unlike those for the label and the file name.
    panels.at(ch).serial = text;
}

void RecordingView::SetFileList(int ch, const QStringList& names, int selected) {
    panels.at(ch).files = names;
    panels.at(ch).selected = selected;
}

void RecordingView::SetGauge(int ch, int value, int max) {
    auto& p = panels.at(ch);
    p.gauge = value;
    p.gaugeMax = max;
    // Keeps the whole run of values, since a gauge set back to 0 at the end would hide its
    // progress. The maximum is kept only as last set.
    p.gaugeValues.push_back(value);
}

void RecordingView::SetLed(int ch, bool on) {
    panels.at(ch).led = on;
}

void RecordingView::SetEncrypted(int ch, bool visible) {
    panels.at(ch).encrypted = visible;
}

void RecordingView::SetPanelButtonEnabled(int ch, PanelButton button, bool enabled) {
    // The enumerator's value is the index, so the enum and the array must agree in order and size;
    // at() rejects a value beyond the end.
    panels.at(ch).buttons.at(static_cast<std::size_t>(button)) = enabled;
}

void RecordingView::SetMainButtonEnabled(MainButton button, bool enabled) {
    mainButtons.at(static_cast<std::size_t>(button)) = enabled;
}

void RecordingView::SetStatusText(const QString& text) {
    status = text;
    log << QStringLiteral("status: ") + text;
}

void RecordingView::SetBusyCursor(bool on) {
    busy = on;
    log << (on ? QStringLiteral("cursor: busy") : QStringLiteral("cursor: normal"));
}

void RecordingView::SetShowHints(bool on) {
    hints = on;
}

void RecordingView::SetTimer1Enabled(bool enabled) {
    timer1 = enabled;
}

void RecordingView::Beep() {
    log << QStringLiteral("beep");
}

// Does not wait, which keeps the tests quick: 50 ms only becomes "pause 50" in the log. The hook
// runs before the caller goes on, so a test can act in the middle of a pause.
QCoro::Task<> RecordingView::Pause(std::chrono::milliseconds duration) {
    log << QStringLiteral("pause %1").arg(duration.count());
    if (onPause) {
        onPause(duration);
    }
    co_return;
}

void RecordingView::SetMenuItemEnabled(MenuItem item, bool enabled) {
    menuEnabled.at(static_cast<std::size_t>(item)) = enabled;
}

void RecordingView::SetMenuItemChecked(MenuItem item, bool checked) {
    menuChecked.at(static_cast<std::size_t>(item)) = checked;
}

void RecordingView::ShowPopupMenu(int /*ch*/) {
    ++popups;
}

QCoro::Task<> RecordingView::ShowErrorBox(const QString& text) {
    // Recorded before the box may suspend, so a test can read the text while the box is still
    // open.
    errorBoxes << text;
    log << QStringLiteral("box: ") + text;
    if (holdBoxes) {
        co_await Held{this};
    }
}

void RecordingView::CloseHeldBoxes() {
    std::vector<std::coroutine_handle<>> closing;
    // The list is emptied before anything resumes, because resumed code may open another box. That
    // one then waits for the next call and does not disturb the loop.
    closing.swap(heldBoxes_);
    for (std::coroutine_handle<> box : closing) {
        box.resume();
    }
}

QCoro::Task<bool> RecordingView::AskYesNo(const QString& text) {
    questions << text;
    log << QStringLiteral("question: ") + text;
    // Answers are used up in the order queued; with none left, the reply is no.
    bool yes = false;
    if (!answers.empty()) {
        yes = answers.front();
        answers.pop_front();
    }
    co_return yes;
}

QCoro::Task<QString> RecordingView::ChooseProjectFile(const QString& filter) {
    filterAsked = filter;
    co_return fileToChoose;
}

QCoro::Task<> RecordingView::ShowParamList(const ParamListContents& contents) {
    paramLists.push_back(contents);
    log << QStringLiteral("param list");
    co_return;
}

QCoro::Task<> RecordingView::ShowFuses(const FuseContents& values) {
    fuseDialogs.push_back(values);
    log << QStringLiteral("fuses");
    co_return;
}

QCoro::Task<ReadBackChoice> RecordingView::ShowReadBack(const ReadBackImage& image) {
    readBacks.push_back(image);
    log << QStringLiteral("read-back: ") + image.title;
    co_return readBackChoice;
}

QCoro::Task<QString> RecordingView::ChooseImageFile(const QString& suggested) {
    imageFilesOffered << suggested;
    QString answer = imageFile;  // a copy: co_return moves from what it is given
    co_return answer;
}

int RecordingView::Count(const QString& entry) const {
    // Counts entries equal to the full text, prefix included, so "beep" matches but a part of a
    // longer entry does not.
    return static_cast<int>(log.count(entry));
}

}  // namespace tavox::station::test
