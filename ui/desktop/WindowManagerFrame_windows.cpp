#include <QWidget>
#include <QWindow>

#include "ui/desktop/WindowManagerFrame.h"

namespace zclient::ui {

QMargins currentFrame(QWidget& window) {
    // The system frames a window as it makes the native window: asking for
    // the native window is enough to know the frame.
    window.winId();
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

bool frameComesOnceShown() {
    return false;
}

std::optional<QMargins> frameBeforeMapping(QWidget&, std::chrono::milliseconds) {
    // currentFrame() knows it already.
    return std::nullopt;
}

}  // namespace zclient::ui
