#pragma once

#include <string_view>

namespace zclient::core {

// Addresses from the descriptor travel over plain HTTP: only web pages and the
// blank page may be opened from them, never script, local files or the
// engine's internal pages. An empty address (the blank page) is allowed.
bool isOpenableAddress(std::string_view address);

// An http: or https: address, the scheme in any case.
bool isWebAddress(std::string_view address);

// Two web addresses of one site, as a browser tells origins apart: the same
// scheme, host and port, case aside, a missing port being the scheme's own.
// Anything but an http: or https: address with a host is no one's site.
bool isSameSite(std::string_view a, std::string_view b);

}  // namespace zclient::core
