#include "zclient/core/window_allowance.h"

namespace zclient::core {

WindowAllowance::WindowAllowance(int windows, Clock::duration period)
    : windows_(windows < 1 ? 1 : windows), period_(period) {}

void WindowAllowance::forget(Clock::time_point now) {
    while (!opened_.empty() && now - opened_.front() >= period_) opened_.pop_front();
}

bool WindowAllowance::left(Clock::time_point now) {
    forget(now);
    return static_cast<int>(opened_.size()) < windows_;
}

bool WindowAllowance::allow(Clock::time_point now, bool byPlayer) {
    if (byPlayer) return true;
    if (!left(now)) return false;
    opened_.push_back(now);
    return true;
}

std::optional<WindowAllowance::Clock::time_point> WindowAllowance::nextAt(Clock::time_point now) {
    if (left(now)) return std::nullopt;
    // Full: room comes back when the oldest counted window leaves the period.
    return opened_.front() + period_;
}

}  // namespace zclient::core
