#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace zclient::core {

struct HttpLimits {
    std::chrono::milliseconds connect{30'000};
    // No byte for this long ends the request (rounded up to whole seconds).
    std::chrono::milliseconds stall{30'000};
    std::chrono::milliseconds total{120'000};
    std::size_t maxBody = 16 * 1024 * 1024;
};

struct FetchResult {
    bool ok = false;
    std::string body;   // the reply body byte for byte when ok
    std::string error;  // why it failed, for tests and diagnostics
    long status = 0;    // the HTTP status, 0 when none arrived
};

// GET over HTTP/1.1 with the descriptor request's headers. Only a 2xx reply
// without a Location header whose body arrived whole is a success; redirects
// are not followed, no proxy or credentials are used. A request whose
// `abandoned` flag turns true (from another thread) ends within about a
// second, as a failure.
FetchResult httpGet(const std::string& url, const HttpLimits& limits = {},
                    const std::atomic<bool>* abandoned = nullptr);

}  // namespace zclient::core
