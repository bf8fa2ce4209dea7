#include "ui/browser/ServerPreconnect.h"

#include <QUrl>
#include <QWebEngineProfile>

namespace zclient::ui {

namespace {

// The server's origin only: nothing of the request's path or query, which
// carries the player's id.
QString hintFor(const QUrl& server) {
    const QUrl origin = server.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                        QUrl::RemoveQuery | QUrl::RemoveFragment);
    return QStringLiteral("<!DOCTYPE html><link rel=\"preconnect\" href=\"%1\">")
        .arg(origin.toString(QUrl::FullyEncoded).toHtmlEscaped());
}

}  // namespace

ServerPreconnect::ServerPreconnect(QWebEngineProfile& profile, const QUrl& server)
    : page_(&profile) {
    // A document of its own, with no script: it asks the server for nothing.
    page_.setHtml(hintFor(server));
}

}  // namespace zclient::ui
