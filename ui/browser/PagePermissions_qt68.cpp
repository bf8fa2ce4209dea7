// Qt 6.8 and later: each request is an object of its own, answered by itself.
#include <QWebEnginePage>
#include <QWebEnginePermission>
#include <QWebEngineProfile>

#include "ui/browser/PagePermissions.h"

namespace zclient::ui {

void answerPermissionRequests(QWebEnginePage& page, NotificationSites mayNotify) {
    // Decided again at each request, never kept on disk: a site that stops
    // being the game's loses its permission with it.
    page.profile()->setPersistentPermissionsPolicy(
        QWebEngineProfile::PersistentPermissionsPolicy::AskEveryTime);
    QObject::connect(
        &page, &QWebEnginePage::permissionRequested, &page,
        [mayNotify = std::move(mayNotify)](QWebEnginePermission request) {
            if (request.permissionType() == QWebEnginePermission::PermissionType::Notifications &&
                mayNotify && mayNotify(request.origin())) {
                request.grant();
            } else {
                request.deny();
            }
        });
}

}  // namespace zclient::ui
