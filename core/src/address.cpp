#include "zclient/core/address.h"

#include <optional>
#include <string>

#include "ascii.h"

namespace zclient::core {
namespace {

struct Site {
    std::string scheme;
    std::string host;
    int port = 0;
    bool operator==(const Site&) const = default;
};

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

std::optional<Site> siteOf(std::string_view address) {
    Site site;
    if (startsWithNoCase(address, "http://")) {
        site = {"http", {}, 80};
        address.remove_prefix(7);
    } else if (startsWithNoCase(address, "https://")) {
        site = {"https", {}, 443};
        address.remove_prefix(8);
    } else {
        return std::nullopt;
    }
    std::string_view authority = address.substr(0, address.find_first_of("/?#\\"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // An IPv6 host is bracketed: its colons are not the port's.
    const std::size_t hostEnd =
        authority.starts_with('[') ? authority.find(']') + 1 : authority.rfind(':');
    std::string_view port;
    if (hostEnd != std::string_view::npos && hostEnd < authority.size()) {
        if (authority[hostEnd] != ':') return std::nullopt;
        port = authority.substr(hostEnd + 1);
        authority = authority.substr(0, hostEnd);
    }
    if (authority.empty() || (authority.starts_with('[') && !authority.ends_with(']'))) {
        return std::nullopt;
    }
    site.host = lowered(authority);
    if (!port.empty()) {
        if (port.size() > 5) return std::nullopt;
        int value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return std::nullopt;
        site.port = value;
    }
    return site;
}

}  // namespace

bool isOpenableAddress(std::string_view address) {
    return address.empty() || address == "about:blank" || isWebAddress(address);
}

bool isWebAddress(std::string_view address) {
    return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://");
}

bool isSameSite(std::string_view a, std::string_view b) {
    const auto first = siteOf(a);
    return first && first == siteOf(b);
}

}  // namespace zclient::core
