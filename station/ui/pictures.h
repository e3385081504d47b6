#pragma once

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

}  // namespace tavox::station::ui
