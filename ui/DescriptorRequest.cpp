/*
 * Runs one descriptor fetch on a thread of its own and hands the reply to one taker. The worker
 * stores the reply under the mutex, then signals it two ways: wake_ for a taker running the Qt
 * event loop, the condition variable for a blocked one. The destructor raises the abandon flag
 * before it joins.
 */
#include "ui/DescriptorRequest.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

#include "zclient/core/startup.h"

namespace zclient::ui {

// The request reads the member address_, declared before it and so already set; the parameter has
// been moved from.
DescriptorRequest::DescriptorRequest(std::string address, core::HttpLimits limits)
    : address_(std::move(address)), request_(address_, limits), thread_([this] { run(); }) {}

DescriptorRequest::~DescriptorRequest() {
    abandoned_ = true;
    thread_.join();
}

void DescriptorRequest::run() {
    core::FetchResult reply = request_.wait(&abandoned_);
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
    if (wake_) wake_();
    arrived_.notify_all();
}

core::FetchResult DescriptorRequest::take() {
    std::unique_lock lock(mutex_);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!reply_ && dispatcher && QCoreApplication::instance()) {
        // wakeUp() is safe from any thread; it also counts when it comes
        // between the check and the wait below.
        wake_ = [dispatcher] { dispatcher->wakeUp(); };
        while (!reply_) {
            // Unlocked while events run, or run() could never store the reply and the loop would
            // not end.
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                            QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
        wake_ = nullptr;
    }
    arrived_.wait(lock, [this] { return reply_.has_value(); });
    core::FetchResult reply = std::move(*reply_);
    // reply_ stays filled, so a second take() returns this at once instead of waiting for ever.
    reply_ = core::FetchResult{false, {}, "the reply was taken already", 0};
    return reply;
}

std::unique_ptr<DescriptorRequest> startDescriptorRequest(const std::vector<std::string>& args,
                                                          std::string_view serverUrl,
                                                          core::HttpLimits limits) {
    return std::make_unique<DescriptorRequest>(
        core::descriptorAddress(serverUrl, core::clientId(args)), limits);
}

}  // namespace zclient::ui
