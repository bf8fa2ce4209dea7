#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/DescriptorRequest.h"
#include "ui/browser/PagePrinter.h"
#include "ui/desktop/FrameSizer.h"
#include "zclient/core/http_fetch.h"
#include "zclient/core/startup.h"

class QMenu;
class QMenuBar;
class QTimer;
class QUrl;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace zclient::ui {

class BrowserView;

class BrowserPage;
struct LaunchTokens;
class SimpleStatusBar;
class StartPageHold;
class TForm1;
class TMyMenuItem;

// What the program entry hands the main window.
struct ClientOptions {
    std::vector<std::string> args;  // the command line after the program name, as typed
    std::string serverUrl;          // the descriptor server's base address
    core::HttpLimits httpLimits;
    // The descriptor request when the program entry sent it early; without
    // one the show handler sends its own.
    std::unique_ptr<DescriptorRequest> descriptorRequest = nullptr;
    // The window waits for its start page at most this long after the page
    // was asked for; the player sees it then, loaded or not.
    std::chrono::milliseconds startPageWait{400};
};

// The main window: the game's pages in a browser, the server's menus on the
// menu bar, the loading percentage on the status bar, and the tray icon.
class TfrmZClient : public QMainWindow, private core::StartupHost {
    Q_OBJECT
public:
    TfrmZClient(ClientOptions options, QWebEngineProfile& profile, QWidget* parent = nullptr);
    ~TfrmZClient() override;

    void FormShow();
    void UpdateGUI(std::string_view descriptor);
    void MyMenuItemClick(TMyMenuItem* sender);
    void FormCloseQuery(QCloseEvent* event);
    void WebBrowser1TitleChange(const QString& text);
    void WebBrowser1ProgressChange(int progress, int progressMax);
    void Gizle1Click();
    void Goster1Click();
    void erket1Click();
    void Kapat1Click();
    void JvTrayIcon1Click(QSystemTrayIcon::ActivationReason reason);
    // A page led the player to another program's address: ask before it goes to the desktop.
    void askToOpenExternal(const QUrl& url);

    // The player started the client again: this one comes back as "Goster"
    // brings it, in front, with the desktop's leave from that start.
    void bringBack(const LaunchTokens& tokens);

    void setOuterWidth(int width) { sizer_.setOuterWidth(width); }
    void setOuterHeight(int height) { sizer_.setOuterHeight(height); }
    void setStartUrl(const std::string& url) override { FStartURL = url; }
    std::string startUrl() const override { return FStartURL; }

    bool isHiddenToTray() const { return hiddenToTray_; }
    // The player confirmed the close: the program is ending.
    bool isCloseConfirmed() const { return closeConfirmed_; }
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

protected:
    // The window's "about to be shown" moment: before it is mapped at all.
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    core::FetchResult fetchDescriptor(const std::string& address) override;
    void updateGui(std::string_view descriptor) override { UpdateGUI(descriptor); }
    void openInMainBrowser(const std::string& url) override;
    void showConnectionError() override;

    void buildMenus();
    void showTrayIcon();
    void startPageLoaded();
    bool holdBackForStartPage();
    void dropStartPageHold();
    void appeared();
    TForm1* newPopup();
    void restore();
    void showRefusedDownload(QWebEngineDownloadRequest* download);
    int showMessageBox(QMessageBox::Icon icon, std::string_view caption, std::string_view text,
                       QMessageBox::StandardButtons buttons);

    ClientOptions options_;
    QWebEngineProfile& profile_;
    std::string FStartURL;

    BrowserView* WebBrowser1;
    BrowserPage* page_;
    SimpleStatusBar* StatusBar1;
    QMenuBar* MainMenu1;
    QMenu* Dos1;
    QAction* Profl1;
    QAction* Gizle1;
    QAction* N1;
    QAction* erket1;
    QMenu* PopupMenu1;
    QAction* Goster1;
    QAction* N2;
    QAction* Kapat1;
    // Made as it first shows (showTrayIcon).
    QSystemTrayIcon* JvTrayIcon1 = nullptr;
    QTimer* progressShown_;
    int pendingProgress_ = 0;

    FrameSizer sizer_;
    bool started_ = false;
    bool startupDone_ = false;
    // The start page: when it was asked for, and whether it has loaded.
    std::chrono::steady_clock::time_point startPageAsked_{};
    bool startPageLoaded_ = false;
    bool appeared_ = false;
    std::unique_ptr<StartPageHold> startPageHold_;
    bool hiddenToTray_ = false;
    bool closeConfirmed_ = false;
    bool askingExternal_ = false;
    std::vector<QPointer<TForm1>> popups_;
    std::vector<QPointer<TForm1>> hiddenWithMain_;
    std::function<void(QMessageBox&)> messageBoxHook_;
    std::shared_ptr<PrintDialogHook> printDialogHook_ = std::make_shared<PrintDialogHook>();
};

}  // namespace zclient::ui
