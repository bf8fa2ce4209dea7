#include "zclient/core/startup.h"

#include "zclient/core/address.h"

namespace zclient::core {
namespace {

// Bytes that an address cannot carry, or that would end the query early.
bool needsEscape(unsigned char c) {
    return c <= 0x20 || c >= 0x7F || c == '#' || c == '"' || c == '<' || c == '>' || c == '\\' ||
           c == '^' || c == '`' || c == '{' || c == '|' || c == '}';
}

}  // namespace

std::string clientId(const std::vector<std::string>& args) {
    return args.empty() ? std::string("-1") : args.front();
}

std::string descriptorAddress(std::string_view baseUrl, std::string_view id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address(baseUrl);
    address += "/zclient/menu.php?id=";
    for (char ch : id) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            address += '%';
            address += kHex[c >> 4];
            address += kHex[c & 0xF];
        } else {
            address += ch;
        }
    }
    address += "&version=";
    address += std::to_string(kClientVersion);
    return address;
}

FirstShow firstShow(const ApplyResult& applied) {
    FirstShow show;
    show.outerWidth = applied.outerWidth;
    show.outerHeight = applied.outerHeight;
    if (applied.startUrl) show.startUrl = *applied.startUrl;
    show.opensStartUrl = isOpenableAddress(show.startUrl);
    return show;
}

}  // namespace zclient::core
