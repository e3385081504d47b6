// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

class QLabel;

namespace tavox::kit {
class TGaugeGp;
class TSmartTimer;
}  // namespace tavox::kit

namespace tavox::gallery {

// Every component of the kit in its main variants, placed at fixed positions as the station
// places them.
class GalleryWindow : public QWidget {
    Q_OBJECT

  public:
    explicit GalleryWindow(QWidget* parent = nullptr);

  private:
    void addFrames(int top);
    void addGauges(int top);
    void addLeds(int top);
    void addTimerAndSettings(int top);
    QLabel* caption(const QString& text, int x, int y, int width = 140);
    QLabel* heading(const QString& text, int y);

    kit::TGaugeGp* dampedGauge_ = nullptr;
    kit::TGaugeGp* sweepGauge_ = nullptr;
    kit::TSmartTimer* sweepTimer_ = nullptr;
    int sweepStep_ = 0;
};

}  // namespace tavox::gallery
