#include "zclient/core/pending_request.h"

namespace zclient::core {

// No child process here: the request is made by wait() itself.
struct PendingRequest::Child {};

PendingRequest::PendingRequest(std::string url, HttpLimits limits)
    : url_(std::move(url)), limits_(limits) {}

PendingRequest::~PendingRequest() = default;

FetchResult PendingRequest::wait(const std::atomic<bool>* abandoned) {
    if (waited_) return {false, {}, "the reply was taken already", 0};
    waited_ = true;
    return httpGet(url_, limits_, abandoned);
}

}  // namespace zclient::core
