#pragma once

#include <QMargins>
#include <optional>

class QWidget;

namespace zclient::ui {

// Gives a top-level window the outer size it was asked for, frame included.
// The window manager tells the frame only once it has framed the window, so a
// size asked for before then is applied again as soon as the frame is known.
class FrameSizer {
public:
    explicit FrameSizer(QWidget& window) : window_(window) {}

    void setOuterWidth(int width);
    void setOuterHeight(int height);
    // From the window's move, resize and show events.
    void frameMayHaveChanged();

private:
    QMargins frame() const;
    void apply(const QMargins& frame);

    QWidget& window_;
    std::optional<int> width_;
    std::optional<int> height_;
    QMargins applied_;
    bool settled_ = false;
};

}  // namespace zclient::ui
