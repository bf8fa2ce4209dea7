#include "zclient/core/window_size.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace zclient::core {
namespace {

// icewm's frame on a 1366 x 768 screen whose taskbar leaves 1366 x 742.
constexpr Frame kFrame{5, 24, 5, 5};
constexpr Area kArea{0, 0, 1366, 742};

struct FitCase {
    const char* why;
    SizeRequest request;
    bool defaultShare;
    std::optional<Point> at;
    // Expected outer (frame) size and corner; no corner: the window manager places it.
    std::int64_t outerWidth;
    std::int64_t outerHeight;
    std::optional<Point> frameAt;
};

TEST(FitWindow, KeepsWhatFitsReducesWhatDoesNotAndNeverOverflows) {
    const FitCase cases[] = {
        {"no size: the default share", {}, true, {}, 1024, 556, {}},
        {"only a width", {900, {}}, true, {}, 900, 556, {}},
        {"only a height", {{}, 600}, true, {}, 1024, 600, {}},
        {"fits exactly as asked", {1000, 700}, true, {}, 1000, 700, {}},
        {"the whole area still fits", {1366, 742}, true, {}, 1366, 742, {}},
        {"too tall for a laptop: reduced and placed inside",
         {1100, 800},
         true,
         {},
         1100,
         742,
         Point{0, 0}},
        {"too wide", {2000, 500}, true, {}, 1366, 500, Point{0, 0}},
        {"the largest value", {INT32_MAX, INT32_MAX}, true, {}, 1366, 742, Point{0, 0}},
        {"0 is the smallest window", {0, 0}, true, {}, 11, 30, {}},
        {"negative", {-5, -100}, true, {}, 11, 30, {}},
        {"$80000000", {INT32_MIN, INT32_MIN}, true, {}, 11, 30, {}},
        {"smaller than the frame", {3, 3}, true, {}, 11, 30, {}},
        {"a pop-up at its place", {520, 420}, false, Point{194, 132}, 520, 420, Point{194, 132}},
        {"a pop-up pushed back inside",
         {1300, 700},
         false,
         Point{194, 132},
         1300,
         700,
         Point{66, 42}},
        {"a pop-up larger than the area",
         {1500, 900},
         false,
         Point{194, 132},
         1366,
         742,
         Point{0, 0}},
        {"a pop-up of 0 x 0", {0, 0}, false, Point{194, 132}, 11, 30, Point{194, 132}},
        {"a pop-up asked off the screen",
         {300, 200},
         false,
         Point{-4000, 99999},
         300,
         200,
         Point{0, 542}},
        {"a pop-up asked at the extremes",
         {INT32_MIN, INT32_MAX},
         false,
         Point{INT32_MAX, INT32_MIN},
         11,
         742,
         Point{1355, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Placement p = fitWindow(c.request, 200, 100, kFrame, kArea, c.defaultShare, c.at);
        EXPECT_EQ(p.innerWidth + kFrame.left + kFrame.right, c.outerWidth);
        EXPECT_EQ(p.innerHeight + kFrame.top + kFrame.bottom, c.outerHeight);
        ASSERT_EQ(p.frameAt.has_value(), c.frameAt.has_value());
        if (c.frameAt) {
            EXPECT_EQ(p.frameAt->x, c.frameAt->x);
            EXPECT_EQ(p.frameAt->y, c.frameAt->y);
        }
    }
}

TEST(FitWindow, WithoutADefaultAMissingSizeKeepsTheWindowsOwn) {
    const Placement p = fitWindow({700, {}}, 696, 480, kFrame, kArea, false, std::nullopt);
    EXPECT_EQ(p.innerWidth, 690);
    EXPECT_EQ(p.innerHeight, 480);
}

TEST(FitWindow, BeforeTheFrameIsKnownTheInsideIsTheOuterSize) {
    const Placement p =
        fitWindow({1100, 800}, 200, 100, Frame{}, Area{0, 0, 1366, 742}, true, std::nullopt);
    EXPECT_EQ(p.innerWidth, 1100);
    EXPECT_EQ(p.innerHeight, 742);
}

TEST(FitWindow, AnAreaAwayFromTheOriginIsHonoured) {
    // A second screen to the right, its panel on the left.
    const Area area{1366 + 48, 0, 1920 - 48, 1080};
    const Placement p = fitWindow({4000, 800}, 200, 100, kFrame, area, true, std::nullopt);
    ASSERT_TRUE(p.frameAt);
    EXPECT_EQ(p.frameAt->x, 1414);
    EXPECT_EQ(p.innerWidth, 1872 - 10);
}

}  // namespace
}  // namespace zclient::core
