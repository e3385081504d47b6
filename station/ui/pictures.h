#pragma once

namespace tavox::station::ui {

// Registers the window's pictures (":/station/...") once; the resource lives in a static
// library, whose initialiser a program would otherwise drop.
void registerPictures();

}  // namespace tavox::station::ui
