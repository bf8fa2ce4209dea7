#pragma once

class QWidget;

namespace zclient::ui {

// Gives the entries of a menu bar or menu that lack an access key one of
// their own, distinct within the list, as the player's desktop on Windows does.
void refreshAccessKeys(QWidget& list);

}  // namespace zclient::ui
