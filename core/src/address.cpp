#include "zclient/core/address.h"

#include "ascii.h"

namespace zclient::core {

bool isOpenableAddress(std::string_view address) {
    return address.empty() || address == "about:blank" || startsWithNoCase(address, "http://") ||
           startsWithNoCase(address, "https://");
}

}  // namespace zclient::core
