#include "zclient/core/zoom.h"

#include <gtest/gtest.h>

namespace zclient::core {
namespace {

struct ZoomCase {
    double from;
    int steps;
    double to;
};

TEST(ZoomStep, WalksTheBrowsersStepsAndStopsAtTheEnds) {
    const ZoomCase cases[] = {
        {1.0, 1, 1.1},
        {1.0, -1, 0.9},
        {1.0, 3, 1.5},
        {1.0, -3, 0.75},
        {1.0, 0, 1.0},
        {5.0, 1, 5.0},
        {0.25, -1, 0.25},
        {1.0, 40, 5.0},
        {1.0, -40, 0.25},
        // between two steps: the next in that direction
        {1.17, 1, 1.25},
        {1.17, -1, 1.1},
        // the engine's rounding of a step is that step
        {1.1000004, 1, 1.25},
        {1.0999996, 1, 1.25},
        {0.9999, -1, 0.9},
        {7.0, -1, 5.0},
        {0.1, 1, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.steps);
        EXPECT_NEAR(zoomStep(c.from, c.steps), c.to, 1e-9);
    }
}

}  // namespace
}  // namespace zclient::core
