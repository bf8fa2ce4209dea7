// Qt before 6.8: a request names its origin and feature, and the page answers it.
#include <QWebEnginePage>
#include <functional>
#include <utility>

#include "ui/browser/PagePermissions.h"

namespace zclient::ui {

void answerPermissionRequests(QWebEnginePage& page, NotificationSites mayNotify) {
    QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
                     [&page, mayNotify = std::move(mayNotify)](const QUrl& origin,
                                                               QWebEnginePage::Feature feature) {
                         const bool granted = feature == QWebEnginePage::Notifications &&
                                              mayNotify && mayNotify(origin);
                         page.setFeaturePermission(origin, feature,
                                                   granted
                                                       ? QWebEnginePage::PermissionGrantedByUser
                                                       : QWebEnginePage::PermissionDeniedByUser);
                     });
}

}  // namespace zclient::ui
