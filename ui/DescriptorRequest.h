#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zclient/core/http_fetch.h"
#include "zclient/core/pending_request.h"

namespace zclient::ui {

// The descriptor request, sent from the moment its address is known, so that
// it travels while Qt and the engine start rather than after them; a thread
// of its own waits for it. On Linux the request program makes it, so that
// libcurl never enters the client (core::PendingRequest). The show handler
// takes the reply.
class DescriptorRequest {
public:
    DescriptorRequest(std::string address, core::HttpLimits limits = {});
    // A request still under way is abandoned: no reply is waited for.
    ~DescriptorRequest();
    DescriptorRequest(const DescriptorRequest&) = delete;
    DescriptorRequest& operator=(const DescriptorRequest&) = delete;

    const std::string& address() const { return address_; }

    // The reply, once. Until it is in, the calling thread's event loop goes
    // on with everything but user input: the engine's own start is driven
    // from it, and the player's clicks and keys wait for the window.
    core::FetchResult take();

private:
    void run();

    const std::string address_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::optional<core::FetchResult> reply_;
    std::function<void()> wake_;  // tells the waiting thread's event loop the reply is in
    std::atomic<bool> abandoned_{false};
    core::PendingRequest request_;
    std::thread thread_;  // last: it starts once everything above exists
};

// The request for this command line and descriptor server, already sent.
std::unique_ptr<DescriptorRequest> startDescriptorRequest(const std::vector<std::string>& args,
                                                          std::string_view serverUrl,
                                                          core::HttpLimits limits = {});

}  // namespace zclient::ui
