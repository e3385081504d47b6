// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/parm_list_dialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "parameters/project_parameters.h"

namespace tavox::station::ui {

// Shows a project's parameters in a read-only table that is laid out once and can be refilled for
// each project. The constructor puts an item into every cell, and fill() depends on that: it
// writes through item(), which returns null for a cell that was never set. fill() also replaces
// the names in column 0, so these captions stand only until its first call.
const std::array<const char*, ParmListDialog::kRows> ParmListDialog::kCaptions =
    line::kParameterCaptions;

namespace {
constexpr int kColumnWidth = 200;
constexpr int kRowHeight = 24;
}  // namespace

ParmListDialog::ParmListDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ParmListDlg"));
    setWindowTitle(QStringLiteral("Parameter list"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(420, 352);
    setModal(true);

    grid_ = new QTableWidget(kRows, 2, this);
    grid_->setObjectName(QStringLiteral("StringGrid"));
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(13);
    grid_->setFont(font);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setShowGrid(true);
    // Without scroll bars nothing tells the user of a hidden row, so the size computed below must
    // hold the whole table.
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of walking through its 24 cells.
    grid_->setTabKeyNavigation(false);
    grid_->setFocusPolicy(Qt::ClickFocus);  // skipped by the Tab key
    for (int column = 0; column < 2; ++column) {
        grid_->setColumnWidth(column, kColumnWidth);
    }
    for (int row = 0; row < kRows; ++row) {
        grid_->setRowHeight(row, kRowHeight);
        grid_->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(kCaptions[row])));
        grid_->setItem(row, 1, new QTableWidgetItem());
    }
    // With a frame width of 1 this gives 400 + 2 + 1 = 403 by 288 + 2 + 1 = 291 pixels; the table
    // then ends at y 299, above the button's top at 314.
    const int gridWidth = 2 * kColumnWidth + 2 * grid_->frameWidth() + 1;
    const int gridHeight = kRows * kRowHeight + 2 * grid_->frameWidth() + 1;
    grid_->setGeometry((width() - gridWidth) / 2, 8, gridWidth, gridHeight);

    ok_ = new QPushButton(QStringLiteral("Exit"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    ok_->setGeometry((width() - 88) / 2, height() - 38, 88, 28);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void ParmListDialog::fill(const QString& caption,
                          const std::array<std::pair<QString, QString>, kRows>& rows) {
    setWindowTitle(caption);
    for (int row = 0; row < kRows; ++row) {
        const auto& [name, value] = rows[static_cast<std::size_t>(row)];
        grid_->item(row, 0)->setText(name);
        grid_->item(row, 1)->setText(value);
    }
}

void ParmListDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // setFocus() works whatever the focus policy, so the table gets the keyboard on each showing
    // although Tab passes it by.
    grid_->setFocus();
}

}  // namespace tavox::station::ui
