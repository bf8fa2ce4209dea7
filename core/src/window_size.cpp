#include "zclient/core/window_size.h"

#include <algorithm>

namespace zclient::core {
namespace {

struct Axis {
    std::int64_t outer;  // the frame's size along this axis
    bool reduced;        // the request did not fit
};

Axis fitAxis(std::optional<std::int32_t> wanted, std::int64_t currentInner, std::int64_t frame,
             std::int64_t room, bool defaultShare) {
    std::int64_t outer;
    if (wanted) {
        outer = *wanted;
    } else if (defaultShare) {
        outer = room * kDefaultShareNum / kDefaultShareDen;
    } else {
        outer = currentInner + frame;
    }
    if (outer <= 0) return {frame + 1, false};  // the smallest window there is
    if (room > 0 && outer > room) return {room, true};
    return {outer, false};
}

std::int32_t toInner(std::int64_t outer, std::int64_t frame) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(outer - frame, 1, INT32_MAX));
}

// The frame's corner, moved as little as needed to keep the frame inside.
std::int64_t inside(std::int64_t at, std::int64_t size, std::int64_t start, std::int64_t room) {
    if (room <= 0) return at;
    return std::clamp(at, start, std::max(start, start + room - size));
}

}  // namespace

Placement fitWindow(const SizeRequest& request, std::int32_t currentInnerWidth,
                    std::int32_t currentInnerHeight, const Frame& frame, const Area& area,
                    bool defaultShare, std::optional<Point> at) {
    const std::int64_t frameWidth = frame.left + frame.right;
    const std::int64_t frameHeight = frame.top + frame.bottom;
    const Axis x = fitAxis(request.width, currentInnerWidth, frameWidth, area.width, defaultShare);
    const Axis y =
        fitAxis(request.height, currentInnerHeight, frameHeight, area.height, defaultShare);

    Placement placement;
    placement.innerWidth = toInner(x.outer, frameWidth);
    placement.innerHeight = toInner(y.outer, frameHeight);
    if (!at && (x.reduced || y.reduced)) at = Point{area.left, area.top};
    if (at) {
        placement.frameAt = Point{inside(at->x, x.outer, area.left, area.width),
                                  inside(at->y, y.outer, area.top, area.height)};
    }
    return placement;
}

}  // namespace zclient::core
