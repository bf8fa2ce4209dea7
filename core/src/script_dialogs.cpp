#include "zclient/core/script_dialogs.h"

#include "zclient/core/texts.h"

namespace zclient::core {

std::string dialogCaption(std::string_view host) {
    return host.empty() ? std::string(kAppTitle) : titleCaption(host);
}

ScriptDialogPolicy::Box ScriptDialogPolicy::next(Clock::time_point now) const {
    if (stopped_) return Box::Stopped;
    // Measured from the last answer, not the last box: however long the
    // player read a box, one that comes right after it is part of a run.
    if (lastClosed_ && now - *lastClosed_ < kRunGap) return Box::WithStopChoice;
    return Box::Plain;
}

void ScriptDialogPolicy::closed(Clock::time_point now, bool stop) {
    lastClosed_ = now;
    if (stop) stopped_ = true;
}

void ScriptDialogPolicy::pageLoaded() {
    lastClosed_.reset();
    stopped_ = false;
}

}  // namespace zclient::core
