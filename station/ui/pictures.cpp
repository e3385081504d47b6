#include "station/ui/pictures.h"

#include <QtGlobal>

// Outside every namespace, as the resource's initialiser is declared there.
static void registerPictureResource() {
    Q_INIT_RESOURCE(pictures);
}

namespace tavox::station::ui {

void registerPictures() {
    static const bool done = [] {
        registerPictureResource();
        return true;
    }();
    (void)done;
}

}  // namespace tavox::station::ui
