// What one client per player costs: the first start's claim and listen (lock,
// socket) and a later start's round trip to the running client.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "ui/desktop/HandOver.h"

using zclient::ui::HandOver;
using zclient::ui::HandOverPlace;
using zclient::ui::LaunchTokens;

namespace {

// In the runtime folder, as the client's: on a tmpfs (/run/user/<uid>) the
// lock file's sync is free, on a disk it is most of the first start's cost.
QString runtimeTemplate() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/bench-XXXXXX");
}

HandOverPlace place(const QTemporaryDir& dir) {
    return {dir.path(), QStringLiteral("zclient-bench")};
}

// Every start pays this: nothing runs, so it takes the lock and listens.
void BM_FirstStartClaims(benchmark::State& state) {
    QTemporaryDir dir(runtimeTemplate());
    for (auto _ : state) {
        auto first = std::make_unique<HandOver>(place(dir));
        if (first->claim({}) != HandOver::Outcome::GoOn || !first->listen())
            state.SkipWithError("not first");
        // Ending is the last client's business, not the start's.
        state.PauseTiming();
        first.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstStartClaims)->Unit(benchmark::kMicrosecond);

// A later start until it may end: connect, ask, the running client's answer.
// With `shown`, the running client's window thread brings the window back
// (here: records it) before answering; otherwise it is still starting.
void BM_LaterStartHandsOver(benchmark::State& state) {
    const bool shown = state.range(0) != 0;
    QTemporaryDir dir(runtimeTemplate());
    QThread windowThread;  // the running client's user-interface thread
    windowThread.start();
    auto first = std::make_unique<HandOver>(place(dir));
    if (first->claim({}) != HandOver::Outcome::GoOn) state.SkipWithError("not first");
    first->moveToThread(&windowThread);
    bool listening = false;
    QMetaObject::invokeMethod(
        first.get(), [&] { listening = first->listen(); }, Qt::BlockingQueuedConnection);
    if (!listening) state.SkipWithError("not listening");
    QObject context;
    context.moveToThread(&windowThread);
    int asked = 0;
    if (shown) first->serve(&context, [&asked](const LaunchTokens&) { ++asked; });

    for (auto _ : state) {
        HandOver later(place(dir));
        if (later.claim({"bench_TIME1", {}}) != HandOver::Outcome::HandedOver)
            state.SkipWithError("no hand-over");
    }
    // The running client's window thread counted them: read after it has stopped.

    QMetaObject::invokeMethod(
        first.get(), [&first] { first.reset(); }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        &context, [&context] { context.moveToThread(QCoreApplication::instance()->thread()); },
        Qt::BlockingQueuedConnection);
    windowThread.quit();
    windowThread.wait();
    state.counters["shown"] = asked;
}
BENCHMARK(BM_LaterStartHandsOver)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
