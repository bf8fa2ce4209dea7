#pragma once

#include <QFuture>
#include <QPromise>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zclient/core/http_fetch.h"

namespace zclient::ui {

// The descriptor request, sent from the moment its address is known, so that
// it travels while Qt and the engine start rather than after them, on a
// thread of its own. Its reply is a future: a QFutureWatcher on the UI thread
// hears of it as an event.
class DescriptorRequest {
public:
    explicit DescriptorRequest(std::string address, core::HttpLimits limits = {});
    // A request still under way is abandoned: it ends within about a second.
    ~DescriptorRequest();
    DescriptorRequest(const DescriptorRequest&) = delete;
    DescriptorRequest& operator=(const DescriptorRequest&) = delete;

    const std::string& address() const { return address_; }
    QFuture<core::FetchResult> reply() const { return reply_; }

private:
    const std::string address_;
    std::atomic<bool> abandoned_{false};
    QPromise<core::FetchResult> promise_;
    QFuture<core::FetchResult> reply_;
    std::thread thread_;  // last: it starts once everything above exists
};

// The request for this command line and descriptor server, already sent.
std::unique_ptr<DescriptorRequest> startDescriptorRequest(const std::vector<std::string>& args,
                                                          std::string_view serverUrl);

}  // namespace zclient::ui
