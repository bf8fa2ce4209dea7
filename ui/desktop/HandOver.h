#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "ui/desktop/WindowActivation.h"

class QLockFile;

namespace zclient::ui {

// What lstat says of a path; a link is reported as itself, never followed.
struct PathFacts {
    bool exists = false;
    bool isFolder = false;
    bool isSocket = false;
    unsigned owner = 0;
    unsigned mode = 0;  // the permission bits

    static PathFacts of(const QString& path);
};

// The user this process runs as.
unsigned currentUser();

// Only a folder of the user's own that no one else may enter holds the
// socket, and only a socket of the user's own in it is spoken to: another
// user's client is never reached, nor reaches this one.
bool isPrivateFolder(const PathFacts& folder, unsigned user);
bool isOwnSocket(const PathFacts& socket, unsigned user);

// Who is at the other end of a connection: the user, and the logon session
// where the system has them (0 where it does not).
struct PeerFacts {
    unsigned user = 0;
    unsigned session = 0;

    friend bool operator==(const PeerFacts&, const PeerFacts&) = default;
};

// Only a peer of this user in this session is spoken to or heard; one that
// cannot be told is neither.
bool isSamePlayer(const std::optional<PeerFacts>& peer, const PeerFacts& us);

// The display a client shows its windows on: a start on another display
// brings up a client of its own there.
QString displaySession(const QString& platform, const QString& x11Display,
                       const QString& waylandDisplay);

// The window system this start will show on, read from the environment as
// Qt reads it, so that a start knows its display before its application exists.
QString platformFromEnvironment();

// The socket's name: one per user, profile and display.
QString handOverName(unsigned user, const QString& profileFolder, const QString& session);

// A later start asks the running client to come back, with the desktop's
// tokens; the answer is "shown" or, while that client is still starting,
// "starting".
QByteArray showRequest(const LaunchTokens& tokens);
std::optional<LaunchTokens> parseShowRequest(const QByteArray& line);

// Where the socket and its lock live.
struct HandOverPlace {
    QString folder;
    QString name;

    QString socketPath() const { return folder + QLatin1Char('/') + name; }
    QString lockPath() const { return socketPath() + QStringLiteral(".lock"); }

    // The user's runtime folder, the name for this profile and display.
    static HandOverPlace forProfile(const QString& profileFolder);
};

// One client per player: the first start listens on a local socket, a later
// one hands over to it and ends. The socket's lock decides who is first, so
// two starts at once never both listen, and a socket left by a client that
// was killed is taken over.
class HandOver : public QObject {
public:
    enum class Outcome {
        First,          // nothing runs: this start goes on, and later ones come here
        Shown,          // the running client came back: this start ends
        FirstStarting,  // the running client is still starting: this start ends
        NoAnswer,       // a client runs but does not answer in time: this one goes on alone
        Unavailable,    // no private place for the socket: this one goes on alone
    };

    // How long a start waits for the running client's answer.
    static constexpr std::chrono::milliseconds kPatience{2000};

    explicit HandOver(HandOverPlace place, std::chrono::milliseconds patience = kPatience);
    ~HandOver() override;
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // Blocks for at most the patience. It may come before the application
    // exists, so that a later start ends before Qt has started at all; then
    // a First start listens only once listen() is called.
    Outcome claim(const LaunchTokens& tokens);

    // After a First claim made before the application existed: starts
    // answering later starts. False if it cannot; the lock is then let go and
    // this start goes on alone.
    bool listen();

    // Later starts are no longer answered; the lock stays until this object goes.
    void stopListening();

    // Once this (first) client is up: later starts' requests run `show`
    // while `context` lives. Until then they are told
    // that this client is starting.
    void serve(QObject* context, std::function<void(const LaunchTokens&)> show);

    bool listening() const { return listener_ != nullptr; }

private:
    class Listener;

    bool deliver(const LaunchTokens& tokens);

    HandOverPlace place_;
    std::chrono::milliseconds patience_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<Listener> listener_;
    bool serving_ = false;
    QPointer<QObject> context_;
    std::function<void(const LaunchTokens&)> show_;
};

}  // namespace zclient::ui
