// The hand-over on Unix: the server is a socket file in the user's runtime
// folder, and the kernel tells who is at the other end of a connection.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <optional>

#include "ui/desktop/HandOverPlatform.h"

namespace zclient::ui {
namespace {

// The user at the other end of a connected socket; nullopt when it cannot be told.
std::optional<unsigned> peerUser(qintptr descriptor) {
#if defined(SO_PEERCRED)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
        0)
        return std::nullopt;
    return credentials.uid;
#else
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(static_cast<int>(descriptor), &user, &group) != 0) return std::nullopt;
    return user;
#endif
}

}  // namespace

PathFacts PathFacts::of(const QString& path) {
    PathFacts facts;
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0) return facts;
    facts.exists = true;
    facts.isFolder = S_ISDIR(info.st_mode);
    facts.isSocket = S_ISSOCK(info.st_mode);
    facts.owner = info.st_uid;
    facts.mode = info.st_mode & 07777;
    return facts;
}

unsigned currentUser() {
    return ::geteuid();
}

namespace handover {

QString placeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString defaultPlatform() {
    // Qt's build default, unless the desktop session's type says otherwise.
    QString platform = QStringLiteral("xcb");
    const QString session = qEnvironmentVariable("XDG_SESSION_TYPE");
    if (session == QLatin1String("wayland")) {
        const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP") +
                                 qEnvironmentVariable("XDG_SESSION_DESKTOP");
        // Qt leaves GNOME's Wayland sessions to xcb unless told otherwise.
        if (!desktops.contains(QLatin1String("gnome"), Qt::CaseInsensitive))
            platform = QStringLiteral("wayland");
    }
    return platform;
}

QString serverAddress(const HandOverPlace& place) {
    return place.socketPath();
}

PathFacts serverFacts(const HandOverPlace& place) {
    return PathFacts::of(place.socketPath());
}

std::optional<PeerFacts> peerFacts(const QLocalSocket& socket, Peer) {
    const auto user = peerUser(socket.socketDescriptor());
    if (!user) return std::nullopt;
    // The display, in the server's name, parts sessions here.
    return PeerFacts{*user, 0};
}

PeerFacts ourFacts() {
    return {currentUser(), 0};
}

void letPeerComeForward(const QLocalSocket&) {
    // The desktop's launch token, sent with the request, does this here.
}

}  // namespace handover
}  // namespace zclient::ui
