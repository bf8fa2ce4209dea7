#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace zclient::core {

// How many windows a page may open on its own, without the player's click or
// key press: a few now and then (a table invitation, a message), never a
// flood. Windows the player asked for are neither limited nor counted.
class WindowAllowance {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kWindows = 2;
    static constexpr Clock::duration kPeriod = std::chrono::seconds(10);

    explicit WindowAllowance(int windows = kWindows, Clock::duration period = kPeriod);

    // Whether a window may open at `now`; a window that may is counted unless
    // the player asked for it. Refused windows are not counted, so a page that
    // keeps trying gets its allowance back all the same.
    bool allow(Clock::time_point now, bool byPlayer);
    // Whether the page may open one more window on its own at `now`.
    bool left(Clock::time_point now);
    // When the next window on its own may open; nullopt while one may now.
    std::optional<Clock::time_point> nextAt(Clock::time_point now);

private:
    void forget(Clock::time_point now);

    int windows_;
    Clock::duration period_;
    std::deque<Clock::time_point> opened_;  // the counted windows of the last period, oldest first
};

}  // namespace zclient::core
