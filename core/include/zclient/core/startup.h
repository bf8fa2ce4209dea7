#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zclient/core/descriptor.h"

namespace zclient::core {

inline constexpr int kClientVersion = 2;
inline constexpr std::string_view kBlankPage = "about:blank";

// The id the server is told: the first argument after the program name, or
// "-1" when there is none.
std::string clientId(const std::vector<std::string>& args);

// baseUrl + "/zclient/menu.php?id=" + id + "&version=2". The id goes as it is,
// except bytes an address cannot carry, which are percent-encoded.
std::string descriptorAddress(std::string_view baseUrl, std::string_view id);

// How the main window first comes on the screen once the descriptor's reply
// is in. As it stands, it is the start after a failed request: the window
// of its own size, and an empty browser.
struct FirstShow {
    // The outer size, frame included, where the descriptor gave it.
    std::optional<std::int32_t> outerWidth;
    std::optional<std::int32_t> outerHeight;
    // The start page: the descriptor's last "StartURL", else about:blank.
    std::string startUrl{kBlankPage};
    // Whether the browser is told to open it: a start page the client may
    // not open leaves the browser empty.
    bool opensStartUrl = false;
};

// The first show that an applied descriptor decided, failed part-way or not.
FirstShow firstShow(const ApplyResult& applied);

}  // namespace zclient::core
