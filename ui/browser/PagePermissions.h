#pragma once

class QWebEnginePage;

namespace zclient::ui {

// Declines whatever the page asks the player's leave for (camera, location,
// notifications and the rest), without a prompt: the game needs none of it.
// Qt 6.8 replaced the way such requests reach a page, so the file that says
// how is picked by Qt's version.
void declinePermissionRequests(QWebEnginePage& page);

}  // namespace zclient::ui
