#include "ui/AppIcon.h"

#include <QGuiApplication>

namespace zclient::ui {

QIcon appIcon() {
    // Once the program has made it its windows' icon, that one: the tray
    // icon then shares its pixmaps, which are all read as the icon is made.
    if (const QIcon shared = QGuiApplication::windowIcon(); !shared.isNull()) return shared;
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/zclient-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace zclient::ui
