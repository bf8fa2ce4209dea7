#pragma once

class QWidget;

namespace zclient::ui {

// The windows' face: the system's button-face colour and an 11-pixel
// "Microsoft Sans Serif", or the desktop's own sans-serif where that font is
// missing.
void applyWindowLook(QWidget& window);

}  // namespace zclient::ui
