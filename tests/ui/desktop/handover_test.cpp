// The hand-over between a running client and a later start: the naming and
// permission rules, the request on the socket, and the socket itself between
// real processes in a private folder.
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
#include <memory>
#include <vector>

#include "ui/desktop/HandOver.h"
#include "ui/desktop/WindowActivation.h"

using zclient::ui::currentUser;
using zclient::ui::HandOver;
using zclient::ui::HandOverPlace;
using zclient::ui::LaunchTokens;
using zclient::ui::PathFacts;
using Outcome = zclient::ui::HandOver::Outcome;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PathFacts)
Q_DECLARE_METATYPE(LaunchTokens)
Q_DECLARE_METATYPE(std::optional<LaunchTokens>)

namespace {

constexpr unsigned kNobody = 65534;

// Helper runs of this program, as the processes the tests need.
constexpr char kDieHolding[] = "--die-holding";  // claim, then get SIGKILLed
constexpr char kConnectAs[] = "--connect-as";    // connect to a socket as another user
constexpr char kRequestAs[] = "--request-as";    // ask for the window as another user

int dieHolding(const QString& folder, const QString& name) {
    HandOver handOver({folder, name});
    if (handOver.claim({}) != Outcome::First) return 2;
    std::raise(SIGKILL);
    return 3;
}

// 0: refused for want of permission; 1: connected; 2: could not become the user.
int connectAs(unsigned user, const QByteArray& path) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    if (rc == 0) return 1;
    return error == EACCES ? 0 : 4;
}

// What a show request sent as another user got back.
enum RequestAnswer { Dropped = 5, Answered = 6, NoEnd = 7 };

int requestAs(unsigned user, const QByteArray& path) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 4;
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

QString helperProgram() {
    return QCoreApplication::applicationFilePath();
}

// A socket file that no one listens on, as a killed process leaves it.
void leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(),
                 sizeof address.sun_path - 1);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// What the running client was asked to do, on its own thread.
struct Shows {
    std::vector<LaunchTokens> asked;
    QObject context;

    void serve(HandOver& handOver) {
        handOver.serve(&context, [this](const LaunchTokens& tokens) { asked.push_back(tokens); });
    }
};

// A later start, claimed on a thread of its own so that this one can answer.
Outcome claimWhileServing(const HandOverPlace& place, const LaunchTokens& tokens = {},
                          std::chrono::milliseconds patience = HandOver::kPatience) {
    auto later = std::async(std::launch::async, [&] {
        HandOver handOver(place, patience);
        return handOver.claim(tokens);
    });
    [&] {
        QVERIFY(QTest::qWaitFor([&] { return later.wait_for(0s) == std::future_status::ready; },
                                30'000));
    }();
    return later.get();
}

}  // namespace

class HandOverTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;  // private to this user, as QTemporaryDir makes it
    int placeCount_ = 0;

    HandOverPlace place() {
        return {folder_.path(), QStringLiteral("zclient-%1").arg(++placeCount_)};
    }

private slots:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    void nameIsPerUserProfileAndDisplay() {
        const QString profile =
            QStringLiteral("/home/ali/.local/share/Zelvan Okey/QtWebEngine/zclient");
        const QString base = zclient::ui::handOverName(1000, profile, QStringLiteral("xcb :0"));
        QVERIFY(QRegularExpression(QStringLiteral("^zclient-1000-[0-9a-f]{16}$"))
                    .match(base)
                    .hasMatch());
        QCOMPARE(zclient::ui::handOverName(1000, profile, QStringLiteral("xcb :0")), base);
        const QString others[] = {
            zclient::ui::handOverName(1001, profile, QStringLiteral("xcb :0")),
            zclient::ui::handOverName(1000, profile + QStringLiteral("2"),
                                      QStringLiteral("xcb :0")),
            zclient::ui::handOverName(1000, profile, QStringLiteral("xcb :1")),
            zclient::ui::handOverName(1000, profile, QStringLiteral("wayland wayland-0")),
            // The two parts stay apart: moving a character from one to the other is another name.
            zclient::ui::handOverName(1000, profile + QStringLiteral("x"), QStringLiteral("cb :0")),
        };
        for (const QString& other : others) QVERIFY2(other != base, qPrintable(other));
    }

    void displaySessionOfEachPlatform_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("x11");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("session");
        QTest::newRow("x11") << "xcb"
                             << ":0"
                             << ""
                             << "xcb :0";
        QTest::newRow("x11 with a screen") << "xcb"
                                           << ":0.0"
                                           << ""
                                           << "xcb :0";
        QTest::newRow("x11 forwarded") << "xcb"
                                       << "localhost:10.0"
                                       << ""
                                       << "xcb localhost:10";
        QTest::newRow("x11 under Wayland") << "xcb"
                                           << ":1"
                                           << "wayland-0"
                                           << "xcb :1";
        QTest::newRow("wayland") << "wayland"
                                 << ":1"
                                 << "wayland-1"
                                 << "wayland wayland-1";
        QTest::newRow("wayland default") << "wayland"
                                         << ""
                                         << ""
                                         << "wayland wayland-0";
        QTest::newRow("offscreen") << "offscreen"
                                   << ":0"
                                   << ""
                                   << "offscreen";
    }
    void displaySessionOfEachPlatform() {
        QFETCH(QString, platform);
        QFETCH(QString, x11);
        QFETCH(QString, wayland);
        QFETCH(QString, session);
        QCOMPARE(zclient::ui::displaySession(platform, x11, wayland), session);
    }

    void privateFolderAndOwnSocketRule_data() {
        QTest::addColumn<PathFacts>("facts");
        QTest::addColumn<bool>("privateFolder");
        QTest::addColumn<bool>("ownSocket");
        // exists, folder, socket, owner, mode
        QTest::newRow("own folder 0700")
            << PathFacts{true, true, false, 1000, 0700} << true << false;
        QTest::newRow("own folder 0500")
            << PathFacts{true, true, false, 1000, 0500} << true << false;
        QTest::newRow("group may enter")
            << PathFacts{true, true, false, 1000, 0710} << false << false;
        QTest::newRow("others may enter")
            << PathFacts{true, true, false, 1000, 0701} << false << false;
        QTest::newRow("open folder") << PathFacts{true, true, false, 1000, 0755} << false << false;
        QTest::newRow("sticky /tmp") << PathFacts{true, true, false, 0, 01777} << false << false;
        QTest::newRow("another's folder")
            << PathFacts{true, true, false, 1001, 0700} << false << false;
        QTest::newRow("missing") << PathFacts{} << false << false;
        QTest::newRow("own socket") << PathFacts{true, false, true, 1000, 0700} << false << true;
        QTest::newRow("another's socket")
            << PathFacts{true, false, true, 1001, 0777} << false << false;
        QTest::newRow("own plain file")
            << PathFacts{true, false, false, 1000, 0600} << false << false;
    }
    void privateFolderAndOwnSocketRule() {
        QFETCH(PathFacts, facts);
        QFETCH(bool, privateFolder);
        QFETCH(bool, ownSocket);
        QCOMPARE(zclient::ui::isPrivateFolder(facts, 1000), privateFolder);
        QCOMPARE(zclient::ui::isOwnSocket(facts, 1000), ownSocket);
    }

    // The facts come from lstat: a link to a private folder is not one.
    void linkToAPrivateFolderIsNotPrivate() {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real"));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QDir().mkdir(
            real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(QFile::link(real, link));
        QVERIFY(zclient::ui::isPrivateFolder(PathFacts::of(real), currentUser()));
        QVERIFY(!zclient::ui::isPrivateFolder(PathFacts::of(link), currentUser()));
        QCOMPARE(HandOver({link, QStringLiteral("zclient")}).claim({}), Outcome::Unavailable);
        QVERIFY(!QFile::exists(real + QStringLiteral("/zclient")));
    }

    void tokens_data() {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<quint32>("time");
        QTest::newRow("startup id")
            << QByteArray("icewm-1234-host-zclient-0_TIME98765") << true << 98765u;
        QTest::newRow("no time") << QByteArray("gnome-shell/zclient/1234-0-host") << true << 0u;
        QTest::newRow("activation token")
            << QByteArray("8f0e6bd1-7c2a-4d4e-a1f3-2f7c8d9e0b1a") << true << 0u;
        QTest::newRow("empty time") << QByteArray("x_TIME") << true << 0u;
        QTest::newRow("time not a number") << QByteArray("x_TIME12a") << true << 0u;
        QTest::newRow("time too large") << QByteArray("x_TIME99999999999") << true << 0u;
        QTest::newRow("last time counts") << QByteArray("a_TIME1_TIME2") << true << 2u;
        QTest::newRow("empty") << QByteArray() << false << 0u;
        QTest::newRow("space") << QByteArray("a b_TIME1") << false << 1u;
        QTest::newRow("newline") << QByteArray("a\nshow") << false << 0u;
        QTest::newRow("quote") << QByteArray("a\"b") << false << 0u;
        QTest::newRow("backslash") << QByteArray("a\\b") << false << 0u;
        QTest::newRow("not ASCII") << QByteArray("a\xc3\xa7") << false << 0u;
        QTest::newRow("longest") << QByteArray(512, 'a') << true << 0u;
        QTest::newRow("too long") << QByteArray(513, 'a') << false << 0u;
    }
    void tokens() {
        QFETCH(QByteArray, token);
        QFETCH(bool, usable);
        QFETCH(quint32, time);
        QCOMPARE(zclient::ui::isUsableToken(token), usable);
        QCOMPARE(zclient::ui::launchTimeOf(token), time);
    }

    void request_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<LaunchTokens>>("parsed");
        QTest::newRow("bare") << QByteArray("show\n") << std::optional(LaunchTokens{});
        QTest::newRow("both tokens") << QByteArray("show startup-id=a_TIME5 activation-token=t0k\n")
                                     << std::optional(LaunchTokens{"a_TIME5", "t0k"});
        QTest::newRow("value with =") << QByteArray("show activation-token=ab==\n")
                                      << std::optional(LaunchTokens{{}, "ab=="});
        QTest::newRow("unknown key")
            << QByteArray("show colour=red\n") << std::optional(LaunchTokens{});
        QTest::newRow("bad token left out")
            << QByteArray("show startup-id=a\"b\n") << std::optional(LaunchTokens{});
        QTest::newRow("no end of line") << QByteArray("show") << std::optional<LaunchTokens>();
        QTest::newRow("other verb") << QByteArray("quit\n") << std::optional<LaunchTokens>();
        QTest::newRow("no key") << QByteArray("show =x\n") << std::optional<LaunchTokens>();
        QTest::newRow("not a pair") << QByteArray("show x\n") << std::optional<LaunchTokens>();
        QTest::newRow("empty") << QByteArray("\n") << std::optional<LaunchTokens>();
    }
    void request() {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<LaunchTokens>, parsed);
        QCOMPARE(zclient::ui::parseShowRequest(line), parsed);
    }

    void requestCarriesOnlyUsableTokens() {
        const LaunchTokens tokens{"id_TIME7", "tok"};
        QCOMPARE(zclient::ui::parseShowRequest(zclient::ui::showRequest(tokens)), tokens);
        QCOMPARE(zclient::ui::showRequest({"a b", "tok\nshow"}), QByteArray("show\n"));
    }

    // The first start listens on a socket that only its user may open.
    void firstStartListensPrivately() {
        const HandOverPlace where = place();
        HandOver first(where);
        QCOMPARE(first.claim({}), Outcome::First);
        QVERIFY(first.listening());
        const PathFacts socket = PathFacts::of(where.socketPath());
        QVERIFY(zclient::ui::isOwnSocket(socket, currentUser()));
        QCOMPARE(socket.mode & 0077, 0u);
        QVERIFY(QFile::exists(where.lockPath()));
    }

    void laterStartWhileTheFirstStartsThenWhileItRuns() {
        const HandOverPlace where = place();
        HandOver first(where);
        QCOMPARE(first.claim({}), Outcome::First);
        Shows shows;

        // Starting: the first one is not disturbed, the later start ends.
        QCOMPARE(claimWhileServing(where, {"id_TIME1", {}}), Outcome::FirstStarting);
        QCOMPARE(shows.asked.size(), size_t{0});

        shows.serve(first);
        QCOMPARE(claimWhileServing(where, {"id_TIME2", "tok"}), Outcome::Shown);
        QCOMPARE(claimWhileServing(where), Outcome::Shown);
        QCOMPARE(shows.asked, (std::vector<LaunchTokens>{{"id_TIME2", "tok"}, {}}));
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
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (c.listens) {
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, QFile::encodeName(where.socketPath()).constData(),
                             sizeof address.sun_path - 1);
                QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                QCOMPARE(::listen(fd, 4), 0);
            }
            HandOver later(where, 300ms);
            const auto began = std::chrono::steady_clock::now();
            QVERIFY2(later.claim({}) == Outcome::NoAnswer, c.name);
            // Not a timing test: only that it did not hang.
            QVERIFY2(std::chrono::steady_clock::now() - began < 20s, c.name);
            QVERIFY2(!later.listening(), c.name);
            ::close(fd);
        }
    }

    // A window that does not come back is never reported as shown: a
    // client whose window thread hangs, or whose window is gone as it ends.
    void firstClientWhoseWindowDoesNotComeBackIsGivenUp() {
        const HandOverPlace where = place();
        HandOver first(where);
        QCOMPARE(first.claim({}), Outcome::First);
        auto shows = std::make_unique<Shows>();
        shows->serve(first);

        // This thread is the first client's window thread: it waits here, as
        // a hung one would, and never runs the request.
        auto later = std::async(std::launch::async, [&] {
            HandOver handOver(where, 500ms);
            return handOver.claim({});
        });
        QCOMPARE(later.get(), Outcome::NoAnswer);
        QCoreApplication::processEvents();  // the request it missed, late

        shows.reset();
        QCOMPARE(claimWhileServing(where, {}, 5s), Outcome::NoAnswer);
    }

    // A socket and lock left by a client killed with SIGKILL do not stop the
    // next start: it takes them over, and the one after hands over to it.
    void killedClientsSocketIsTakenOver() {
        const HandOverPlace where = place();
        QProcess dying;
        dying.start(helperProgram(), {kDieHolding, where.folder, where.name});
        QVERIFY(dying.waitForFinished(30'000));
        QCOMPARE(dying.exitStatus(), QProcess::CrashExit);
        QVERIFY(zclient::ui::isOwnSocket(PathFacts::of(where.socketPath()), currentUser()));
        QVERIFY(QFile::exists(where.lockPath()));

        HandOver next(where);
        QCOMPARE(next.claim({}), Outcome::First);
        QCOMPARE(claimWhileServing(where), Outcome::FirstStarting);

        // A dead socket without its lock, as a full disk or a cleaner may leave it.
        const HandOverPlace bare = place();
        leaveDeadSocket(bare.socketPath());
        HandOver again(bare);
        QCOMPARE(again.claim({}), Outcome::First);
    }

    void twoStartsAtOnceMakeOneFirst() {
        for (int round = 0; round < 5; ++round) {
            const HandOverPlace where = place();
            HandOver a(where);
            HandOver b(where);
            auto first = std::async(std::launch::async, [&] { return a.claim({}); });
            auto second = std::async(std::launch::async, [&] { return b.claim({}); });
            const std::vector<Outcome> outcomes{first.get(), second.get()};
            QCOMPARE(static_cast<int>(std::count(outcomes.begin(), outcomes.end(), Outcome::First)),
                     1);
            QCOMPARE(static_cast<int>(
                         std::count(outcomes.begin(), outcomes.end(), Outcome::FirstStarting)),
                     1);
        }
    }

    void junkOnTheSocketReachesNoWindow() {
        const HandOverPlace where = place();
        HandOver first(where);
        QCOMPARE(first.claim({}), Outcome::First);
        Shows shows;
        shows.serve(first);
        for (const QByteArray& junk :
             {QByteArray(4096, 'x'), QByteArray("hello\n"), QByteArray("show startup-id\n")}) {
            QLocalSocket socket;
            socket.connectToServer(where.socketPath());
            QVERIFY(socket.waitForConnected(10'000));
            socket.write(junk);
            QVERIFY(QTest::qWaitFor(
                [&] { return socket.state() == QLocalSocket::UnconnectedState; }, 10'000));
            QCOMPARE(socket.readAll(), QByteArray());
        }
        QCOMPARE(shows.asked.size(), size_t{0});
        QCOMPARE(claimWhileServing(where), Outcome::Shown);  // and it still answers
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
            QCOMPARE(later.claim({}), Outcome::Unavailable);
            QVERIFY(!later.listening());
        }
        QVERIFY(!server.waitForNewConnection(300));
        QVERIFY(QFileInfo(linked.socketPath()).isSymLink());
        QVERIFY(QFileInfo(plain.socketPath()).isFile());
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
            QCOMPARE(handOver.claim({}), Outcome::Unavailable);
            QVERIFY(!handOver.listening());
        }
        QVERIFY(QDir(open).isEmpty());
    }

    // Another user can open neither the folder nor, where it may enter the
    // folder, the socket itself; and a socket of another user's is not spoken to.
    void anotherUserIsNeverReached() {
        if (currentUser() != 0) QSKIP("needs root to act as another user");
        const HandOverPlace where = place();
        HandOver first(where);
        QCOMPARE(first.claim({}), Outcome::First);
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
        QCOMPARE(claimWhileServing(where), Outcome::Shown);  // its own user is still served

        const HandOverPlace foreign = place();
        QLocalServer server;
        QVERIFY(server.listen(foreign.socketPath()));
        QCOMPARE(::lchown(QFile::encodeName(foreign.socketPath()).constData(), kNobody, kNobody),
                 0);
        HandOver later(foreign);
        QCOMPARE(later.claim({}), Outcome::Unavailable);
        QVERIFY(!server.waitForNewConnection(300));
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
    HandOverTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "handover_test.moc"
