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
                                                         addressToUrl(request_->address()));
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
    core::runStartup(*this, reply);
    // The start page's request is under way: the connection stays in the
    // profile's pool without the hint's page.
    preconnect_.reset();
    // A close the player confirmed during a start-up box stands: the window never appears.
    if (window_.isCloseConfirmed()) return;
    window_.FormShow();
    done_ = true;
    emit done();
}

void Startup::updateGui(std::string_view descriptor) {
    window_.UpdateGUI(descriptor);
}

void Startup::setStartUrl(const std::string& url) {
    window_.setStartUrl(url);
}

std::string Startup::startUrl() const {
    return window_.startUrl();
}

void Startup::openInMainBrowser(const std::string& url) {
    // Closed by the player during a start-up box: nothing more to open.
    if (window_.isCloseConfirmed()) return;
    // The load begins just before the window's first show, in the same turn
    // of the loop: the engine's own widget, which the load makes, is then in
    // the window before it is on the screen (added to a window already shown,
    // it has the window system make the window anew). The window lays itself
    // out at its size before the load, so the page is read at it.
    window_.openInMainBrowser(url);
    window_.FormShow();
}

void Startup::showConnectionError() {
    window_.showConnectionError();
}

}  // namespace zclient::ui
