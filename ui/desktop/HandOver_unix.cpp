// The hand-over on Unix: the server is a socket file in the user's runtime
// folder, and the kernel tells who is at the other end of a connection.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cerrno>
#include <optional>

#include "ui/desktop/HandOverPlatform.h"

namespace zclient::ui::handover {
namespace {

// What is at `path`, by lstat: a link is looked at as itself, never followed.
std::optional<struct stat> statOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return info;
}

// The user at the other end of a connected socket; nullopt when it cannot be told.
std::optional<uid_t> peerUser(qintptr descriptor) {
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

unsigned currentUser() {
    return ::geteuid();
}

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

bool isPrivatePlace(const QString& folder) {
    const auto info = statOf(folder);
    return info && S_ISDIR(info->st_mode) && info->st_uid == ::geteuid() &&
           (info->st_mode & 0077) == 0;
}

bool mayConnect(const HandOverPlace& place) {
    // A socket of the user's own; never a link, a plain file or another's socket.
    const auto info = statOf(place.socketPath());
    if (!info) return errno == ENOENT;
    return S_ISSOCK(info->st_mode) && info->st_uid == ::geteuid();
}

bool peerIsUs(const QLocalSocket& socket, Peer) {
    // The display, in the server's name, parts sessions here.
    const auto user = peerUser(socket.socketDescriptor());
    return user && *user == ::geteuid();
}

void allowPeerSetForegroundWindow(const QLocalSocket&) {
    // The startup id or XDG activation token, sent with the request, does this here.
}

}  // namespace zclient::ui::handover
