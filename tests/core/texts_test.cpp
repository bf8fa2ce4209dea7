#include "zclient/core/texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace zclient::core {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(TitleCaption, AppTitleDashAndThePageTitle) {
    EXPECT_EQ(titleCaption(""), "Zelvan Okey - ");
    EXPECT_EQ(titleCaption("Salon 1"), "Zelvan Okey - Salon 1");
    EXPECT_EQ(titleCaption(" - "), "Zelvan Okey -  - ");
}

TEST(ProgressText, PercentTruncatedTowardZero) {
    struct Case {
        std::int32_t progress;
        std::int32_t progressMax;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {50, 200, "Yuklenen: %25"},
        {-1, 1000, "Yuklenen: %0"},
        {-1, 50, "Yuklenen: %-2"},
        {0, 100, "Yuklenen: %0"},
        {100, 100, "Yuklenen: %100"},
        {150, 100, "Yuklenen: %150"},
        // The quotient is truncated toward zero, whatever the signs.
        {2, 3, "Yuklenen: %66"},
        {1, -3, "Yuklenen: %-33"},
        {-1, -3, "Yuklenen: %33"},
        {-2, 3, "Yuklenen: %-66"},
        // Nothing to show when the maximum is 0.
        {0, 0, std::nullopt},
        {50, 0, std::nullopt},
        {kMin, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.progress) + " of " + std::to_string(c.progressMax));
        EXPECT_EQ(progressText(c.progress, c.progressMax), c.text);
    }
}

}  // namespace
}  // namespace zclient::core
