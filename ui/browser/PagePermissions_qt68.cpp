// Qt 6.8 and later: each request is an object of its own, answered by itself.
#include <QWebEnginePage>
#include <QWebEnginePermission>

#include "ui/browser/PagePermissions.h"

namespace zclient::ui {

void declinePermissionRequests(QWebEnginePage& page) {
    QObject::connect(&page, &QWebEnginePage::permissionRequested, &page,
                     [](QWebEnginePermission request) { request.deny(); });
}

}  // namespace zclient::ui
