#pragma once

#include <functional>

class QUrl;
class QWebEnginePage;

namespace zclient::ui {

// Whether a page of this origin may show notifications without asking.
using NotificationSites = std::function<bool(const QUrl& origin)>;

// Answers the page's permission requests without a prompt:
// notifications from the sites `mayNotify` names are let through, and
// everything else (camera, location, other sites' notifications) is declined:
// the game needs none of it. Qt 6.8 replaced the way such requests reach a
// page, so the file that says how is picked by Qt's version.
void answerPermissionRequests(QWebEnginePage& page, NotificationSites mayNotify);

}  // namespace zclient::ui
