/*
 * Moves a zoom factor along a fixed ascending ladder, one rung per step, up for positive counts
 * and down for negative ones; zero returns it unchanged.
 */
#include "zclient/core/zoom.h"

#include <array>

namespace zclient::core {
namespace {

constexpr std::array<double, 17> kSteps = {0.25, 1.0 / 3, 0.5,  2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5,     1.75, 2.0,     2.5,  3.0, 4.0, 5.0};
// Factors within this of a step count as that step (the engine rounds).
constexpr double kSlack = 0.001;

}  // namespace

double zoomStep(double current, int steps) {
    double zoom = current;
    for (; steps > 0; --steps) {
        // Kept when no step is larger, so zooming in ends at 5.0.
        double next = kSteps.back();
        for (double step : kSteps) {
            // From 1.0999 the slack passes over 1.1 and gives 1.25.
            if (step > zoom + kSlack) {
                next = step;
                break;
            }
        }
        zoom = next;
    }
    for (; steps < 0; ++steps) {
        double next = kSteps.front();
        for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
            if (*it < zoom - kSlack) {
                next = *it;
                break;
            }
        }
        zoom = next;
    }
    return zoom;
}

}  // namespace zclient::core
