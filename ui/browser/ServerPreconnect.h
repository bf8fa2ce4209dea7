#pragma once

#include <QWebEnginePage>

class QUrl;
class QWebEngineProfile;

namespace zclient::ui {

// The game server's connection, opened while the descriptor is still on its
// way. The start page the descriptor names is on the same server, so its
// request then goes out at once instead of waiting a round trip (two over
// TLS) for a connection of its own: on a player's real line, the lobby comes
// that much sooner. The engine opens it for a hint in a page that nobody
// sees; the server sees a connection and no request. The connection stays
// in the profile's pool when this page goes.
class ServerPreconnect {
public:
    // The page is the owner's child, named "ServerPreconnect", while it lasts.
    ServerPreconnect(QWebEngineProfile& profile, const QUrl& server, QObject& owner);
    ServerPreconnect(const ServerPreconnect&) = delete;
    ServerPreconnect& operator=(const ServerPreconnect&) = delete;

    // The hint's page: the server's origin only, nothing of the request's
    // path or query, which carry the player's id.
    static QString hintPage(const QUrl& server);

private:
    QWebEnginePage page_;
};

}  // namespace zclient::ui
