// Qt before 6.8: a request names its origin and feature, and the page answers it.
#include <QWebEnginePage>

#include "ui/browser/PagePermissions.h"

namespace zclient::ui {

void declinePermissionRequests(QWebEnginePage& page) {
    QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
                     [&page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         page.setFeaturePermission(origin, feature,
                                                   QWebEnginePage::PermissionDeniedByUser);
                     });
}

}  // namespace zclient::ui
