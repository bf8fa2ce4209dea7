// The descriptor request's thread and the event loop that waits for it,
// without windows or the engine: the parts that run on two threads, on their
// own, so that ThreadSanitizer sees only them (make sanitize). GoogleTest
// rather than Qt Test, whose watchdog thread the sanitizer cannot follow.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <thread>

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

struct Wait {
    int delayMs;
    bool loopBusy;  // a timer and a posted call, or nothing else for the loop to do
};

void PrintTo(const Wait& wait, std::ostream* out) {
    *out << wait.delayMs << " ms late, " << (wait.loopBusy ? "the loop busy" : "nothing else");
}

// The reply, early or late, is taken once; while it travels the event loop
// goes on (timers, posted calls), and the worker's wake-up ends the wait,
// also when nothing else would wake the loop.
class TakenOnce : public testing::TestWithParam<Wait> {};

TEST_P(TakenOnce, WithTheLoopRunning) {
    const int delayMs = GetParam().delayMs;
    const bool busy = GetParam().loopBusy;
    Site site;
    Reply reply = Reply::http(200, "StartURL=about:blank", "text/plain");
    reply.delay = std::chrono::milliseconds(delayMs);
    site.serve(kDescriptorPath, reply);
    auto request = zclient::ui::startDescriptorRequest({"7"}, site.baseUrl());
    if (delayMs == 0) {
        ASSERT_TRUE(requestsReach(site, 1));
    }

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    bool posted = false;
    if (busy) {
        timer.start(50);
        QMetaObject::invokeMethod(
            &timer, [&posted] { posted = true; }, Qt::QueuedConnection);
    }
    // A wait the wake-up failed to end is ended here, late, so that the
    // test fails in seconds rather than hang.
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    std::promise<void> taken;
    std::thread watchdog([loop, done = taken.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) loop->wakeUp();
    });
    QElapsedTimer clock;
    clock.start();
    const zclient::core::FetchResult first = request->take();
    const qint64 waited = clock.elapsed();
    taken.set_value();
    watchdog.join();

    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.body, "StartURL=about:blank");
    if (delayMs > 0 && busy) {
        EXPECT_TRUE(posted);
        EXPECT_GE(ticks, delayMs / 100);
    }
    EXPECT_LT(waited, delayMs + 5000);
    EXPECT_FALSE(request->take().ok);
    EXPECT_EQ(site.targets(), std::vector<std::string>{"/zclient/menu.php?id=7&version=2"});
}

// Not a timing test: a wait the wake-up does not end lasts until something
// else happens to wake the loop, tens of seconds here.
INSTANTIATE_TEST_SUITE_P(EarlyAndLate, TakenOnce,
                         testing::Values(Wait{0, true}, Wait{300, true}, Wait{1500, true},
                                         Wait{300, false}));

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
    request.reset();
    EXPECT_LT(clock.elapsed(), 10'000);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
