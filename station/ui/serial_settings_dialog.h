// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

#include "logic/serial_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavox::station::ui {

// The serial numbers the station writes into its boards: on or off, the record store's series
// (name, start, step, end), where the number goes (area and address) and its format. "OK" takes
// the settings only when they can number a board; the reason shows in the dialog otherwise.
class SerialSettingsDialog : public QDialog {
    Q_OBJECT

  public:
    explicit SerialSettingsDialog(QWidget* parent = nullptr);

    void showSettings(const SerialSettings& settings);
    // What the dialog's fields say; `problem` gets why they cannot be taken ("" when they can).
    SerialSettings settings(QString* problem = nullptr) const;

    QCheckBox* onCheck() const { return on_; }
    QLineEdit* seriesEdit() const { return series_; }
    QLineEdit* startEdit() const { return start_; }
    QLineEdit* stepEdit() const { return step_; }
    QLineEdit* endEdit() const { return end_; }
    QComboBox* areaCombo() const { return area_; }
    QLineEdit* addressEdit() const { return address_; }
    QComboBox* formatCombo() const { return format_; }
    QSpinBox* widthSpin() const { return width_; }
    QCheckBox* burnCheck() const { return burn_; }
    QLabel* problemLabel() const { return problem_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    void take();

    QCheckBox* on_ = nullptr;
    QLineEdit* series_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* step_ = nullptr;
    QLineEdit* end_ = nullptr;
    QComboBox* area_ = nullptr;
    QLineEdit* address_ = nullptr;
    QComboBox* format_ = nullptr;
    QSpinBox* width_ = nullptr;
    QCheckBox* burn_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace tavox::station::ui
