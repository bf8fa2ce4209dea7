#pragma once

#include <QMargins>
#include <chrono>
#include <optional>

class QWidget;

namespace zclient::ui {

// The frame the window manager will put around a top-level window that is
// not mapped yet, asked of it in advance, so that the window can be given its
// outer size before it first appears rather than once it is framed. Known on
// X11 from window managers that answer _NET_REQUEST_FRAME_EXTENTS; nothing
// elsewhere, or when none answers within `wait`.
std::optional<QMargins> frameBeforeMapping(
    QWidget& window, std::chrono::milliseconds wait = std::chrono::milliseconds(500));

}  // namespace zclient::ui
