#pragma once

#include <string_view>

namespace zclient::core {

// Addresses from the descriptor travel over plain HTTP: only web pages and the
// blank page may be opened from them, never script, local files or the
// engine's internal pages. An empty address (the blank page) is allowed.
bool isOpenableAddress(std::string_view address);

// An http: or https: address, the scheme in any case.
bool isWebAddress(std::string_view address);

}  // namespace zclient::core
