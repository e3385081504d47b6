// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tavox::station::ui {

// Registers the window's pictures (":/station/...") once; the resource lives in a static
// library, whose initialiser a program would otherwise drop.
void registerPictures();

// A picture of the resource drawn once at this size for the screen's pixel ratio, so that a
// repaint only copies it.
QPixmap renderedPicture(const QString& resource, QSize size);

// An icon of the resource drawn once at this size, enabled and greyed out, and shared by every
// button that shows it: enabling or disabling a button then costs no picture parsing or
// drawing, and eight panels do not each keep and render their own copy.
QIcon renderedIcon(const QString& resource, QSize size);

}  // namespace tavox::station::ui
