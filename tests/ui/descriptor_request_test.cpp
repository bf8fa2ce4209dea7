// The descriptor request's thread and the event that brings its reply to
// the UI thread, without windows or the engine: the parts that run on two
// threads, on their own, so that ThreadSanitizer sees only them (make
// sanitize). GoogleTest rather than Qt Test, whose watchdog thread the
// sanitizer cannot follow.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <chrono>
#include <memory>
#include <ostream>

#include "tests/ui/site.h"
#include "ui/DescriptorRequest.h"

namespace {

using zclient::testing::kDescriptorPath;
using zclient::testing::Reply;
using zclient::testing::Site;
using zclient::ui::DescriptorRequest;

// Waits, with the loop running, until the server has had `count` requests.
bool requestsReach(const Site& site, std::size_t count) {
    QElapsedTimer clock;
    clock.start();
    while (site.requests(kDescriptorPath) < count) {
        if (clock.elapsed() > 10'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The reply, in before anyone watches it or long after, reaches the UI
// thread as one event, and the loop is free until then.
class ArrivesAsAnEvent : public testing::TestWithParam<int> {};

TEST_P(ArrivesAsAnEvent, OnceWithTheLoopFree) {
    const int delayMs = GetParam();
    Site site;
    Reply reply = Reply::http(200, "StartURL=about:blank", "text/plain");
    reply.delay = std::chrono::milliseconds(delayMs);
    site.serve(kDescriptorPath, reply);
    auto request = zclient::ui::startDescriptorRequest({"7"}, site.baseUrl());
    if (delayMs == 0) {
        ASSERT_TRUE(requestsReach(site, 1));
        QElapsedTimer clock;
        clock.start();
        while (!request->reply().isFinished() && clock.elapsed() < 10'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    QFutureWatcher<zclient::core::FetchResult> watcher;
    int arrived = 0;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&arrived] { ++arrived; });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    QElapsedTimer clock;
    clock.start();
    watcher.setFuture(request->reply());
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    if (!watcher.isFinished() || arrived == 0) loop.exec();
    // Anything still on its way would come now.
    QCoreApplication::processEvents();

    ASSERT_EQ(arrived, 1);
    const zclient::core::FetchResult got = watcher.result();
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.body, "StartURL=about:blank");
    if (delayMs > 0) {
        EXPECT_GE(ticks, delayMs / 100) << "the loop was held while it waited";
    }
    EXPECT_LT(clock.elapsed(), delayMs + 5000);
    EXPECT_EQ(site.targets(), std::vector<std::string>{"/zclient/menu.php?id=7&version=2"});
}

INSTANTIATE_TEST_SUITE_P(EarlyAndLate, ArrivesAsAnEvent, testing::Values(0, 300, 1500));

// Dropped before its reply: the worker ends within about a second.
TEST(Abandoned, EndsWhileTheServerIsSilent) {
    Site site;
    Reply silent;
    silent.holdOpen = true;
    site.serve(kDescriptorPath, silent);
    auto request = std::make_unique<DescriptorRequest>(site.url(kDescriptorPath));
    ASSERT_TRUE(requestsReach(site, 1));
    QElapsedTimer clock;
    clock.start();
    const QFuture<zclient::core::FetchResult> reply = request->reply();
    request.reset();
    EXPECT_LT(clock.elapsed(), 10'000);
    ASSERT_TRUE(reply.isFinished());
    EXPECT_FALSE(reply.result().ok);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
