#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <cstdint>

#include "zclient/core/window_size.h"

class QRect;
class QWidget;

namespace zclient::ui {

// Gives a top-level window the outer size it was asked for, frame included,
// fitted to the available area of its screen (core decides how). Where the
// window manager tells the frame only once it has framed the window (X11,
// Wayland), a size asked for before then is applied again as soon as the
// frame is known: the sizer watches the window's moves and resizes for it.
class FrameSizer : public QObject {
public:
    enum class Missing {
        KeepOwn,      // a size not asked for stays the window's own
        ScreenShare,  // a size not asked for is a large share of the screen
    };
    enum class Place {
        ByWindowManager,  // the window manager places it, unless it had to be reduced
        ItSelf,           // it keeps its own place, moved inside the area if need be
    };

    FrameSizer(QWidget& window, Missing missing, Place place);

    void setOuterWidth(std::int32_t width);
    void setOuterHeight(std::int32_t height);
    // A place and size, frame included, that a page asked for.
    void setOuterGeometry(const QRect& frame);
    // Just before the window is first shown: a size nothing asked for gets its
    // default, and the size takes in the frame if the window manager tells it.
    void beforeFirstShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window moved or was resized: the window manager may have framed it.
    void frameMayHaveChanged();
    QMargins frame() const;
    void apply(const QMargins& frame);

    QWidget& window_;
    Missing missing_;
    Place place_;
    core::SizeRequest request_;
    bool active_ = false;  // a size has been applied and may need the frame
    QMargins applied_;
    bool settled_ = false;
};

}  // namespace zclient::ui
