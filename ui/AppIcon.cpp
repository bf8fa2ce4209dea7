#include "ui/AppIcon.h"

#include <QGuiApplication>
#include <array>

namespace zclient::ui {

QIcon appIcon() {
    // Once the program has made it its windows' icon, that one, so that the
    // tray icon is the same icon.
    if (const QIcon shared = QGuiApplication::windowIcon(); !shared.isNull()) return shared;
    QIcon icon;
    for (int size : std::array{16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/zclient-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace zclient::ui
