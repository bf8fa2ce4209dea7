#include "ui/common/WindowLook.h"

#include <QFont>
#include <QWidget>

namespace zclient::ui {

void applyWindowLook(QWidget& window) {
    // The TrueType "Microsoft Sans Serif" that Windows has carried since 2000,
    // not the bitmap "MS Sans Serif" it succeeds: Qt's DirectWrite engine
    // cannot draw a bitmap font, whose few fixed sizes jump at 125 or 150 %
    // and whose letters are those of the PC's own code page, so that ğ, ş, ı
    // and İ came from another font on a PC not set to Turkish. Elsewhere
    // either name falls back to the desktop's sans-serif.
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    window.setFont(font);
    window.setBackgroundRole(QPalette::Button);
    window.setAutoFillBackground(true);
}

}  // namespace zclient::ui
