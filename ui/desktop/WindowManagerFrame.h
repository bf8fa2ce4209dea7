#pragma once

#include <QMargins>
#include <chrono>
#include <optional>

class QWidget;

namespace zclient::ui {

// What the desktop knows of the frame around a top-level window. Each
// platform has a file of its own: WindowManagerFrame_x11.cpp (X11 and
// Wayland desktops), WindowManagerFrame_windows.cpp (Windows and macOS).

// Whether the frame may become known only after the window is first shown,
// once the window manager has framed it. Where it does not, the frame is
// known as soon as the native window exists, and never changes by itself.
bool frameComesOnceShown();

// The frame the window manager will put around a top-level window that is
// not mapped yet, asked of it in advance, so that the window can be given its
// outer size before it first appears rather than once it is framed. Known on
// X11 from window managers that answer _NET_REQUEST_FRAME_EXTENTS; nothing
// elsewhere, or when none answers within `wait`.
std::optional<QMargins> frameBeforeMapping(
    QWidget& window, std::chrono::milliseconds wait = std::chrono::milliseconds(500));

}  // namespace zclient::ui
