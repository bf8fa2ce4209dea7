#include "zclient/core/address.h"

#include <cctype>

namespace zclient::core {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool isOpenableAddress(std::string_view address) {
    return address.empty() || address == "about:blank" || startsWithNoCase(address, "http://") ||
           startsWithNoCase(address, "https://");
}

}  // namespace zclient::core
