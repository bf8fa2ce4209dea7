#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zclient::core {

inline constexpr std::string_view kStopBoxesText = "Bu sayfanin yeni kutu acmasini engelle";
inline constexpr std::string_view kLeavePageText =
    "Bu sayfadan ayrilmak istiyor musunuz? Yaptiginiz degisiklikler kaydedilmeyebilir.";

// A page's box is captioned with the client and the page's host: "Zelvan
// Okey - " and the host, or the client alone for a page without a host.
std::string dialogCaption(std::string_view host);

// Which boxes (alert, confirm, prompt) a page gets. A page that shows box
// after box is offered, from its second box in a short while on, to have
// them stopped; a stopped page's boxes answer at once, as cancelled, until
// the page loads again.
class ScriptDialogPolicy {
public:
    using Clock = std::chrono::steady_clock;

    // A box closed this long before the next counts as part of a run.
    static constexpr Clock::duration kRunGap = std::chrono::seconds(3);

    enum class Box {
        Plain,           // shown as it is
        WithStopChoice,  // shown with the choice to stop the page's boxes
        Stopped,         // not shown: answered as cancelled
    };

    // What the page's next box, asked for at `now`, gets.
    Box next(Clock::time_point now) const;
    // The player closed the box at `now`; `stop` when they asked for no more.
    void closed(Clock::time_point now, bool stop);
    // The page loaded a new document: its boxes start afresh.
    void pageLoaded();

    bool stopped() const { return stopped_; }

private:
    std::optional<Clock::time_point> lastClosed_;
    bool stopped_ = false;
};

}  // namespace zclient::core
