#include "zclient/core/pending_request.h"

namespace zclient::core {

// No request program here: wait() makes the request itself.
struct PendingRequest::Child {};

std::string requestHelper() {
    return {};
}

std::string requestHelperBeside(const std::string&) {
    return {};
}

PendingRequest::PendingRequest(std::string url, HttpLimits limits, const std::string&)
    : url_(std::move(url)), limits_(limits) {}

PendingRequest::~PendingRequest() = default;

FetchResult PendingRequest::wait(const std::atomic<bool>* abandoned) {
    if (waited_) return {false, {}, "the reply was taken already", 0};
    waited_ = true;
    return httpGet(url_, limits_, abandoned);
}

}  // namespace zclient::core
