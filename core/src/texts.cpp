#include "zclient/core/texts.h"

namespace zclient::core {

std::string titleCaption(std::string_view title) {
    std::string caption(kAppTitle);
    caption += " - ";
    caption += title;
    return caption;
}

std::optional<std::string> progressText(std::int32_t progress, std::int32_t progressMax) {
    if (progressMax == 0) return std::nullopt;
    return "Yuklenen: %" + std::to_string(std::int64_t{progress} * 100 / progressMax);
}

}  // namespace zclient::core
