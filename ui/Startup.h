#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <memory>

#include "ui/DescriptorRequest.h"
#include "zclient/core/http_fetch.h"
#include "zclient/core/startup.h"

namespace zclient::ui {

class ServerPreconnect;
class TfrmZClient;

// The client's start, as the player sees it: the descriptor request's reply
// arrives as an event; any box of the start-up comes first, standing alone;
// then the window takes the descriptor's size, appears once, and loads its
// start page. Nothing of it runs again when the window comes back from the
// tray.
class Startup : public QObject {
    Q_OBJECT
public:
    Startup(TfrmZClient& window, std::unique_ptr<DescriptorRequest> request,
            QObject* parent = nullptr);
    ~Startup() override;

signals:
    // The window is the player's: later starts may bring it back.
    void done();

private:
    void replyArrived();
    void show(const core::FirstShow& first);

    TfrmZClient& window_;
    std::unique_ptr<DescriptorRequest> request_;
    QFutureWatcher<core::FetchResult> reply_;
    // Only while the reply is on its way.
    std::unique_ptr<ServerPreconnect> preconnect_;
};

}  // namespace zclient::ui
