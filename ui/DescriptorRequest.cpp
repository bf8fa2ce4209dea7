#include "ui/DescriptorRequest.h"

#include <exception>
#include <utility>

#include "zclient/core/startup.h"

namespace zclient::ui {

DescriptorRequest::DescriptorRequest(std::string address, core::HttpLimits limits)
    : address_(std::move(address)), reply_(promise_.future()), thread_([this, limits] {
          promise_.start();
          core::FetchResult reply;
          try {
              reply = core::httpGet(address_, limits, &abandoned_);
          } catch (const std::exception& error) {
              // Out of memory and the like: the player gets the connection error.
              reply.error = error.what();
          }
          promise_.addResult(std::move(reply));
          promise_.finish();
      }) {}

DescriptorRequest::~DescriptorRequest() {
    abandoned_ = true;
    thread_.join();
}

std::unique_ptr<DescriptorRequest> startDescriptorRequest(const std::vector<std::string>& args,
                                                          std::string_view serverUrl) {
    return std::make_unique<DescriptorRequest>(
        core::descriptorAddress(serverUrl, core::clientId(args)));
}

}  // namespace zclient::ui
