#include "ui/browser/BrowserPage.h"

#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

#include "ui/browser/PagePermissions.h"
#include "ui/browser/ScriptDialogs.h"
#include "ui/browser/WindowGate.h"
#include "ui/common/qt_text.h"
#include "zclient/core/texts.h"

namespace zclient::ui {
namespace {

// How long after a click or key press a link counts as the player's.
constexpr int kGestureMs = 5000;

bool engineShows(const QUrl& url) {
    static const QStringList kSchemes = {"http", "https", "about",  "data",         "blob",
                                         "file", "qrc",   "chrome", "chrome-error", "view-source"};
    return kSchemes.contains(url.scheme().toLower());
}

QString errorPage(const QUrl& address) {
    const QString title = fromCoreText(core::kPageFailedTitle).toHtmlEscaped();
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
               "<body style=\"font-family:sans-serif;margin:2em\"><h2>%1</h2><p>%2</p>"
               "<p><code>%3</code></p></body></html>")
        .arg(title, fromCoreText(core::kPageFailedText).toHtmlEscaped(),
             address.toString().toHtmlEscaped());
}

}  // namespace

BrowserPage::BrowserPage(QWebEngineProfile& profile, QObject* parent, NotificationSites mayNotify)
    : QWebEnginePage(&profile, parent),
      gestureWindow_(0),
      dialogs_(new ScriptDialogs(*this)),
      windowGate_(std::make_shared<WindowGate>()) {
    windowGate_->add(*this);
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            &BrowserPage::onRenderProcessTerminated);
    answerPermissionRequests(*this, std::move(mayNotify));
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok) reloadingAfterCrash_ = false;
    });
}

void BrowserPage::noteUserGesture() {
    gestureWindow_.setRemainingTime(kGestureMs);
}

void BrowserPage::startBeforeShow() {
    // The engine's QQuickWidget comes into the view as the page begins: begun
    // now, it is in the window from its first mapping (why: ARCHITECTURE.md,
    // "native window recreated"). Every action begins the page first, and
    // this one does nothing else.
    triggerAction(NoWebAction);
}

void BrowserPage::closeDialogsThen(QObject* context, std::function<void()> done) {
    dialogs_->closeThen(context, std::move(done));
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType type) {
    // One window for each click or key press, as browsers have it: a loop
    // of window.open behind a click gets one window free and the rest count.
    const bool byPlayer = !gestureWindow_.hasExpired();
    if (byPlayer) gestureWindow_.setRemainingTime(0);
    if (!windowGate_->admit(byPlayer)) return nullptr;
    QWebEnginePage* opened = windowFactory_ ? windowFactory_(type) : nullptr;
    // A window the page opened on its own shares its allowance: a flood
    // cannot multiply through the windows it opens.
    if (auto* page = qobject_cast<BrowserPage*>(opened); page && !byPlayer) {
        page->windowGate_ = windowGate_;
        windowGate_->add(*page);
    }
    return opened;
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!engineShows(url)) {
        // mailto: and the like belong to the desktop, but only when the player
        // asked for them, and only once the player has said yes to that address.
        if (type == NavigationTypeLinkClicked && !gestureWindow_.hasExpired()) {
            emit externalAddressRequested(url);
        }
        return false;
    }
    if (isMainFrame) {
        lastAddress_ = url;
        if (!reloadingAfterCrash_) crashReloads_ = 0;
    }
    return true;
}

void BrowserPage::javaScriptAlert(const QUrl& origin, const QString& text) {
    dialogs_->alert(origin, text);
}

bool BrowserPage::javaScriptConfirm(const QUrl& origin, const QString& text) {
    return dialogs_->confirm(origin, text);
}

bool BrowserPage::javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                                   QString* result) {
    return dialogs_->prompt(origin, text, value, result);
}

void BrowserPage::onRenderProcessTerminated(RenderProcessTerminationStatus status, int) {
    if (status == NormalTerminationStatus) return;
    const QUrl address = lastAddress_.isEmpty() ? url() : lastAddress_;
    // The engine is still tearing the old process down: act on the next turn of the loop.
    reloadingAfterCrash_ = true;
    if (crashReloads_++ == 0) {
        QTimer::singleShot(0, this, [this, address] { load(address); });
    } else {
        QTimer::singleShot(0, this, [this, address] { setHtml(errorPage(address)); });
    }
}

QWebEngineProfile& configuredProfile(QWebEngineProfile& profile) {
    QWebEngineSettings* settings = profile.settings();
    // Game sounds play without a click first; the engine needs this said outright.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // PDFs (rules, prize lists) show in the engine's own viewer.
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    closeNotificationsUnseen(profile);
    // Nothing is saved behind the player's back.
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return profile;
}

void closeNotificationsUnseen(QWebEngineProfile& profile) {
    profile.setNotificationPresenter(
        [](std::unique_ptr<QWebEngineNotification> notification) { notification->close(); });
}

}  // namespace zclient::ui
