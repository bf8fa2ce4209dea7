#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "zclient/core/http_fetch.h"

namespace zclient::core {

// The program that makes a request for the client (zclient-request), where
// the client's build puts it beside itself; "" where there is none (it is
// Linux's alone).
std::string requestHelper();
// The same, for a client at `executable`.
std::string requestHelperBeside(const std::string& executable);

// An httpGet sent the moment this is made, its reply waited for later on any
// thread. Where `helper` names a request program, the request runs in that
// process: libcurl and the libraries it brings never enter the client
// (libcrypto, among them, can never be unloaded again), and loading them
// holds none of the loader's locks the client's own start needs. Otherwise
// the request runs in wait(), in this process.
class PendingRequest {
public:
    explicit PendingRequest(std::string url, HttpLimits limits = {},
                            const std::string& helper = requestHelper());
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

// The request program's main(): `zclient-request CONNECT_MS STALL_MS
// TOTAL_MS MAX_BODY URL` makes one httpGet and writes its reply to standard
// output for PendingRequest.
int requestHelperMain(int argc, char* argv[]);

}  // namespace zclient::core
