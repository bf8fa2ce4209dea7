#include "ui/desktop/WindowActivation.h"

namespace zclient::ui {

void applyStartupId(QWidget&, const LaunchTokens&) {
    // Startup ids and XDG activation tokens are X11's and Wayland's: raising
    // and activating the window is all there is to do here.
}

}  // namespace zclient::ui
