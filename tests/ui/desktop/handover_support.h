#pragma once

// What the hand-over tests share: a running client's side that records what
// it was asked, and a later start on a thread of its own.
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <chrono>
#include <future>
#include <vector>

#include "ui/desktop/HandOver.h"

namespace zclient::testing {

using zclient::ui::HandOver;
using zclient::ui::HandOverPlace;
using zclient::ui::LaunchTokens;
using namespace std::chrono_literals;

// What the running client was asked to do, on its own thread.
struct Shows {
    std::vector<LaunchTokens> asked;
    QObject context;

    void serve(HandOver& handOver) {
        handOver.serve(&context, [this](const LaunchTokens& tokens) { asked.push_back(tokens); });
    }
};

// A later start, claimed on a thread of its own; this thread goes on serving
// meanwhile, as the running client's would. The claim's own patience bounds
// the wait.
inline HandOver::Outcome claimWhileServing(
    const HandOverPlace& place, const LaunchTokens& tokens = {},
    std::chrono::milliseconds patience = HandOver::kPatience) {
    auto later = std::async(std::launch::async, [&] {
        HandOver handOver(place, patience);
        return handOver.claim(tokens);
    });
    while (later.wait_for(0s) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return later.get();
}

}  // namespace zclient::testing
