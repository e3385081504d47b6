// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <vector>

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavox::station::ui {

// A memory read back from a target, to look at: what was read from where, the bytes as a hex
// view (address, sixteen bytes, their printable characters), "Save..." and "Exit". "Save..."
// ends the dialog with kSave; the station then asks where to write the image.
class ReadBackDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kSave = 2;  // the dialog's result after "Save..."

    ReadBackDialog(const QString& title, std::uint32_t origin,
                   const std::vector<std::uint8_t>& bytes, QWidget* parent = nullptr);

    // The hex view's text: one line of sixteen bytes per address.
    static QString hexLines(std::uint32_t origin, const std::vector<std::uint8_t>& bytes);

    QLabel* titleLabel() const { return title_; }
    QPlainTextEdit* hexView() const { return hex_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* okButton() const { return ok_; }

  private:
    QLabel* title_ = nullptr;
    QPlainTextEdit* hex_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace tavox::station::ui
