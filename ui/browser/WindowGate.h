#pragma once

#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

#include "zclient/core/window_allowance.h"

class QWebEnginePage;

namespace zclient::ui {

// Holds pages to their allowance of windows opened on their own. Once it is
// spent the engine itself refuses them, so that `window.open` gets null as
// for a blocked pop-up, until the allowance has room again; windows the
// player clicked for still open, the engine letting them through.
class WindowGate {
public:
    WindowGate();
    WindowGate(const WindowGate&) = delete;
    WindowGate& operator=(const WindowGate&) = delete;

    // Puts a page behind this gate.
    void add(QWebEnginePage& page);
    // Whether a window the page asks for may open now; `byPlayer` when the
    // player clicked or pressed a key in the page just before.
    bool admit(bool byPlayer);

private:
    void setOpen(bool open);

    core::WindowAllowance allowance_;
    std::vector<QPointer<QWebEnginePage>> pages_;
    QTimer reopen_;
};

}  // namespace zclient::ui
