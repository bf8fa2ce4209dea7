// The hand-over on Unix: the socket file and its folder, between real
// processes, and users other than the player's (as root).
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "tests/support/env_guard.h"
#include "tests/ui/desktop/handover_support.h"
#include "ui/desktop/HandOver.h"
#include "ui/desktop/HandOverPlatform.h"
#include "ui/desktop/WindowActivation.h"

using zclient::ui::HandOver;
using zclient::ui::HandOverPlace;
using zclient::ui::LaunchTokens;
using zclient::ui::handover::currentUser;
using zclient::ui::handover::isPrivatePlace;
using Outcome = zclient::ui::HandOver::Outcome;
using namespace std::chrono_literals;
using zclient::testing::claimWhileServing;
using zclient::testing::EnvGuard;
using zclient::testing::Shows;

Q_DECLARE_METATYPE(LaunchTokens)
Q_DECLARE_METATYPE(std::optional<LaunchTokens>)

namespace {

constexpr unsigned kNobody = 65534;

// Helper runs of this program, as the processes the tests need.
constexpr char kDieHolding[] = "--die-holding";  // claim, then get SIGKILLed
constexpr char kConnectAs[] = "--connect-as";    // connect to a socket as another user
constexpr char kRequestAs[] = "--request-as";    // ask for the window as another user
constexpr char kClaimAs[] = "--claim-as";        // start as another user

int dieHolding(const QString& folder, const QString& name) {
    HandOver handOver({folder, name});
    if (handOver.claim({}) != Outcome::GoOn || !handOver.listen()) return 2;
    std::raise(SIGKILL);
    return 3;
}

// This process as `user`, connected to the socket at `path`: the socket, or
// kNotBecome, or kNotConnected with errno telling why.
constexpr int kNotBecome = -2;
constexpr int kNotConnected = -1;
int connectedAs(unsigned user, const QByteArray& path) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
        return kNotBecome;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return kNotConnected;
}

// 0: refused for want of permission; 1: connected; 2: could not become the user.
int connectAs(unsigned user, const QByteArray& path) {
    const int fd = connectedAs(user, path);
    if (fd == kNotBecome) return 2;
    if (fd == kNotConnected) return errno == EACCES ? 0 : 4;
    ::close(fd);
    return 1;
}

// What a show request sent as another user got back.
enum RequestAnswer { Dropped = 5, Answered = 6, NoEnd = 7 };

int requestAs(unsigned user, const QByteArray& path) {
    const int fd = connectedAs(user, path);
    if (fd == kNotBecome) return 2;
    if (fd == kNotConnected) return 4;
    // The listener may have dropped the connection already: no SIGPIPE for that.
    const char request[] = "show\n";
    if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) != sizeof request - 1) {
        const int error = errno;
        ::close(fd);
        return error == EPIPE || error == ECONNRESET ? Dropped : 4;
    }
    timeval patience{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    char reply[64];
    const ssize_t got = ::read(fd, reply, sizeof reply);
    ::close(fd);
    if (got > 0) return Answered;
    return got == 0 || errno == ECONNRESET ? Dropped : NoEnd;
}

// 0: a start as `user` in `folder` went on alone, without listening, long
// before its patience was up.
int claimAs(unsigned user, const QString& folder) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) return 2;
    HandOver handOver({folder, QStringLiteral("zclient")}, 10s);
    const auto began = std::chrono::steady_clock::now();
    if (handOver.claim({}) != Outcome::GoOn || handOver.listen()) return 3;
    return std::chrono::steady_clock::now() - began < 5s ? 0 : 4;
}

QString helperProgram() {
    return QCoreApplication::applicationFilePath();
}

// A socket file bound by this process, not yet listening.
int boundSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(),
                 sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A socket file that no one listens on, as a killed process leaves it.
void leaveDeadSocket(const QString& path) {
    const int fd = boundSocket(path);
    QVERIFY(fd >= 0);
    ::close(fd);
}

// Whether `path` is a socket, itself and not a link, of this user's that
// only this user may open.
bool isOurPrivateSocket(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

// What a listener of another user's heard from the later start that connected.
enum StrangerHeard { HeardNothing = 0, HeardSomething = 1, NoConnection = 3, HeardNoEnd = 8 };

// In a forked child: listens on `fd` as `user`, so that the kernel gives the
// later start that user as its peer, says "ready" on `ready`, answers the
// first connection as a running client would, and tells what it was sent.
int listenAs(unsigned user, int fd, int ready) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) return 2;
    if (::listen(fd, 4) != 0 || ::write(ready, "r", 1) != 1) return 4;
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 10'000) != 1) return NoConnection;
    const int peer = ::accept(fd, nullptr, nullptr);
    if (peer < 0) return 4;
    const char answer[] = "shown\n";
    ::send(peer, answer, sizeof answer - 1, MSG_NOSIGNAL);
    timeval patience{5, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    char heard[64];
    const ssize_t got = ::recv(peer, heard, sizeof heard, 0);
    if (got < 0) return errno == ECONNRESET ? HeardNothing : HeardNoEnd;
    return got == 0 ? HeardNothing : HeardSomething;
}

}  // namespace

class HandOverUnixTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;  // private to this user, as QTemporaryDir makes it
    int placeCount_ = 0;

    HandOverPlace place() {
        return {folder_.path(), QStringLiteral("zclient-%1").arg(++placeCount_)};
    }

private slots:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    // The facts come from lstat: a link to a private folder is not one.
    // Qt's choice where QT_QPA_PLATFORM names none: read before Qt starts,
    // so that the running client and a later start name one display alike.
    void defaultPlatformFollowsTheSession_data() {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<QString>("platform");
        QTest::newRow("no session type") << QByteArray() << QByteArray() << "xcb";
        QTest::newRow("x11") << QByteArray("x11") << QByteArray("KDE") << "xcb";
        QTest::newRow("wayland") << QByteArray("wayland") << QByteArray("KDE") << "wayland";
        QTest::newRow("GNOME on Wayland, which Qt leaves to xcb")
            << QByteArray("wayland") << QByteArray("ubuntu:GNOME") << "xcb";
    }
    void defaultPlatformFollowsTheSession() {
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, desktop);
        QFETCH(QString, platform);
        EnvGuard env;
        env.set("QT_QPA_PLATFORM", nullptr);
        env.set("XDG_SESSION_TYPE", session.isEmpty() ? nullptr : session.constData());
        env.set("XDG_CURRENT_DESKTOP", desktop.constData());
        env.set("XDG_SESSION_DESKTOP", nullptr);
        QCOMPARE(zclient::ui::platformFromEnvironment(), platform);
    }

    // Only a folder of the user's own that no one else may enter holds the
    // socket: its owner and permission bits, as lstat gives them.
    void privatePlaceIsAClosedFolderOfOurOwn_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("another");  // owned by another user
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("own, 0700") << 0700 << false << true;
        QTest::newRow("own, 0500") << 0500 << false << true;
        QTest::newRow("group may enter") << 0710 << false << false;
        QTest::newRow("others may enter") << 0701 << false << false;
        QTest::newRow("open") << 0755 << false << false;
        QTest::newRow("sticky, open to all, as /tmp") << 01777 << false << false;
        QTest::newRow("another's, 0700") << 0700 << true << false;
    }
    void privatePlaceIsAClosedFolderOfOurOwn() {
        QFETCH(int, mode);
        QFETCH(bool, another);
        QFETCH(bool, isPrivate);
        if (another && currentUser() != 0) QSKIP("needs root to give a folder to another user");
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("place")));
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        QCOMPARE(::chmod(folder.constData(), static_cast<mode_t>(mode)), 0);
        if (another) QCOMPARE(::chown(folder.constData(), kNobody, kNobody), 0);
        QCOMPARE(isPrivatePlace(QFile::decodeName(folder)), isPrivate);
    }

    void linkToAPrivateFolderIsNotPrivate() {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real"));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QDir().mkdir(
            real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(QFile::link(real, link));
        QVERIFY(isPrivatePlace(real));
        QVERIFY(!isPrivatePlace(link));
        HandOver throughLink({link, QStringLiteral("zclient")});
        QCOMPARE(throughLink.claim({}), Outcome::GoOn);
        QVERIFY(!throughLink.listen());
        QVERIFY(!QFile::exists(real + QStringLiteral("/zclient")));
    }

    // The first start listens on a socket that only its user may open.
    void firstStartListensPrivately() {
        const HandOverPlace where = place();
        HandOver first(where);
        QCOMPARE(first.claim({}), Outcome::GoOn);
        QVERIFY(first.listen());
        QVERIFY(isOurPrivateSocket(where.socketPath()));
        QVERIFY(QFile::exists(where.lockPath()));
    }

    // A client whose window does not respond is not waited for beyond the
    // patience: the later start goes on alone.
    void silentFirstClientIsGivenUp() {
        struct Case {
            const char* name;
            bool listens;
        };
        for (const Case& c :
             {Case{"listens, never answers", true}, Case{"holds the lock, never listens", false}}) {
            const HandOverPlace where = place();
            QLockFile lock(where.lockPath());
            QVERIFY(lock.tryLock(0));
            const int fd = c.listens ? boundSocket(where.socketPath()) : -1;
            if (c.listens) QCOMPARE(::listen(fd, 4), 0);
            HandOver later(where, 300ms);
            const auto began = std::chrono::steady_clock::now();
            QVERIFY2(later.claim({}) == Outcome::GoOn, c.name);
            // Not a timing test: only that it did not hang.
            QVERIFY2(std::chrono::steady_clock::now() - began < 20s, c.name);
            QVERIFY2(!later.listen(), c.name);
            if (fd >= 0) ::close(fd);
        }
    }

    // A socket and lock left by a client killed with SIGKILL do not stop the
    // next start: it takes them over, and the one after hands over to it.
    void killedClientsSocketIsTakenOver() {
        const HandOverPlace where = place();
        QProcess dying;
        dying.start(helperProgram(), {kDieHolding, where.folder, where.name});
        QVERIFY(dying.waitForFinished(30'000));
        QCOMPARE(dying.exitStatus(), QProcess::CrashExit);
        QVERIFY(isOurPrivateSocket(where.socketPath()));
        QVERIFY(QFile::exists(where.lockPath()));

        HandOver next(where);
        QCOMPARE(next.claim({}), Outcome::GoOn);
        QVERIFY(next.listen());
        QCOMPARE(claimWhileServing(where), Outcome::HandedOver);

        // A dead socket without its lock, as a full disk or a cleaner may leave it.
        const HandOverPlace bare = place();
        leaveDeadSocket(bare.socketPath());
        HandOver again(bare);
        QCOMPARE(again.claim({}), Outcome::GoOn);
        QVERIFY(again.listen());
    }

    // At the socket's name the later start speaks only to a socket itself:
    // not through a link, even to a socket of its own user's, nor to a file.
    void onlyASocketOfOurOwnIsSpokenTo() {
        QLocalServer server;
        const HandOverPlace real = place();
        QVERIFY(server.listen(real.socketPath()));
        const HandOverPlace linked = place();
        QVERIFY(QFile::link(real.socketPath(), linked.socketPath()));
        const HandOverPlace plain = place();
        QFile file(plain.socketPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (const HandOverPlace& where : {linked, plain}) {
            HandOver later(where);
            QCOMPARE(later.claim({}), Outcome::GoOn);
            QVERIFY(!later.listen());
        }
        QVERIFY(!server.waitForNewConnection(300));
        QVERIFY(QFileInfo(linked.socketPath()).isSymLink());
        QVERIFY(QFileInfo(plain.socketPath()).isFile());
    }

    // A folder of the user's own that the user may not write to holds no
    // lock: the start goes on alone at once, not at the end of its patience.
    void placeWithoutALockGoesOnAloneAtOnce() {
        if (currentUser() != 0) QSKIP("needs root to act as another user");
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner |
                                                      QFileDevice::ExeOther));
        const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("place")));
        QCOMPARE(::mkdir(folder.constData(), 0500), 0);
        QCOMPARE(::chown(folder.constData(), kNobody, kNobody), 0);
        QCOMPARE(QProcess::execute(helperProgram(),
                                   {kClaimAs, QString::number(kNobody), QFile::decodeName(folder)}),
                 0);
    }

    void noPrivateFolderNoSocket() {
        QTemporaryDir dir;
        const QString open = dir.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkdir(open));
        QVERIFY(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                QFileDevice::ExeOther));
        for (const QString& folder : {open, dir.filePath(QStringLiteral("missing")), QString()}) {
            HandOver handOver({folder, QStringLiteral("zclient")});
            QCOMPARE(handOver.claim({}), Outcome::GoOn);
            QVERIFY(!handOver.listen());
        }
        QVERIFY(QDir(open).isEmpty());
    }

    // Another user can open neither the folder nor, where it may enter the
    // folder, the socket itself; and a socket of another user's is not spoken to.
    void anotherUserIsNeverReached() {
        if (currentUser() != 0) QSKIP("needs root to act as another user");
        const HandOverPlace where = place();
        HandOver first(where);
        QCOMPARE(first.claim({}), Outcome::GoOn);
        QVERIFY(first.listen());
        for (const bool folderOpen : {false, true}) {
            QFile::Permissions mode =
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
            if (folderOpen) mode |= QFileDevice::ExeGroup | QFileDevice::ExeOther;
            QVERIFY(QFile::setPermissions(where.folder, mode));
            const int rc = QProcess::execute(
                helperProgram(), {kConnectAs, QString::number(kNobody), where.socketPath()});
            QFile::setPermissions(where.folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
            QVERIFY2(rc == 0, folderOpen ? "folder open, socket refused" : "folder closed");
        }

        // Where the permissions would let another user's request in, the
        // listener still drops it unheard: nothing shown, no answer.
        Shows shows;
        shows.serve(first);
        QVERIFY(QFile::setPermissions(
            where.folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ExeGroup | QFileDevice::ExeOther));
        QCOMPARE(::chmod(QFile::encodeName(where.socketPath()).constData(), 0777), 0);
        QProcess stranger;
        stranger.start(helperProgram(), {kRequestAs, QString::number(kNobody), where.socketPath()});
        // This thread goes on serving meanwhile, as the client's window thread would.
        QVERIFY(QTest::qWaitFor([&] { return stranger.state() == QProcess::NotRunning; }, 30'000));
        QFile::setPermissions(
            where.folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(stranger.exitCode(), static_cast<int>(Dropped));
        QCOMPARE(shows.asked.size(), size_t{0});
        QCOMPARE(claimWhileServing(where), Outcome::HandedOver);  // its own user is still served

        const HandOverPlace foreign = place();
        QLocalServer server;
        QVERIFY(server.listen(foreign.socketPath()));
        QCOMPARE(::lchown(QFile::encodeName(foreign.socketPath()).constData(), kNobody, kNobody),
                 0);
        HandOver later(foreign);
        QCOMPARE(later.claim({}), Outcome::GoOn);
        QVERIFY(!later.listen());
        QVERIFY(!server.waitForNewConnection(300));
    }

    // The socket file is the player's, but the process listening on it is
    // another user's: the later start hangs up unheard and goes on alone.
    void listenerOfAnotherUserIsNotSpokenTo() {
        if (currentUser() != 0) QSKIP("needs root to act as another user");
        const HandOverPlace where = place();
        // Bound here, so the file is the player's; the kernel names as the
        // peer the user that listens on it.
        const int fd = boundSocket(where.socketPath());
        QVERIFY(fd >= 0);
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t stranger = ::fork();
        if (stranger == 0) ::_exit(listenAs(kNobody, fd, ready[1]));
        ::close(fd);
        ::close(ready[1]);
        char mark = 0;
        const bool listening = ::read(ready[0], &mark, 1) == 1;
        ::close(ready[0]);
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(where.socketPath()).constData(), &info), 0);
        QCOMPARE(info.st_uid, ::geteuid());

        HandOver later(where);
        const Outcome outcome = listening ? later.claim({}) : Outcome::HandedOver;
        // The child is waited for before any check can end this test.
        int status = 0;
        QCOMPARE(::waitpid(stranger, &status, 0), stranger);
        QVERIFY(listening);
        QCOMPARE(outcome, Outcome::GoOn);
        QVERIFY(!later.listen());
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), static_cast<int>(HeardNothing));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String(kDieHolding))
        return dieHolding(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String(kConnectAs))
        return connectAs(args[2].toUInt(), QFile::encodeName(args[3]));
    if (args.size() == 4 && args[1] == QLatin1String(kRequestAs))
        return requestAs(args[2].toUInt(), QFile::encodeName(args[3]));
    if (args.size() == 4 && args[1] == QLatin1String(kClaimAs))
        return claimAs(args[2].toUInt(), args[3]);
    HandOverUnixTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "handover_unix_test.moc"
