// The hand-over between a running client and a later start, on every
// platform: the naming, permission and peer rules, the request, and two
// hand-overs of one process speaking over the platform's local socket.
// GoogleTest rather than Qt Test, whose watchdog thread ThreadSanitizer
// cannot follow (make sanitize runs these).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/env_guard.h"
#include "tests/ui/desktop/handover_support.h"
#include "ui/desktop/HandOver.h"
#include "ui/desktop/HandOverPlatform.h"
#include "ui/desktop/WindowActivation.h"

namespace {

using zclient::testing::claimWhileServing;
using zclient::testing::EnvGuard;
using zclient::testing::Shows;
using zclient::ui::HandOver;
using zclient::ui::HandOverPlace;
using zclient::ui::LaunchTokens;
using Outcome = zclient::ui::HandOver::Outcome;
using namespace std::chrono_literals;

// Runs the event loop until `done` holds, for at most `ms`.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds at once.
    // processEvents() returns when nothing is pending, so the limit is still checked while the
    // loop is idle.
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Two starts find each other by computing the same name on their own, so it must depend on nothing
// but the user, the profile and the display. The user id appears in plain form, followed by 16 hex
// digits.
TEST(HandOverName, IsPerUserProfileAndDisplay) {
    const QString profile =
        QStringLiteral("/home/ali/.local/share/Zelvan Okey/QtWebEngine/zclient");
    const QString base = zclient::ui::handOverName(1000, profile, QStringLiteral("xcb :0"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^zclient-1000-[0-9a-f]{16}$")).match(base).hasMatch())
        << base.toStdString();
    EXPECT_EQ(zclient::ui::handOverName(1000, profile, QStringLiteral("xcb :0")), base);
    // Each entry changes one input, except the last, which moves the "x" of "xcb" to the end of
    // the profile. Simply joined, the two strings would be the same text as in the base name.
    const QString others[] = {
        zclient::ui::handOverName(1001, profile, QStringLiteral("xcb :0")),
        zclient::ui::handOverName(1000, profile + QStringLiteral("2"), QStringLiteral("xcb :0")),
        zclient::ui::handOverName(1000, profile, QStringLiteral("xcb :1")),
        zclient::ui::handOverName(1000, profile, QStringLiteral("wayland wayland-0")),
        // The two parts stay apart: moving a character from one to the other is another name.
        zclient::ui::handOverName(1000, profile + QStringLiteral("x"), QStringLiteral("cb :0")),
    };
    for (const QString& other : others) EXPECT_NE(other, base) << other.toStdString();
}

TEST(DisplaySession, OfEachPlatform) {
    struct Case {
        const char* name;
        const char* platform;
        const char* x11;
        const char* wayland;
        const char* session;
    };
    // Under xcb the screen after the dot is cut off, so ":0.0" and ":0" give one session, and a
    // Wayland name is ignored. Wayland without a display name falls back to wayland-0, and
    // offscreen uses neither name.
    const Case cases[] = {
        {"x11", "xcb", ":0", "", "xcb :0"},
        {"x11 with a screen", "xcb", ":0.0", "", "xcb :0"},
        {"x11 forwarded", "xcb", "localhost:10.0", "", "xcb localhost:10"},
        {"x11 under Wayland", "xcb", ":1", "wayland-0", "xcb :1"},
        {"wayland", "wayland", ":1", "wayland-1", "wayland wayland-1"},
        {"wayland default", "wayland", "", "", "wayland wayland-0"},
        {"offscreen", "offscreen", ":0", "", "offscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            zclient::ui::displaySession(QString::fromLatin1(c.platform), QString::fromLatin1(c.x11),
                                        QString::fromLatin1(c.wayland))
                .toStdString(),
            c.session);
    }
}

TEST(PlatformFromEnvironment, QtsOwnVariableFirstThenThePlatformsDefault) {
    struct Case {
        const char* name;
        const char* asked;  // QT_QPA_PLATFORM
        const char* platform;
    };
    // The value is cut at the first ";" and at the ":" that begins the plugin's arguments:
    // "wayland;xcb" gives "wayland" and "windows:darkmode=2" gives "windows".
    const Case cases[] = {
        {"named", "xcb", "xcb"},
        {"a list: its first, which Qt tries first", "wayland;xcb", "wayland"},
        {"with the plugin's arguments", "windows:darkmode=2", "windows"},
        {"offscreen", "offscreen", "offscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvGuard env;
        env.set("QT_QPA_PLATFORM", c.asked);
        EXPECT_EQ(zclient::ui::platformFromEnvironment().toStdString(), c.platform);
    }
    EnvGuard unset;
    unset.set("QT_QPA_PLATFORM", nullptr);
    EXPECT_EQ(zclient::ui::platformFromEnvironment(), zclient::ui::handover::defaultPlatform());
    // Without this, the comparison above would also hold if both sides were empty.
    EXPECT_FALSE(zclient::ui::platformFromEnvironment().isEmpty());
}

// The lock and the server live only in a folder of the user's own; the
// platform's file answers that of real folders (on Unix, more cases as root).
TEST(PrivatePlace, OnlyAFolderOfOurOwn) {
    QTemporaryDir folder;  // private to this user, as QTemporaryDir makes it
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(zclient::ui::handover::isPrivatePlace(folder.path()));
    EXPECT_FALSE(zclient::ui::handover::isPrivatePlace(file.fileName()));
    EXPECT_FALSE(zclient::ui::handover::isPrivatePlace(folder.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(zclient::ui::handover::isPrivatePlace(QString()));
}

TEST(LaunchTokens, UsableAndTheirTime) {
    struct Case {
        const char* name;
        QByteArray token;
        bool usable;
        // 0 stands for no known time.
        quint32 time;
    };
    // Usability and time are judged separately: "a b_TIME1" is refused for its space, yet its time
    // reads 1. The time is the number after the last "_TIME", so "a_TIME1_TIME2" gives 2. Text
    // that is empty, not purely digits or too large for 32 bits, such as 99999999999, gives 0. A
    // token may have up to 512 bytes; 513 are too many.
    const Case cases[] = {
        {"startup id", "icewm-1234-host-zclient-0_TIME98765", true, 98765u},
        {"no time", "gnome-shell/zclient/1234-0-host", true, 0u},
        {"activation token", "8f0e6bd1-7c2a-4d4e-a1f3-2f7c8d9e0b1a", true, 0u},
        {"empty time", "x_TIME", true, 0u},
        {"time not a number", "x_TIME12a", true, 0u},
        {"time too large", "x_TIME99999999999", true, 0u},
        {"last time counts", "a_TIME1_TIME2", true, 2u},
        {"empty", QByteArray(), false, 0u},
        {"space", "a b_TIME1", false, 1u},
        {"newline", "a\nshow", false, 0u},
        {"quote", "a\"b", false, 0u},
        {"backslash", "a\\b", false, 0u},
        {"not ASCII", "a\xc3\xa7", false, 0u},
        {"longest", QByteArray(512, 'a'), true, 0u},
        {"too long", QByteArray(513, 'a'), false, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zclient::ui::isUsableToken(c.token), c.usable);
        EXPECT_EQ(zclient::ui::launchTimeOf(c.token), c.time);
    }
}

TEST(ShowRequest, Parsed) {
    struct Case {
        const char* name;
        QByteArray line;
        std::optional<LaunchTokens> parsed;
    };
    const Case cases[] = {
        {"bare", "show\n", LaunchTokens{}},
        {"both tokens", "show startup-id=a_TIME5 activation-token=t0k\n",
         LaunchTokens{"a_TIME5", "t0k"}},
        {"value with =", "show activation-token=ab==\n", LaunchTokens{{}, "ab=="}},
        {"unknown key", "show colour=red\n", LaunchTokens{}},
        {"bad token left out", "show startup-id=a\"b\n", LaunchTokens{}},
        {"no end of line", "show", std::nullopt},
        {"whole line but its end", "show startup-id=a_TIME5", std::nullopt},
        {"other verb", "quit\n", std::nullopt},
        {"no key", "show =x\n", std::nullopt},
        {"not a pair", "show x\n", std::nullopt},
        {"empty", "\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zclient::ui::parseShowRequest(c.line), c.parsed);
    }
}

TEST(ShowRequest, CarriesOnlyUsableTokens) {
    const LaunchTokens tokens{"id_TIME7", "tok"};
    EXPECT_EQ(zclient::ui::parseShowRequest(zclient::ui::showRequest(tokens)), tokens);
    // Written out as it is, the second token would end the line early and begin another one. Both
    // tokens are unusable here, so the bare verb remains.
    EXPECT_EQ(zclient::ui::showRequest({"a b", "tok\nshow"}), QByteArray("show\n"));
}

// Two hand-overs of this process on the platform's local socket, each a
// start of the client.
class HandOverBetweenStarts : public testing::Test {
protected:
    // A fatal failure in SetUp() keeps GoogleTest from running the test body, so place() is not
    // used without a folder.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // Pipe names are machine-wide: the process's own id keeps parallel runs apart.
    HandOverPlace place() {
        // Each call gives a new name, so the rounds of one test do not meet each other's sockets.
        // GoogleTest builds a new fixture for each test, which starts the count again at 1 in
        // another folder.
        return {folder_.path(), QStringLiteral("zclient-test-%1-%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(++placeCount_)};
    }

    QTemporaryDir folder_;  // private to this user, as QTemporaryDir makes it
    int placeCount_ = 0;
};

TEST_F(HandOverBetweenStarts, LaterStartWhileTheFirstStartsThenWhileItRuns) {
    const HandOverPlace where = place();
    HandOver first(where);
    ASSERT_EQ(first.claim({}), Outcome::GoOn);
    ASSERT_TRUE(first.listen());
    Shows shows;

    // Starting: the first one is not disturbed, the later start ends.
    EXPECT_EQ(claimWhileServing(where, {"id_TIME1", {}}), Outcome::HandedOver);
    EXPECT_TRUE(shows.asked.empty());

    shows.serve(first);
    EXPECT_EQ(claimWhileServing(where, {"id_TIME2", "tok"}), Outcome::HandedOver);
    EXPECT_EQ(claimWhileServing(where), Outcome::HandedOver);
    EXPECT_EQ(shows.asked, (std::vector<LaunchTokens>{{"id_TIME2", "tok"}, {}}));
}

// A window that does not come back is never reported as shown: a client
// whose window thread hangs, or whose window is gone as it ends.
TEST_F(HandOverBetweenStarts, FirstClientWhoseWindowDoesNotComeBackIsGivenUp) {
    const HandOverPlace where = place();
    HandOver first(where);
    ASSERT_EQ(first.claim({}), Outcome::GoOn);
    ASSERT_TRUE(first.listen());
    auto shows = std::make_unique<Shows>();
    shows->serve(first);

    // This thread is the first client's window thread: it waits here, as a
    // hung one would, and never runs the request.
    auto later = std::async(std::launch::async, [&] {
        HandOver handOver(where, 500ms);
        return handOver.claim({});
    });
    EXPECT_EQ(later.get(), Outcome::GoOn);
    QCoreApplication::processEvents();  // the request it missed, late

    shows.reset();
    EXPECT_EQ(claimWhileServing(where, {}, 5s), Outcome::GoOn);
}

TEST_F(HandOverBetweenStarts, TwoStartsAtOnceMakeOneFirst) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const HandOverPlace where = place();
        HandOver a(where);
        HandOver b(where);
        std::future<Outcome> claims[] = {
            std::async(std::launch::async, [&] { return a.claim({}); }),
            std::async(std::launch::async, [&] { return b.claim({}); })};
        HandOver* starts[] = {&a, &b};
        // As in the program, the one that is first listens once it knows,
        // on the application's thread, while the other still waits.
        std::vector<Outcome> outcomes;
        std::vector<bool> done(2, false);
        while (outcomes.size() < 2) {
            for (std::size_t i = 0; i < 2; ++i) {
                if (done[i] || claims[i].wait_for(0s) != std::future_status::ready) continue;
                done[i] = true;
                outcomes.push_back(claims[i].get());
                // Of the two only the one that holds the lock can listen.
                if (outcomes.back() == Outcome::GoOn) {
                    EXPECT_TRUE(starts[i]->listen());
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), Outcome::GoOn), 1);
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), Outcome::HandedOver), 1);
    }
}

TEST_F(HandOverBetweenStarts, JunkOnTheSocketReachesNoWindow) {
    const HandOverPlace where = place();
    HandOver first(where);
    ASSERT_EQ(first.claim({}), Outcome::GoOn);
    ASSERT_TRUE(first.listen());
    Shows shows;
    shows.serve(first);
    for (const QByteArray& junk :
         {QByteArray(4096, 'x'), QByteArray("hello\n"), QByteArray("show startup-id\n")}) {
        SCOPED_TRACE(junk.left(20).toStdString());
        QLocalSocket socket;
        socket.connectToServer(zclient::ui::handover::serverAddress(where));
        ASSERT_TRUE(socket.waitForConnected(10'000));
        socket.write(junk);
        EXPECT_TRUE(
            waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 10'000));
        EXPECT_EQ(socket.readAll(), QByteArray());
    }
    EXPECT_TRUE(shows.asked.empty());
    EXPECT_EQ(claimWhileServing(where), Outcome::HandedOver);  // and it still answers
}

// Only a running client's answer ends a later start: anything else at the
// socket, even of this user's own, leaves it going on alone at once, long
// before its patience is up.
TEST_F(HandOverBetweenStarts, LaterStartEndsOnlyOnAClientsAnswer) {
    struct Case {
        const char* name;
        QByteArray answer;
    };
    const Case cases[] = {
        {"an unknown word", "hello\n"},
        {"more than an answer, without an end", QByteArray(4096, 'x')},
        {"nothing: the connection closed", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HandOverPlace where = place();
        QLocalServer impostor;
        ASSERT_TRUE(impostor.listen(zclient::ui::handover::serverAddress(where)));
        QObject::connect(&impostor, &QLocalServer::newConnection, &impostor, [&] {
            QLocalSocket* socket = impostor.nextPendingConnection();
            if (c.answer.isEmpty()) {
                socket->abort();
                return;
            }
            // The connection stays open: only the later start's own limits end the wait.
            socket->write(c.answer);
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(claimWhileServing(where, {}, 10s), Outcome::GoOn);
        EXPECT_LT(clock.elapsed(), 5'000);
    }
}

// A peer that never makes a whole request is let go by the running client,
// so that no process can hold its end open: one that says nothing, once the
// time for a request is up, and one that sends more than a request, at once.
TEST_F(HandOverBetweenStarts, PeerWithoutARequestIsLetGo) {
    struct Case {
        const char* name;
        QByteArray sent;
        int withinMs;
    };
    const Case cases[] = {
        {"silent", QByteArray(), 7'000},
        {"more than a request", QByteArray(4096, 'x'), 2'000},
    };
    const HandOverPlace where = place();
    HandOver first(where);
    ASSERT_EQ(first.claim({}), Outcome::GoOn);
    ASSERT_TRUE(first.listen());
    Shows shows;
    shows.serve(first);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket socket;
        socket.connectToServer(zclient::ui::handover::serverAddress(where));
        ASSERT_TRUE(socket.waitForConnected(10'000));
        QElapsedTimer clock;
        clock.start();
        socket.write(c.sent);
        // Only the running client's end closes the connection here.
        EXPECT_TRUE(
            waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, c.withinMs))
            << "still connected after " << clock.elapsed() << " ms";
        EXPECT_EQ(socket.readAll(), QByteArray());
    }
    EXPECT_TRUE(shows.asked.empty());
}

}  // namespace

int main(int argc, char** argv) {
    // The application object comes before the tests because the local sockets, posted calls and
    // processEvents() rely on it.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
