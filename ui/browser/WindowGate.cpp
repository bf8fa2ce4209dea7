#include "ui/browser/WindowGate.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <algorithm>
#include <chrono>
#include <optional>

namespace zclient::ui {

using Clock = core::WindowAllowance::Clock;

WindowGate::WindowGate() {
    reopen_.setSingleShot(true);
    reopen_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&reopen_, &QTimer::timeout, [this] {
        const auto next = allowance_.nextAt(Clock::now());
        if (!next) {
            setOpen(true);
            return;
        }
        reopen_.start(std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()));
    });
}

void WindowGate::add(QWebEnginePage& page) {
    pages_.emplace_back(&page);
    if (reopen_.isActive()) {
        page.settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    }
}

bool WindowGate::admit(bool byPlayer) {
    const Clock::time_point now = Clock::now();
    if (!allowance_.allow(now, byPlayer)) return false;
    // Spent: the engine answers the next ones itself, before they reach the
    // client. Asking it here, while the page's script still runs, stops even
    // the rest of a loop of calls.
    if (const auto next = allowance_.nextAt(now)) {
        setOpen(false);
        reopen_.start(std::chrono::ceil<std::chrono::milliseconds>(*next - now));
    }
    return true;
}

void WindowGate::setOpen(bool open) {
    pages_.erase(
        std::remove_if(pages_.begin(), pages_.end(), [](const auto& p) { return p.isNull(); }),
        pages_.end());
    for (const auto& page : pages_) {
        if (open) {
            page->settings()->resetAttribute(QWebEngineSettings::JavascriptCanOpenWindows);
        } else {
            page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        }
    }
}

}  // namespace zclient::ui
