// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavox::station::ui {

// The fuse, lock and calibration bytes of a target, as read back: eight rows on the left
// (lock bits and fuses 0 to 6), four on the right (oscillator calibration 0 to 3).
class FusesDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kRows = 12;
    struct Row {
        const char* caption;
        const char* label;  // the value label's name
    };
    static const std::array<Row, kRows> kRowsInOrder;
    static constexpr const char* kEmptyValue = ":          ";
    // "Fuses 6" is read with the lock-bit selector 'L': it shows the lock bits again.
    static constexpr int kLockAgainRow = 7;
    static constexpr const char* kLockAgainHint =
        "Fuses 6 is read with the lock-bit selector L: the lock bits once more, not a fuse byte";

    explicit FusesDialog(QWidget* parent = nullptr);

    // The value labels in row order; they keep their texts until the next call.
    void showValues(const std::array<QString, kRows>& texts);

    QLabel* valueLabel(int row) const { return values_[static_cast<std::size_t>(row)]; }
    QPushButton* okButton() const { return ok_; }

  private:
    std::array<QLabel*, kRows> values_{};
    QPushButton* ok_ = nullptr;
};

}  // namespace tavox::station::ui
