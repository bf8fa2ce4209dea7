#include "zclient/core/address.h"

#include "ascii.h"

namespace zclient::core {

bool isOpenableAddress(std::string_view address) {
    return address.empty() || address == "about:blank" || isWebAddress(address);
}

bool isWebAddress(std::string_view address) {
    return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://");
}

}  // namespace zclient::core
