#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "zclient/core/http_fetch.h"

namespace zclient::core {

// An httpGet sent the moment this is made, its reply waited for later on any
// thread. On Linux, made while the program still runs on one thread, the
// request runs in a child process of its own: libcurl and the libraries it
// brings never enter the program (libcrypto, among them, can never be
// unloaded again), and loading them holds no lock of the program's own
// start. Otherwise the request runs in wait(), in this process.
class PendingRequest {
public:
    explicit PendingRequest(std::string url, HttpLimits limits = {});
    // A request still under way is stopped.
    ~PendingRequest();
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;

    // The reply as httpGet gives it, once: a second wait() is a failure that
    // sends nothing. `abandoned` as for httpGet.
    FetchResult wait(const std::atomic<bool>* abandoned = nullptr);

    bool inChildProcess() const { return child_ != nullptr; }

private:
    struct Child;

    std::string url_;
    HttpLimits limits_;
    std::unique_ptr<Child> child_;
    bool waited_ = false;
};

}  // namespace zclient::core
