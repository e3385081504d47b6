// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/pictures.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QtGlobal>

// Outside every namespace, as the resource's initialiser is declared there.
static void registerPictureResource() {
    Q_INIT_RESOURCE(pictures);
}

namespace tavox::station::ui {

void registerPictures() {
    // The initialiser of this static runs at the first call and is skipped at later ones.
    static const bool done = [] {
        registerPictureResource();
        return true;
    }();
    (void)done;
}

QPixmap renderedPicture(const QString& resource, QSize size) {
    registerPictures();
    // The pixmap is sized in physical pixels but painted in logical ones: 16 x 16 at ratio 2 gives
    // 32 x 32 pixels, still drawn into a 16 x 16 rectangle. Without an application object the
    // ratio is 1.
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap starts with undefined content, which would show wherever the picture leaves
    // gaps.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

namespace {

// The icons drawn so far; emptied while the application ends, as its pictures must not
// outlive it.
QHash<QString, QIcon>& iconCache() {
    static QHash<QString, QIcon> icons;
    return icons;
}

}  // namespace

QIcon renderedIcon(const QString& resource, QSize size) {
    QHash<QString, QIcon>& icons = iconCache();
    // The size is part of the key, so one resource can be cached at several sizes, with endings
    // such as "@16x16" and "@24x24".
    const QString key = resource + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
    const auto found = icons.constFind(key);
    if (found != icons.constEnd()) {
        return *found;
    }
    const QPixmap normal = renderedPicture(resource, size);
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    if (QApplication::style() != nullptr) {
        const QStyleOption option;
        icon.addPixmap(QApplication::style()->generatedIconPixmap(QIcon::Disabled, normal, &option),
                       QIcon::Disabled);
    }
    // An empty cache means that no clean-up is registered yet, so the routine is added with the
    // first icon and not again for later ones. The test has to come before insert().
    if (icons.isEmpty()) {
        qAddPostRoutine([] { iconCache().clear(); });
    }
    icons.insert(key, icon);
    return icon;
}

}  // namespace tavox::station::ui
