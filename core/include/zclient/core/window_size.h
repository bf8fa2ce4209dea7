#pragma once

#include <cstdint>
#include <optional>

namespace zclient::core {

struct Point {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// A rectangle on the screen; right and bottom are exclusive.
struct Area {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// What the window manager's frame adds around a window's inside.
struct Frame {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
};

// What a window was asked to be: its outer size, frame included, in whatever
// the server sent (any 32-bit value), or nothing where it said nothing.
struct SizeRequest {
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;
};

struct Placement {
    std::int32_t innerWidth = 1;
    std::int32_t innerHeight = 1;
    // Where the frame's corner goes; none leaves the place to the window manager.
    std::optional<Point> frameAt;
};

// The main window's size where the server gives none: a large share of the
// screen, as a desktop's own default window is.
inline constexpr int kDefaultShareNum = 3;
inline constexpr int kDefaultShareDen = 4;

// Fits a window onto the available area of its screen. A size that fits is
// kept exactly; a larger one is reduced to the area; 0 or below asks for the
// smallest window (inner size 1, which the toolkit and window manager raise
// to their minimum). A missing size takes the default share of the area when
// defaultShare is set, else the current inner size. When `at` is given (a
// window that places itself) or the size had to be reduced, the frame is
// placed inside the area. All arithmetic is 64-bit: no request overflows.
Placement fitWindow(const SizeRequest& request, std::int32_t currentInnerWidth,
                    std::int32_t currentInnerHeight, const Frame& frame, const Area& area,
                    bool defaultShare, std::optional<Point> at);

}  // namespace zclient::core
