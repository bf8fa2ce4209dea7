// The hand-over between a running client and a later start, on every
// platform: the naming, permission and peer rules, the request, and two
// hand-overs of one process speaking over the platform's local socket.
#include <QCoreApplication>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <optional>
#include <vector>

#include "tests/ui/desktop/handover_support.h"
#include "ui/desktop/HandOver.h"
#include "ui/desktop/HandOverPlatform.h"
#include "ui/desktop/WindowActivation.h"

using zclient::testing::claimWhileServing;
using zclient::testing::Shows;
using zclient::ui::HandOver;
using zclient::ui::HandOverPlace;
using zclient::ui::LaunchTokens;
using zclient::ui::PathFacts;
using zclient::ui::PeerFacts;
using Outcome = zclient::ui::HandOver::Outcome;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PathFacts)
Q_DECLARE_METATYPE(LaunchTokens)
Q_DECLARE_METATYPE(std::optional<LaunchTokens>)
Q_DECLARE_METATYPE(std::optional<PeerFacts>)

class HandOverTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;  // private to this user, as QTemporaryDir makes it
    int placeCount_ = 0;

    // Pipe names are machine-wide: the process's own id keeps parallel runs apart.
    HandOverPlace place() {
        return {folder_.path(), QStringLiteral("zclient-test-%1-%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(++placeCount_)};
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

    void samePlayerRule_data() {
        QTest::addColumn<std::optional<PeerFacts>>("peer");
        QTest::addColumn<bool>("same");
        // us: user 1000 in session 2
        QTest::newRow("same user and session") << std::optional(PeerFacts{1000, 2}) << true;
        QTest::newRow("another user") << std::optional(PeerFacts{1001, 2}) << false;
        QTest::newRow("root") << std::optional(PeerFacts{0, 2}) << false;
        QTest::newRow("another session") << std::optional(PeerFacts{1000, 3}) << false;
        QTest::newRow("cannot be told") << std::optional<PeerFacts>() << false;
    }
    void samePlayerRule() {
        QFETCH(std::optional<PeerFacts>, peer);
        QFETCH(bool, same);
        QCOMPARE(zclient::ui::isSamePlayer(peer, PeerFacts{1000, 2}), same);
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
            socket.connectToServer(zclient::ui::handover::serverAddress(where));
            QVERIFY(socket.waitForConnected(10'000));
            socket.write(junk);
            QVERIFY(QTest::qWaitFor(
                [&] { return socket.state() == QLocalSocket::UnconnectedState; }, 10'000));
            QCOMPARE(socket.readAll(), QByteArray());
        }
        QCOMPARE(shows.asked.size(), size_t{0});
        QCOMPARE(claimWhileServing(where), Outcome::Shown);  // and it still answers
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    HandOverTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "handover_test.moc"
