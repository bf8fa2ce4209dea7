#pragma once

#include <QDeadlineTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>
#include <memory>
#include <utility>

#include "ui/browser/PagePermissions.h"

class QWebEngineProfile;

namespace zclient::ui {

class ScriptDialogs;
class WindowGate;

// A page as the game's pages expect a browser's to be: windows that pages
// open become windows of their own, permission prompts are declined, a dead
// render process is brought back once, and addresses the engine cannot show
// are offered to the desktop only when the player clicked them.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    using WindowFactory = std::function<QWebEnginePage*(WebWindowType type)>;

    // Pages of the sites `mayNotify` names may show notifications.
    BrowserPage(QWebEngineProfile& profile, QObject* parent, NotificationSites mayNotify = {});

    // Where windows that this page opens come from.
    void setWindowFactory(WindowFactory factory) { windowFactory_ = std::move(factory); }
    const WindowFactory& windowFactory() const { return windowFactory_; }
    // The player pressed a key or a button in the page: a link may now reach the desktop.
    void noteUserGesture();
    // Just before its window is shown: a page that has not begun begins now,
    // blank, as the engine would begin it once the window is on the screen.
    void startBeforeShow();
    // Runs `done` once no box of the page is open; an open one is answered
    // as cancelled. A page goes only this way while it may show a box.
    void closeDialogsThen(QObject* context, std::function<void()> done);

signals:
    // The player's click or key led to an address of another program.
    void externalAddressRequested(const QUrl& url);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& origin, const QString& text) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                          QString* result) override;

private:
    void onRenderProcessTerminated(RenderProcessTerminationStatus status, int exitCode);

    WindowFactory windowFactory_;
    QUrl lastAddress_;
    bool reloadingAfterCrash_ = false;
    int crashReloads_ = 0;
    QDeadlineTimer gestureWindow_;
    ScriptDialogs* dialogs_;
    std::shared_ptr<WindowGate> windowGate_;
};

// Gives the shared profile its settings for the game's pages; pages made
// before would keep the engine's defaults.
QWebEngineProfile& configuredProfile(QWebEngineProfile& profile);
// Notifications that reach the profile are closed unseen. The engine's own
// presenter, which a view sets on a profile without one, would show them at
// a tray icon of its own, a second one beside the client's.
void closeNotificationsUnseen(QWebEngineProfile& profile);

}  // namespace zclient::ui
