#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "ui/desktop/WindowActivation.h"

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace zclient::ui {

// The display a client shows its windows on: a start on another display
// brings up a client of its own there.
QString displaySession(const QString& platform, const QString& x11Display,
                       const QString& waylandDisplay);

// The window system this start will show on, read from the environment as
// Qt reads it, so that a start knows its display before its application exists.
QString platformFromEnvironment();

// The socket's name: one per user, profile and display.
QString handOverName(unsigned user, const QString& profileFolder, const QString& session);

// A later start asks the running client to come back, with its startup id and
// XDG activation token; the answer is "shown" or, while that client is still starting,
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
        GoOn,        // this start is the player's client: the first, or alone
        HandedOver,  // a running client came back or is starting: this start ends
    };

    // How long a start waits for the running client's answer.
    static constexpr std::chrono::milliseconds kPatience{2000};

    explicit HandOver(HandOverPlace place, std::chrono::milliseconds patience = kPatience);
    ~HandOver() override;

    // Blocks for at most the patience, and needs no application: a later
    // start ends before Qt has started at all. A start that goes on holds
    // the lock if it is the first, and goes on alone if it is not: no
    // private folder, another user's socket, or a client that did not answer.
    Outcome claim(const LaunchTokens& tokens);

    // Once the application exists, after a claim that went on: later starts
    // are answered on this thread, "starting" until serve(). False for a
    // start that goes on alone, or if the socket cannot be opened; the lock
    // is then let go.
    bool listen();

    // Once this client's window is up: later starts' requests run `show`
    // while `context` lives, and are dropped once it is gone.
    void serve(QObject* context, std::function<void(const LaunchTokens&)> show);

private:
    void accept(QLocalSocket* socket);
    void read(QLocalSocket* socket);

    HandOverPlace place_;
    std::chrono::milliseconds patience_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;  // a child, so that it moves with this object's thread
    QPointer<QObject> context_;
    std::function<void(const LaunchTokens&)> show_;
};

}  // namespace zclient::ui
