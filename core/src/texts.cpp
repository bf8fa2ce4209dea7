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
    // The product and the quotient wrap as 32-bit signed values do; computing
    // in 64 bits and wrapping explicitly keeps that free of overflow.
    const auto wrap = [](std::int64_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    };
    const std::int32_t product = wrap(std::int64_t{progress} * 100);
    const std::int32_t percent = wrap(std::int64_t{product} / progressMax);
    return "Yuklenen: %" + std::to_string(percent);
}

}  // namespace zclient::core
