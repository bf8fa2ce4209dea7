#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/browser/PagePermissions.h"
#include "ui/browser/PagePrinter.h"
#include "ui/desktop/FrameSizer.h"

class QMenu;
class QMenuBar;
class QTimer;
class QUrl;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace zclient::core {
struct ApplyResult;
struct FirstShow;
}  // namespace zclient::core

namespace zclient::ui {

class BrowserView;

class BrowserPage;
class DesktopIntegration;
struct LaunchTokens;
class SimpleStatusBar;
class TForm1;
class TMyMenuItem;

// The main window: the game's pages in a browser, the server's menus on the
// menu bar, the loading percentage on the status bar, and the tray icon.
// Its start is Startup's.
class TfrmZClient : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmZClient(QWebEngineProfile& profile, QWidget* parent = nullptr);
    ~TfrmZClient() override;

    // The window's first show, once the start's boxes are answered: at the
    // descriptor's size, loading its start page, with its tray icon.
    void FormShow(const core::FirstShow& first);
    // Builds the descriptor's menus on the menu bar; returns what else it decided.
    core::ApplyResult UpdateGUI(std::string_view descriptor);
    // The start's boxes, before the window is on the screen: each opens and
    // returns at once, and `answered` runs once the player has answered it.
    void showConnectionError(std::function<void()> answered);
    void showUpdateGuiError(std::function<void()> answered);
    void MyMenuItemClick(TMyMenuItem* sender);
    void FormCloseQuery(QCloseEvent* event);
    void WebBrowser1TitleChange(const QString& text);
    void WebBrowser1ProgressChange(int progress, int progressMax);
    void Gizle1Click();
    void Goster1Click();
    void erket1Click();
    void Kapat1Click();
    void JvTrayIcon1Click();
    // A page led the player to another program's address: ask before it goes to the desktop.
    void askToOpenExternal(const QUrl& url);

    // The player started the client again: this one comes back as "Goster"
    // brings it, in front past focus-stealing prevention, with that start's
    // startup id or XDG activation token.
    void bringBack(const LaunchTokens& tokens);

    QWebEngineProfile& profile() const { return profile_; }
    // The descriptor's address: with the start page, the game's own site.
    void setDescriptorAddress(const std::string& address) { descriptorAddress_ = address; }
    // A page of the game's own site: its notifications come to the tray.
    bool isGameSite(const QUrl& origin) const;

    // The pop-up windows opened so far, closed ones included, oldest first.
    std::vector<TForm1*> popups() const;

    // Every message box passes through here just before it opens, so that
    // tests can read it and answer it.
    void setMessageBoxHook(std::function<void(QMessageBox&)> hook) {
        messageBoxHook_ = std::move(hook);
    }
    // Likewise every print dialog, of the main window's page and the pop-ups'.
    void setPrintDialogHook(PrintDialogHook hook) { *printDialogHook_ = std::move(hook); }

signals:
    // The player confirmed the close; the program ends.
    void closed();
    // The start page loaded a moment ago and is on the screen: what must not
    // slow the start may begin.
    void startPageSettled();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void openInMainBrowser(const std::string& url);
    // Back on the screen and in front, with its pop-ups, from the tray or the taskbar.
    void restore();
    // The game's own site, for the pages the main window and its pop-ups make.
    NotificationSites gameSites() const;
    TForm1* newPopup();
    void showRefusedDownload(QWebEngineDownloadRequest* download);
    int showMessageBox(QMessageBox::Icon icon, std::string_view caption, std::string_view text,
                       QMessageBox::StandardButtons buttons);
    void openStartUpBox(QMessageBox::Icon icon, std::string_view caption, std::string_view text,
                        std::function<void()> answered);

    QWebEngineProfile& profile_;
    std::string FStartURL;
    std::string descriptorAddress_;

    BrowserView* WebBrowser1;
    BrowserPage* page_;
    SimpleStatusBar* StatusBar1;
    QMenuBar* MainMenu1;
    QMenu* Dos1;
    QAction* Profl1;
    QAction* Gizle1;
    QAction* N1;
    QAction* erket1;
    // The tray icon and its menu, PopupMenu1 and JvTrayIcon1.
    DesktopIntegration* tray_;
    QTimer* progressShown_;
    int pendingProgress_ = 0;

    FrameSizer sizer_;
    bool askingExternal_ = false;
    // Open while its answer is awaited; it stands alone, and goes with the window.
    std::unique_ptr<QMessageBox> startUpBox_;
    std::vector<QPointer<TForm1>> popups_;
    // Where the window was as it went to the tray, frame excluded; empty while
    // it is not there.
    std::optional<QPoint> placeInTray_;
    std::function<void(QMessageBox&)> messageBoxHook_;
    std::shared_ptr<PrintDialogHook> printDialogHook_ = std::make_shared<PrintDialogHook>();
};

}  // namespace zclient::ui
