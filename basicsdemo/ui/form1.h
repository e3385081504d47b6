// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The demonstration's window: one button per library function on channel 0, every call logged
// with its result and text, and a 150 ms status poll while a programming or verifying cycle
// runs. Everything runs on the window's thread.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "binding/library_call.h"
#include "binding/tavox_functions.h"
#include "flavour/build_flavour.h"
#include "sound/tones.h"
#include "ui/demo_dialogs.h"
#include "ui/form1_controls.h"
#include "ui/held_input.h"

namespace basics {

// What the window needs from outside: the library, the sounds, the dialogs and the system's
// millisecond tick count.
struct Form1Services {
    TavoxFunctions library;
    Tones* tones;
    DemoDialogs* dialogs;
    std::function<std::uint32_t()> tickCount;
};

// The system's millisecond tick count, wrapping at 32 bits.
std::uint32_t SystemTickCount();

class Form1 : public QWidget {
    Q_OBJECT
  public:
    Form1(BuildFlavour flavour, Form1Services services, QWidget* parent = nullptr);

    const Form1Controls& Controls() const { return c_; }
    QString StatusPanelText() const;
    int DeviceCount() const { return deviceCount_; }
    QString SelectedFileName() const { return selectedFileName_; }

    // Runs a handler as the controls do: an error it raises ends up in the standard error
    // message; input that arrived while it ran is dropped.
    void Run(void (Form1::*handler)());

    // Handlers, as the controls and the timer run them.
    void FormShow();
    void btnAbortAllClick();
    void btnGetProgIDsClick();
    void btnInitChannelClick();
    void btnGetFilesClick();
    void btnOpenAFileClick();
    void btnDeleteFileClick();
    void btnEraseDeviceClick();
    void btnTargetVoltageClick();
    void btnProgDeviceClick();
    void btnVerifyAllClick();
    void btngetFusesClick();
    void btnDownloadFileClick();
    void btnGetProjParamsClick();
    void comboBoxFilesChange();
    void comboBoxFilesSelect();
    void MemoDblClick();
    void TimerProgStatusTimer();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ConnectControls();
    // Runs a handler; an error it raises ends up in the standard error message.
    void Guarded(void (Form1::*handler)());

    void CloseStep();
    void DisableByWalk(QWidget* box, ControlWalk walk, const QWidget* keepList);
    void StartWatchingCycle();
    // One poll step of the status timer; adds to `finished` as the reply says.
    void PollStep(int& finished);
    void ReactToStatus(const Reply& reply, int& finished);
    void CycleDone(int& finished);
    // Any answer that is neither a running phase nor the end: the watch ends.
    void CycleFailed(const Reply& reply, int& finished);
    // The cycle outlived every real one.
    void EndWatchUnfinished(int& finished);
    void ReleaseAfterCycle();
    void LogStatusLine(const StatusLine& line, const QString& text);

    void SetStatus(const QString& text);
    void Log(const QString& text) { c_.Memo->Add(text); }
    void LogResult(const QString& prefix, const Reply& reply, const QString& suffix = {});
    QByteArray SelectedName8Bit() const { return selectedFileName_.toLatin1(); }
    std::int32_t PatchAddress() const;

    BuildFlavour flavour_;
    Form1Services services_;
    const TavoxFunctions& lib_;
    Form1Controls c_;
    HeldInputDrop heldInput_;

    std::int32_t deviceCount_ = 0;
    QString selectedFileName_;
    bool fileOpen_ = false;
    bool polling_ = false;
    QString lastStatusText_;
    std::uint32_t cycleStart_ = 0;
    std::uint32_t cycleEnd_ = 0;
};

}  // namespace basics
