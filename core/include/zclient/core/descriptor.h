#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zclient/core/caption.h"

namespace zclient::core {

// A top-level menu, by its position on the menu bar.
using MenuRef = std::size_t;
// An entry made by a "MenuItem" key; the target chooses the values.
using ItemRef = std::size_t;

// What applying a descriptor needs of the menu bar.
class DescriptorTarget {
public:
    virtual ~DescriptorTarget() = default;

    // Captions of the top-level menus in bar order; index i is MenuRef i.
    virtual std::vector<std::string> topLevelCaptions() const = 0;
    // Appends a menu at the end of the bar and returns its position.
    virtual MenuRef appendMenu(const std::string& caption) = 0;
    // Inserts a new entry above every entry of menu; it runs the item command
    // when chosen.
    virtual ItemRef insertItem(MenuRef menu, const std::string& caption) = 0;
    virtual void setActionUrl(ItemRef item, const std::string& url) = 0;
    virtual void setTarget(ItemRef item, const std::string& target) = 0;
    virtual void setPopupWidth(ItemRef item, std::int32_t width) = 0;
    virtual void setPopupHeight(ItemRef item, std::int32_t height) = 0;
};

enum class ApplyError {
    None,
    MissingValue,   // a key is the last piece of its comma-piece
    NoCurrentMenu,  // "MenuItem" before any "Menu"
    NoCurrentItem,  // an item key before any "MenuItem"
    BadInteger,     // an integer value that does not convert
    TargetFailed,   // the target threw while applying
};

// What a run decided for the main window, besides the menus it built on the
// target: read up to the descriptor's end, or up to its failing key.
struct ApplyResult {
    ApplyError error = ApplyError::None;
    std::size_t line = 0;  // 1-based line of the failing key, 0 on success
    // The outer size, frame included, where "AppWidth" or "AppHeight" gave it.
    std::optional<std::int32_t> outerWidth;
    std::optional<std::int32_t> outerHeight;
    // The last "StartURL" read.
    std::optional<std::string> startUrl;

    bool ok() const { return error == ApplyError::None; }
};

// Applies a menu descriptor, given as the reply's bytes (UTF-8 or
// Windows-1254, see descriptorText); the target and the result see UTF-8.
// Stops at the first failing key; everything applied before it stays.
ApplyResult applyDescriptor(std::string_view bytes, DescriptorTarget& target,
                            const CaptionMatcher& matcher);

}  // namespace zclient::core
