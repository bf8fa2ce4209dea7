#include "ui/browser/ServerPreconnect.h"

#include <QUrl>
#include <QWebEngineProfile>

namespace zclient::ui {

QString ServerPreconnect::hintPage(const QUrl& server) {
    const QUrl origin = server.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                        QUrl::RemoveQuery | QUrl::RemoveFragment);
    return QStringLiteral("<!DOCTYPE html><link rel=\"preconnect\" href=\"%1\">")
        .arg(origin.toString(QUrl::FullyEncoded).toHtmlEscaped());
}

ServerPreconnect::ServerPreconnect(QWebEngineProfile& profile, const QUrl& server, QObject& owner)
    : page_(&profile, &owner) {
    page_.setObjectName(QStringLiteral("ServerPreconnect"));
    // A document of its own, with no script: it asks the server for nothing.
    page_.setHtml(hintPage(server));
}

}  // namespace zclient::ui
