#pragma once

namespace zclient::core {

inline constexpr double kDefaultZoom = 1.0;

// The zoom factor one step in (steps > 0) or out (steps < 0) from current,
// over the steps a browser offers, from 25 % to 500 %. A factor between two
// steps goes to the next one in that direction.
double zoomStep(double current, int steps);

}  // namespace zclient::core
