#include "station/ui/pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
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

QPixmap renderedPicture(const QString& resource, QSize size) {
    registerPictures();
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

}  // namespace tavox::station::ui
