#include "ui/common/WindowLook.h"

#include <QFont>
#include <QWidget>

namespace zclient::ui {

void applyWindowLook(QWidget& window) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    window.setFont(font);
    window.setBackgroundRole(QPalette::Button);
    window.setAutoFillBackground(true);
}

}  // namespace zclient::ui
