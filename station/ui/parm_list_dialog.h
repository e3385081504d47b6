// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <utility>

#include <QDialog>
#include <QString>

class QTableWidget;
class QPushButton;

namespace tavox::station::ui {

// The parameter list of a project: twelve captions and their values in a 2 x 12 grid.
class ParmListDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kRows = 12;
    static const std::array<const char*, kRows> kCaptions;

    explicit ParmListDialog(QWidget* parent = nullptr);

    // Fills the window caption and the grid, row by row: column 0, column 1.
    void fill(const QString& caption, const std::array<std::pair<QString, QString>, kRows>& rows);

    QTableWidget* grid() const { return grid_; }
    QPushButton* okButton() const { return ok_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QTableWidget* grid_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace tavox::station::ui
