// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window of one build, shown offscreen, with recorded sounds, scripted dialogs and a tick
// count the test sets.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_library.h"
#include "qt_printers.h"
#include "ui/form1.h"

namespace basics::test {

class RecordingTones final : public Tones {
  public:
    void DefaultBeep() override { played.push_back("beep"); }
    void Tone(int frequencyHz, int durationMs) override {
        played.push_back(std::to_string(frequencyHz) + " Hz " + std::to_string(durationMs) + " ms");
    }
    std::vector<std::string> played;
};

class ScriptedDialogs final : public DemoDialogs {
  public:
    std::optional<QString> ChooseFile(QWidget*) override {
        ++fileDialogs;
        return file;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& question) override {
        questions.push_back(title + " | " + question);
        return yes;
    }
    void ShowError(QWidget*, const QString& message) override { errors.push_back(message); }

    std::optional<QString> file;  // what the file dialog gives; nothing: cancelled
    int fileDialogs = 0;
    bool yes = true;
    std::vector<QString> questions;  // "title | question"
    std::vector<QString> errors;
};

class DemoHarness {
  public:
    DemoHarness(const BuildFlavour& flavour, const TavoxFunctions& functions,
                std::function<std::uint32_t()> tickCount = {});

    Form1& Window() { return *form_; }
    const Form1Controls& C() const { return form_->Controls(); }

    // Clicks the control with this object name; a control that cannot be used fails the test.
    void Click(const QString& name);
    bool Usable(const QString& name) const;
    // The user chooses entry `index` of the file list.
    void ChooseListEntry(int index);
    void Tick() { form_->TimerProgStatusTimer(); }
    bool Polling() const { return C().TimerProgStatus->isActive(); }

    QStringList Log() const { return C().Memo->Lines(); }
    // Log lines written since the last call.
    QStringList NewLog();

    RecordingTones tones;
    ScriptedDialogs dialogs;
    std::uint32_t tick = 0;

  private:
    std::unique_ptr<Form1> form_;
    qsizetype seen_ = 0;
};

// Scripts the fake for a session that reaches an open file: one programmer, the channel found,
// two files on the card ("Demo328P.PACK" and "DemoX128.PACK"), the first opened.
void ScriptOpenSession(FakeLibrary& fake);
// Clicks through that session: Restart All, GetProgIDs, InitChannel, GetFileNames, OpenAFile.
void ClickToOpenFile(DemoHarness& demo);

}  // namespace basics::test
