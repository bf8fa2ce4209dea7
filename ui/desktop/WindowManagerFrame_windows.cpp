#include "ui/desktop/WindowManagerFrame.h"

namespace zclient::ui {

bool frameComesOnceShown() {
    // The system frames a window as it makes the native window.
    return false;
}

std::optional<QMargins> frameBeforeMapping(QWidget&, std::chrono::milliseconds) {
    // Known once the native window exists.
    return std::nullopt;
}

}  // namespace zclient::ui
