#include "ui/desktop/FrameSizer.h"

#include <QEvent>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <optional>

#include "ui/desktop/WindowManagerFrame.h"

namespace zclient::ui {

FrameSizer::FrameSizer(QWidget& window, Missing missing, Place place)
    : window_(window), missing_(missing), place_(place) {
    window_.installEventFilter(this);
}

bool FrameSizer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) frameMayHaveChanged();
    return QObject::eventFilter(watched, event);
}

QMargins FrameSizer::frame() const {
    // Where the system frames a window as it makes the native window, asking
    // for the native window is enough to know the frame.
    if (!frameComesOnceShown()) window_.winId();
    const QWindow* handle = window_.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void FrameSizer::apply(const QMargins& margins) {
    applied_ = margins;
    active_ = true;
    core::Area area;
    if (const QScreen* screen = window_.screen()) {
        const QRect available = screen->availableGeometry();
        area = {available.x(), available.y(), available.width(), available.height()};
    }
    std::optional<core::Point> at;
    if (place_ == Place::ItSelf) at = core::Point{window_.pos().x(), window_.pos().y()};
    const core::Placement placement =
        core::fitWindow(request_, window_.width(), window_.height(),
                        {margins.left(), margins.top(), margins.right(), margins.bottom()}, area,
                        missing_ == Missing::ScreenShare, at);
    window_.resize(placement.innerWidth, placement.innerHeight);
    if (placement.frameAt) {
        const QPoint corner(static_cast<int>(placement.frameAt->x),
                            static_cast<int>(placement.frameAt->y));
        if (corner != window_.pos()) window_.move(corner);
    }
}

void FrameSizer::setOuterWidth(std::int32_t width) {
    request_.width = width;
    apply(frame());
}

void FrameSizer::setOuterHeight(std::int32_t height) {
    request_.height = height;
    apply(frame());
}

void FrameSizer::setOuterGeometry(const QRect& frameRect) {
    window_.move(frameRect.topLeft());
    request_.width = frameRect.width();
    request_.height = frameRect.height();
    apply(frame());
}

void FrameSizer::beforeFirstShow() {
    if (!active_ && missing_ != Missing::ScreenShare) return;
    // Where the window manager tells the frame in advance, the window is
    // mapped once at its outer size instead of resized again once framed.
    QMargins margins = frame();
    if (margins.isNull()) margins = frameBeforeMapping(window_).value_or(QMargins());
    apply(margins);
}

void FrameSizer::frameMayHaveChanged() {
    // Where the frame was known when the size was set, nothing comes later.
    if (!frameComesOnceShown() || settled_ || !active_) return;
    const QMargins now = frame();
    // Not framed yet: the frame the window manager told in advance, if any,
    // stands until the real one is known.
    if (now.isNull()) return;
    if (now != applied_) apply(now);
    // Once framed, the size is the player's to change.
    settled_ = true;
}

}  // namespace zclient::ui
