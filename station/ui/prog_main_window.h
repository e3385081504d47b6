// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <functional>
#include <utility>

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QFileDialog;
class QLabel;
class QPushButton;

namespace tavox::station::ui {

class ChannelPanel;
class FusesDialog;
class HintTracker;
class ParmListDialog;
class ProgPopMenu;

// The station's main window: eight channel panels in two rows, the row of buttons under
// them and a one-part status bar. It owns the operations menu, the file-open dialog and the
// two dialogs; what the controls do is wired from outside.
class ProgMainWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPanelCount = 8;
    static constexpr const char* kTitle = "Norwen Tavox Production-Programmer DLL Demonstration";
    static constexpr const char* kInitialStatus = "Norwen Tavo Programmer-DLL Demo";

    explicit ProgMainWindow(QWidget* parent = nullptr);
    ~ProgMainWindow() override;

    ChannelPanel* panel(int channel) const { return panels_[static_cast<std::size_t>(channel)]; }
    QCheckBox* hintsCheck() const { return hintsCheck_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* loadFileButton() const { return loadFileButton_; }
    QPushButton* programAllButton() const { return programAllButton_; }
    QCheckBox* unattendedCheck() const { return unattendedCheck_; }
    // The scan field (keyboard focus by default) and its "Rework" check box.
    QLineEdit* scanField() const { return scanField_; }
    QCheckBox* reworkCheck() const { return reworkCheck_; }
    // Opens the serial number settings.
    QPushButton* serialButton() const { return serialButton_; }
    QPushButton* exitButton() const { return exitButton_; }
    QLabel* statusBar() const { return statusBar_; }
    ProgPopMenu* popMenu() const { return popMenu_; }
    ParmListDialog* parmListDialog() const { return parmListDialog_; }
    FusesDialog* fusesDialog() const { return fusesDialog_; }
    // The dialog that picks a project file, made when first asked for. Its file-system model
    // reads and watches a folder and does part of that work on this thread, so it lives only
    // while the operator picks a file: releaseOpenDialog() ends it and keeps its folder for the
    // next time.
    QFileDialog* openDialog();
    void releaseOpenDialog();
    HintTracker* hintTracker() const { return hintTracker_; }

    void setStatusText(const QString& text);
    QString statusText() const;

    // The window's ShowHint: whether tooltips appear. The status bar follows the pointer
    // either way.
    bool showHints() const;
    void setShowHints(bool on);

    // Asked before the window closes through its frame; false keeps it open.
    void setCloseQuery(std::function<bool()> query) { closeQuery_ = std::move(query); }

  signals:
    // The window is about to close (through its frame or the system menu).
    void closing();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildPanels();
    void buildBottomRow();
    void buildStatusBar();
    void buildDialogs();

    std::array<ChannelPanel*, kPanelCount> panels_{};
    QCheckBox* hintsCheck_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* loadFileButton_ = nullptr;
    QPushButton* programAllButton_ = nullptr;
    QCheckBox* unattendedCheck_ = nullptr;
    QLineEdit* scanField_ = nullptr;
    QCheckBox* reworkCheck_ = nullptr;
    QPushButton* serialButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QLabel* statusBar_ = nullptr;
    ProgPopMenu* popMenu_ = nullptr;
    ParmListDialog* parmListDialog_ = nullptr;
    FusesDialog* fusesDialog_ = nullptr;
    QFileDialog* openDialog_ = nullptr;
    QString openFolder_;
    HintTracker* hintTracker_ = nullptr;
    std::function<bool()> closeQuery_;
    bool centred_ = false;
};

}  // namespace tavox::station::ui
