#include "ui/Startup.h"

#include <utility>

#include "ui/UMain.h"
#include "ui/browser/ServerPreconnect.h"
#include "ui/common/qt_text.h"
#include "zclient/core/address.h"

namespace zclient::ui {

Startup::Startup(TfrmZClient& window, std::unique_ptr<DescriptorRequest> request, QObject* parent)
    : QObject(parent), window_(window), request_(std::move(request)) {
    connect(&reply_, &QFutureWatcherBase::finished, this, &Startup::replyArrived);
    // A reply not in yet is a server some way off: its connection is opened
    // while the reply travels, for the start page that follows it. A reply
    // already in leaves the engine's start to the main page alone.
    if (!request_->reply().isFinished() && core::isWebAddress(request_->address())) {
        preconnect_ = std::make_unique<ServerPreconnect>(window_.profile(),
                                                         addressToUrl(request_->address()), *this);
    }
    // In already or not, the reply comes as an event once the loop runs.
    reply_.setFuture(request_->reply());
}

Startup::~Startup() = default;

void Startup::replyArrived() {
    // The request's thread has ended: nothing of it is left to wait for.
    const core::FetchResult reply = reply_.result();
    window_.setDescriptorAddress(request_->address());
    request_.reset();
    // A box goes first, and the window follows once the player has answered
    // it; a close confirmed meanwhile ends the program, and the box with it.
    if (!reply.ok) {
        window_.showConnectionError([this] { show(core::FirstShow()); });
        return;
    }
    const core::ApplyResult applied = window_.UpdateGUI(reply.body);
    const core::FirstShow first = core::firstShow(applied);
    if (!applied.ok()) {
        window_.showUpdateGuiError([this, first] { show(first); });
        return;
    }
    show(first);
}

void Startup::show(const core::FirstShow& first) {
    window_.FormShow(first);
    // The start page's request is under way: the connection stays in the
    // profile's pool without the hint's page.
    preconnect_.reset();
    emit done();
}

}  // namespace zclient::ui
