/*
 * Turns a wanted outer size into an inner one by taking off the frame's margins, and repeats that
 * on window events until a real frame has been seen.
 */
#include "FrameSizer.h"

#include <QWidget>
#include <QWindow>

namespace zclient::ui {

QMargins FrameSizer::frame() const {
    const QWindow* handle = window_.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void FrameSizer::apply(const QMargins& frame) {
    // Noted before the resize, so that a resize event arriving from within it finds the frame
    // unchanged and stops there.
    applied_ = frame;
    QSize inner = window_.size();
    if (width_) inner.setWidth(*width_ - frame.left() - frame.right());
    if (height_) inner.setHeight(*height_ - frame.top() - frame.bottom());
    window_.resize(inner);
}

void FrameSizer::setOuterWidth(int width) {
    width_ = width;
    apply(frame());
}

void FrameSizer::setOuterHeight(int height) {
    height_ = height;
    apply(frame());
}

void FrameSizer::frameMayHaveChanged() {
    if (settled_ || (!width_ && !height_)) return;
    const QMargins now = frame();
    if (now != applied_) apply(now);
    // Once framed, the size is the player's to change.
    if (!now.isNull()) settled_ = true;
}

}  // namespace zclient::ui
