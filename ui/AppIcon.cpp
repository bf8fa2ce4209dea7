#include "ui/AppIcon.h"

namespace zclient::ui {

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/zclient-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace zclient::ui
