#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zclient::core {

inline constexpr std::string_view kTargetSelf = "SELF";
inline constexpr std::string_view kTargetBlank = "BLANK";

// The fields a descriptor gives an entry; empty or 0 until set.
struct ItemFields {
    std::string actionUrl;
    std::string target;
    std::int32_t popupWidth = 0;
    std::int32_t popupHeight = 0;
};

enum class ItemAction {
    None,        // unknown target or an address that may not be opened
    OpenInMain,  // open actionUrl in the main window's browser
    OpenPopup,   // open actionUrl in a new pop-up of popupWidth x popupHeight
};

ItemAction decideItemAction(const ItemFields& item);

}  // namespace zclient::core
