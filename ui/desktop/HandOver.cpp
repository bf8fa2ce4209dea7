#include "ui/desktop/HandOver.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "ui/desktop/HandOverPlatform.h"

namespace zclient::ui {
namespace {

// A request is one short line, and so is its answer; anything longer is not a client's.
constexpr qsizetype kMaxLine = 2048;
// A later start that connects and says nothing is dropped after this.
constexpr int kRequestTimeMs = 5000;

const QByteArray kShown = QByteArrayLiteral("shown\n");
const QByteArray kStarting = QByteArrayLiteral("starting\n");

// What is left of the patience, as Qt's waits take it: 0 once it is up.
int msLeft(const QDeadlineTimer& deadline) {
    return static_cast<int>(deadline.remainingTime());
}

// Asks the running client at the other end of `socket` to come back: true
// once it has answered, by the deadline.
bool askToShow(QLocalSocket& socket, const LaunchTokens& tokens, const QDeadlineTimer& deadline) {
    // Only this player's own client hears the request, whoever owns the socket file.
    if (!handover::peerIsUs(socket, handover::Peer::Listens)) return false;
    handover::allowPeerSetForegroundWindow(socket);
    socket.write(showRequest(tokens));
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > kMaxLine || !socket.waitForReadyRead(msLeft(deadline)))
            return false;
    }
    const QByteArray answer = socket.readLine(kMaxLine);
    return answer == kShown || answer == kStarting;
}

// Lets a peer go; nothing of it is read or answered any more.
void drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

}  // namespace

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
    return {handover::placeFolder(), handOverName(handover::currentUser(), profileFolder, session)};
}

HandOver::HandOver(HandOverPlace place, std::chrono::milliseconds patience)
    : place_(std::move(place)), patience_(patience) {}

HandOver::~HandOver() {
    // The server removes the socket as it goes; the lock goes last, so that
    // until then no later start takes the socket's place.
    delete server_;
    lock_.reset();
}

HandOver::Outcome HandOver::claim(const LaunchTokens& tokens) {
    // No private folder: this start goes on alone, and speaks to no one.
    if (!handover::isPrivatePlace(place_.folder)) return Outcome::GoOn;
    const QDeadlineTimer deadline(patience_, Qt::PreciseTimer);
    auto lock = std::make_unique<QLockFile>(place_.lockPath());
    lock->setStaleLockTime(0);  // only a live process holds it
    for (;;) {
        // Another user's socket, a link or a file at its name is never spoken to.
        if (!handover::mayConnect(place_)) return Outcome::GoOn;
        QLocalSocket socket;
        socket.connectToServer(handover::serverAddress(place_));
        if (socket.waitForConnected(std::max(msLeft(deadline), 1)))
            return askToShow(socket, tokens, deadline) ? Outcome::HandedOver : Outcome::GoOn;
        // Nothing there, a killed client's socket, or the first start is just
        // between taking the lock and listening.
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            return Outcome::GoOn;
        }
        if (lock->error() != QLockFile::LockFailedError || msLeft(deadline) == 0)
            return Outcome::GoOn;
        QThread::msleep(static_cast<unsigned long>(std::min(msLeft(deadline), 50)));
    }
}

bool HandOver::listen() {
    if (!lock_) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) accept(socket);
    });
    // The lock is ours: what is left at the address is a killed client's.
    const QString address = handover::serverAddress(place_);
    QLocalServer::removeServer(address);
    if (server_->listen(address)) return true;
    delete server_;
    server_ = nullptr;
    lock_.reset();
    return false;
}

void HandOver::serve(QObject* context, std::function<void(const LaunchTokens&)> show) {
    context_ = context;
    show_ = std::move(show);
}

void HandOver::accept(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!handover::peerIsUs(*socket, handover::Peer::Connected)) return drop(socket);
    // No peer holds this end open: one that says nothing is let go in time.
    QTimer::singleShot(kRequestTimeMs, socket, [socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    read(socket);
}

void HandOver::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine) drop(socket);
        return;
    }
    // One request a connection: what the peer sends after it is not read.
    socket->disconnect(this);
    const auto tokens = parseShowRequest(socket->readLine(kMaxLine + 1));
    // Not a request, or the window is gone: the client is ending, and the
    // later start, unanswered, goes on alone.
    if (!tokens || (show_ && !context_)) return drop(socket);
    // Answered once the window has come back.
    if (show_) show_(*tokens);
    socket->write(show_ ? kShown : kStarting);
    socket->disconnectFromServer();
}

}  // namespace zclient::ui
