#include "ui/desktop/HandOver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "ui/desktop/HandOverPlatform.h"

namespace zclient::ui {
namespace {

using Clock = std::chrono::steady_clock;

// A request is one short line; anything longer is not a client's.
constexpr qsizetype kMaxRequest = 2048;
// A later start that connects and says nothing is dropped after this.
constexpr int kRequestTimeMs = 5000;

const QByteArray kShown = QByteArrayLiteral("shown\n");
const QByteArray kStarting = QByteArrayLiteral("starting\n");

int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Whether the process at the other end of `socket` is this player's.
bool peerIsUs(const QLocalSocket& socket, handover::Peer peer) {
    return isSamePlayer(handover::peerFacts(socket, peer), handover::ourFacts());
}

}  // namespace

bool isPrivateFolder(const PathFacts& folder, unsigned user) {
    return folder.exists && folder.isFolder && folder.owner == user && (folder.mode & 0077) == 0;
}

bool isOwnSocket(const PathFacts& socket, unsigned user) {
    return socket.exists && socket.isSocket && socket.owner == user;
}

bool isSamePlayer(const std::optional<PeerFacts>& peer, const PeerFacts& us) {
    return peer && *peer == us;
}

QString displaySession(const QString& platform, const QString& x11Display,
                       const QString& waylandDisplay) {
    if (platform == QLatin1String("xcb")) {
        // ":0" and ":0.0" are the same display; the screen number is no session.
        static const QRegularExpression screen(QStringLiteral("(:\\d+)\\.\\d+$"));
        QString display = x11Display;
        return platform + QLatin1Char(' ') + display.replace(screen, QStringLiteral("\\1"));
    }
    if (platform == QLatin1String("wayland")) {
        return platform + QLatin1Char(' ') +
               (waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay);
    }
    return platform;
}

QString handOverName(unsigned user, const QString& profileFolder, const QString& session) {
    // Hashed, so that any folder and display make a short name of safe characters.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(profileFolder.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(session.toUtf8());
    return QStringLiteral("zclient-%1-%2")
        .arg(user)
        .arg(QString::fromLatin1(hash.result().toHex().left(16)));
}

QByteArray showRequest(const LaunchTokens& tokens) {
    QByteArray line = "show";
    if (isUsableToken(tokens.startupId)) line += " startup-id=" + tokens.startupId;
    if (isUsableToken(tokens.activationToken))
        line += " activation-token=" + tokens.activationToken;
    return line + '\n';
}

std::optional<LaunchTokens> parseShowRequest(const QByteArray& line) {
    if (!line.endsWith('\n')) return std::nullopt;
    const QList<QByteArray> words = line.chopped(1).split(' ');
    if (words.first() != "show") return std::nullopt;
    LaunchTokens tokens;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QByteArray& word = words[i];
        const qsizetype equals = word.indexOf('=');
        if (equals <= 0) return std::nullopt;
        const QByteArray key = word.left(equals);
        const QByteArray value = word.mid(equals + 1);
        // A token that is not usable is left out; the window comes back all the same.
        if (!isUsableToken(value)) continue;
        if (key == "startup-id") tokens.startupId = value;
        if (key == "activation-token") tokens.activationToken = value;
    }
    return tokens;
}

QString platformFromEnvironment() {
    // As Qt reads it: QT_QPA_PLATFORM over the default, and of a list the
    // first, which it tries first; a plugin's arguments are no other platform.
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (asked.isEmpty()) return handover::defaultPlatform();
    return asked.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
}

HandOverPlace HandOverPlace::forProfile(const QString& profileFolder) {
    const QString session =
        displaySession(platformFromEnvironment(), qEnvironmentVariable("DISPLAY"),
                       qEnvironmentVariable("WAYLAND_DISPLAY"));
    return {handover::placeFolder(), handOverName(currentUser(), profileFolder, session)};
}

// The first client's end of the socket: each later start is answered at once,
// while this one starts too.
class HandOver::Listener : public QObject {
public:
    explicit Listener(HandOver& owner) : owner_(owner) {}

    bool start(const QString& path) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection()) accept(socket);
        });
        if (server_->listen(path)) return true;
        // What is left there is a killed client's: the lock says no one else owns it.
        if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
        QLocalServer::removeServer(path);
        return server_->listen(path);
    }

    void answer(quint64 id, const QByteArray& text) {
        const auto found = sockets_.find(id);
        if (found == sockets_.end() || !found->second) return;
        found->second->write(text);
        found->second->disconnectFromServer();
    }

    void drop(quint64 id) {
        const auto found = sockets_.find(id);
        if (found == sockets_.end()) return;
        QPointer<QLocalSocket> socket = found->second;
        sockets_.erase(found);
        requested_.erase(id);
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }

private:
    void accept(QLocalSocket* socket) {
        const quint64 id = ++lastId_;
        sockets_[id] = socket;
        connect(socket, &QLocalSocket::disconnected, this, [this, id] { drop(id); });
        if (!peerIsUs(*socket, handover::Peer::Connected)) {
            drop(id);
            return;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, id] { read(id); });
        QTimer::singleShot(kRequestTimeMs, socket, [this, id] { drop(id); });
        read(id);
    }

    void read(quint64 id) {
        const auto found = sockets_.find(id);
        if (found == sockets_.end() || !found->second || requested_.count(id)) return;
        QLocalSocket* socket = found->second;
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxRequest) drop(id);
            return;
        }
        const auto tokens = parseShowRequest(socket->readLine(kMaxRequest + 1));
        if (!tokens) {
            drop(id);
            return;
        }
        requested_.insert(id);
        if (!owner_.serving_) {
            answer(id, kStarting);
            return;
        }
        // Answered once the window has come back.
        if (owner_.deliver(*tokens)) {
            answer(id, kShown);
        } else {
            drop(id);
        }
    }

    HandOver& owner_;
    QLocalServer* server_ = nullptr;
    quint64 lastId_ = 0;
    std::map<quint64, QPointer<QLocalSocket>> sockets_;
    std::set<quint64> requested_;  // those that asked: the rest they send is not read
};

HandOver::HandOver(HandOverPlace place, std::chrono::milliseconds patience)
    : place_(std::move(place)), patience_(patience) {}

HandOver::~HandOver() {
    stopListening();
    // The lock goes last: until then no later start takes the socket's place.
    lock_.reset();
}

void HandOver::stopListening() {
    // The server removes the socket as it goes.
    listener_.reset();
}

HandOver::Outcome HandOver::claim(const LaunchTokens& tokens) {
    if (place_.folder.isEmpty() || !isPrivateFolder(PathFacts::of(place_.folder), currentUser()))
        return Outcome::Unavailable;
    const QString path = handover::serverAddress(place_);
    const auto deadline = Clock::now() + patience_;
    auto lock = std::make_unique<QLockFile>(place_.lockPath());
    lock->setStaleLockTime(0);  // only a live process holds it

    for (;;) {
        const PathFacts socketFacts = handover::serverFacts(place_);
        if (socketFacts.exists) {
            if (!isOwnSocket(socketFacts, currentUser())) return Outcome::Unavailable;
            QLocalSocket socket;
            socket.connectToServer(path);
            if (socket.waitForConnected(std::max(msLeft(deadline), 1))) {
                if (!peerIsUs(socket, handover::Peer::Listens)) return Outcome::Unavailable;
                handover::letPeerComeForward(socket);
                socket.write(showRequest(tokens));
                while (!socket.canReadLine()) {
                    if (socket.bytesAvailable() > kMaxRequest || msLeft(deadline) == 0 ||
                        !socket.waitForReadyRead(msLeft(deadline)))
                        return Outcome::NoAnswer;
                }
                const QByteArray reply = socket.readLine(kMaxRequest);
                if (reply == kShown) return Outcome::Shown;
                if (reply == kStarting) return Outcome::FirstStarting;
                return Outcome::NoAnswer;
            }
            // Refused: a killed client's socket, or the first start is just
            // between taking the lock and listening.
        }
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            // Before the application exists, or away from its thread, the
            // listener cannot run yet: the lock alone keeps later starts
            // waiting until listen().
            const QCoreApplication* app = QCoreApplication::instance();
            if (!app || QThread::currentThread() != app->thread() || listen())
                return Outcome::First;
            return Outcome::Unavailable;
        }
        if (lock->error() != QLockFile::LockFailedError) return Outcome::Unavailable;
        if (msLeft(deadline) == 0) return Outcome::NoAnswer;
        QThread::msleep(static_cast<unsigned long>(std::min(msLeft(deadline), 50)));
    }
}

bool HandOver::listen() {
    if (listener_) return true;
    if (!lock_) return false;
    auto listener = std::make_unique<Listener>(*this);
    if (!listener->start(handover::serverAddress(place_))) {
        lock_.reset();
        return false;
    }
    listener_ = std::move(listener);
    return true;
}

void HandOver::serve(QObject* context, std::function<void(const LaunchTokens&)> show) {
    context_ = context;
    show_ = std::move(show);
    serving_ = true;
}

bool HandOver::deliver(const LaunchTokens& tokens) {
    // The window is gone: the client is ending, and the later start goes on alone.
    if (!context_ || !show_) return false;
    show_(tokens);
    return true;
}

}  // namespace zclient::ui
