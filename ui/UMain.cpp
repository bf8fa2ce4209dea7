#include "ui/UMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNotification>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>
#include <optional>

#include "ui/AccessKeys.h"
#include "ui/DesktopIntegration.h"
#include "ui/MenuBarAdapter.h"
#include "ui/MyMenuItem.h"
#include "ui/SimpleStatusBar.h"
#include "ui/UClientFrm.h"
#include "ui/browser/BrowserPage.h"
#include "ui/browser/BrowserView.h"
#include "ui/browser/FullScreen.h"
#include "ui/common/WindowLook.h"
#include "ui/common/qt_text.h"
#include "ui/desktop/FreedMemory.h"
#include "ui/desktop/WindowActivation.h"
#include "zclient/core/access_keys.h"
#include "zclient/core/address.h"
#include "zclient/core/descriptor.h"
#include "zclient/core/downloads.h"
#include "zclient/core/item_command.h"
#include "zclient/core/startup.h"
#include "zclient/core/texts.h"

namespace zclient::ui {
namespace {

// Longer addresses are cut in the question: the box must fit the screen.
constexpr qsizetype kMaxShownAddress = 300;

// Once the start page is in, the heap the start freed goes back to the
// system, a moment later, once the page's own start is over too: some 9 MiB
// of the client's memory as the evening begins.
constexpr int kStartMemoryMs = 1000;

// The loading percentage reaches the status bar at most this often. Each new
// text repaints the whole window, pages and all; painted the moment a page
// starts, it held up that page's own request to the server.
constexpr int kProgressShownMs = 100;

// Lays a window out at its size while it is still off the screen, as its
// first show would, and tells each widget its size at once: Qt holds a
// hidden widget's resize back until it is shown.
void layOutUnshown(QWidget& window) {
    if (QLayout* layout = window.layout()) layout->activate();
    // Parents come before their children, so each is sized before it lays out its own.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isWindow() || widget->isHidden()) continue;
        if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
            widget->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent resized(widget->size(), QSize());
            QCoreApplication::sendEvent(widget, &resized);
        }
        if (QLayout* layout = widget->layout()) layout->activate();
    }
}

}  // namespace

TfrmZClient::TfrmZClient(QWebEngineProfile& profile, QWidget* parent)
    : QMainWindow(parent),
      profile_(configuredProfile(profile)),
      WebBrowser1(new BrowserView(this)),
      page_(new BrowserPage(profile_, WebBrowser1, gameSites())),
      StatusBar1(new SimpleStatusBar(this)),
      MainMenu1(new QMenuBar(this)),
      Dos1(new QMenu(MainMenu1)),
      tray_(new DesktopIntegration(*this)),
      progressShown_(new QTimer(this)),
      sizer_(*this, FrameSizer::Missing::ScreenShare, FrameSizer::Place::ByWindowManager) {
    setObjectName(QStringLiteral("frmZClient"));
    setWindowTitle(fromCoreText(core::kAppTitle));
    applyWindowLook(*this);

    // The engine starts its work as soon as the view has a page, well before
    // the descriptor has arrived.
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setPage(page_);
    page_->setWindowFactory([this](QWebEnginePage::WebWindowType) -> QWebEnginePage* {
        TForm1* popup = newPopup();
        // The engine gives the returned page the opened contents at once, as
        // this returns: shown after that, the window comes with them.
        QMetaObject::invokeMethod(popup, &QWidget::show, Qt::QueuedConnection);
        return popup->page();
    });
    connect(page_, &BrowserPage::externalAddressRequested, this, &TfrmZClient::askToOpenExternal);
    new PagePrinter(*WebBrowser1, printDialogHook_);
    setCentralWidget(WebBrowser1);

    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    setStatusBar(StatusBar1);

    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);
    buildMenus();
    new FullScreen(*this, *page_, {MainMenu1, StatusBar1});
    // The smallest size is set once. Qt's X11 window gives the window manager
    // its size hints again whenever the smallest size its layout allows
    // changes, as it does once the window is maximized, and with them the
    // size the window has then as the one it asked for: un-maximized, the
    // window would keep the screen's size instead of the player's.
    setMinimumSize(minimumSizeHint());

    connect(WebBrowser1, &QWebEngineView::titleChanged, this, &TfrmZClient::WebBrowser1TitleChange);
    // The latest percentage goes up once the interval is over: the text
    // keeps pace with the page without a repaint for every step of it.
    progressShown_->setSingleShot(true);
    progressShown_->setInterval(kProgressShownMs);
    connect(WebBrowser1, &QWebEngineView::loadProgress, this, [this](int percent) {
        pendingProgress_ = percent;
        if (!progressShown_->isActive()) progressShown_->start();
    });
    connect(progressShown_, &QTimer::timeout, this,
            [this] { WebBrowser1ProgressChange(pendingProgress_, 100); });
    connect(
        page_, &QWebEnginePage::loadFinished, this,
        [this] {
            QTimer::singleShot(kStartMemoryMs, this, [this] {
                handBackFreedMemory();
                emit startPageSettled();
            });
        },
        Qt::SingleShotConnection);
    connect(&profile_, &QWebEngineProfile::downloadRequested, this,
            &TfrmZClient::showRefusedDownload);
    // The game's notifications come at the client's own tray icon. A window
    // on the screen but not in front asks for the player's attention too.
    profile_.setNotificationPresenter([this](std::unique_ptr<QWebEngineNotification> notification) {
        tray_->showNotification(std::move(notification));
        if (isVisible() && !isActiveWindow()) QApplication::alert(this);
    });
}

TfrmZClient::~TfrmZClient() {
    // The profile outlives the window.
    closeNotificationsUnseen(profile_);
}

NotificationSites TfrmZClient::gameSites() const {
    return [this](const QUrl& origin) { return isGameSite(origin); };
}

bool TfrmZClient::isGameSite(const QUrl& origin) const {
    const std::string site = toCoreText(origin.toString(QUrl::FullyEncoded));
    return core::isSameSite(site, descriptorAddress_) ||
           core::isSameSite(site, toCoreText(addressToUrl(FStartURL).toString(QUrl::FullyEncoded)));
}

void TfrmZClient::buildMenus() {
    Dos1->setObjectName(QStringLiteral("Dos1"));
    Dos1->setSeparatorsCollapsible(true);
    Dos1->menuAction()->setObjectName(QStringLiteral("Dos1Entry"));
    setCaption(*Dos1->menuAction(), std::string(core::kMainMenuCaption));
    Profl1 = addBuiltInEntry(*Dos1, "Profl1", core::kSeparatorCaption);
    Gizle1 = addBuiltInEntry(*Dos1, "Gizle1", core::kHideCaption);
    N1 = addBuiltInEntry(*Dos1, "N1", core::kSeparatorCaption);
    erket1 = addBuiltInEntry(*Dos1, "erket1", core::kCloseCaption);
    MainMenu1->addMenu(Dos1);
    refreshAccessKeys(*MainMenu1);
    refreshAccessKeys(*Dos1);

    connect(Gizle1, &QAction::triggered, this, &TfrmZClient::Gizle1Click);
    connect(erket1, &QAction::triggered, this, &TfrmZClient::erket1Click);
    connect(tray_, &DesktopIntegration::showRequested, this, &TfrmZClient::Goster1Click);
    connect(tray_, &DesktopIntegration::closeRequested, this, &TfrmZClient::Kapat1Click);
    connect(tray_, &DesktopIntegration::iconClicked, this, &TfrmZClient::JvTrayIcon1Click);
    connect(tray_, &DesktopIntegration::notificationClicked, this, &TfrmZClient::restore);
}

void TfrmZClient::FormShow(const core::FirstShow& first) {
    FStartURL = first.startUrl;
    // Mapped once, at its outer size: where the window manager tells the
    // frame in advance, it is taken in before the window appears.
    if (first.outerWidth) sizer_.setOuterWidth(*first.outerWidth);
    if (first.outerHeight) sizer_.setOuterHeight(*first.outerHeight);
    sizer_.beforeFirstShow();
    // The engine reads a page at the size its view has as the load begins,
    // and takes a new one only once the window has drawn: loaded at the
    // unshown view's 100x30, a game that measures its table draws it that small.
    layOutUnshown(*this);
    // The page begins before the show, in the same turn of the loop, so that
    // the engine's QQuickWidget is in the window from its first mapping.
    if (first.opensStartUrl) {
        openInMainBrowser(FStartURL);
    } else {
        page_->startBeforeShow();
    }
    show();
    tray_->showIcon();
}

void TfrmZClient::closeEvent(QCloseEvent* event) {
    FormCloseQuery(event);
}

void TfrmZClient::openInMainBrowser(const std::string& url) {
    page_->load(addressToUrl(url));
}

void TfrmZClient::showConnectionError(std::function<void()> answered) {
    openStartUpBox(QMessageBox::Critical, core::kConnectionErrorCaption, core::kConnectionErrorText,
                   std::move(answered));
}

void TfrmZClient::showUpdateGuiError(std::function<void()> answered) {
    openStartUpBox(QMessageBox::NoIcon, core::kAppTitle, core::kUpdateGuiErrorText,
                   std::move(answered));
}

core::ApplyResult TfrmZClient::UpdateGUI(std::string_view descriptor) {
    MenuBarAdapter target(*MainMenu1, [this](TMyMenuItem* chosen) { MyMenuItemClick(chosen); });
    const core::CaptionMatcher matcher(core::isFarEastLocale(toCoreText(QLocale::system().name())));
    const core::ApplyResult result = core::applyDescriptor(descriptor, target, matcher);
    for (QWidget* list : target.takeChangedLists()) refreshAccessKeys(*list);
    return result;
}

void TfrmZClient::MyMenuItemClick(TMyMenuItem* sender) {
    const core::ItemFields item = sender->fields();
    switch (core::decideItemAction(item)) {
        case core::ItemAction::OpenInMain:
            openInMainBrowser(item.actionUrl);
            break;
        case core::ItemAction::OpenPopup: {
            TForm1* popup = newPopup();
            popup->setOuterWidth(item.popupWidth);
            popup->setOuterHeight(item.popupHeight);
            popup->show();
            popup->Navigate(item.actionUrl);
            break;
        }
        case core::ItemAction::None:
            break;
    }
}

TForm1* TfrmZClient::newPopup() {
    auto* popup = new TForm1(profile_, this, gameSites());
    popups_.emplace_back(popup);
    popup->printWith(printDialogHook_);
    // Windows that the pop-up's page opens are the main window's too.
    popup->page()->setWindowFactory(page_->windowFactory());
    connect(popup->page(), &BrowserPage::externalAddressRequested, this,
            &TfrmZClient::askToOpenExternal);
    return popup;
}

std::vector<TForm1*> TfrmZClient::popups() const {
    std::vector<TForm1*> all;
    for (const auto& popup : popups_) {
        if (popup) all.push_back(popup);
    }
    return all;
}

void TfrmZClient::FormCloseQuery(QCloseEvent* event) {
    const int answer =
        showMessageBox(QMessageBox::Question, core::kConfirmCaption, core::kConfirmCloseText,
                       QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) {
        event->ignore();
        return;
    }
    event->accept();
    // The program ends: a start-up box still open goes, and the window never comes.
    startUpBox_.reset();
    emit closed();
}

void TfrmZClient::WebBrowser1TitleChange(const QString& text) {
    setWindowTitle(captionForTitle(text));
}

void TfrmZClient::WebBrowser1ProgressChange(int progress, int progressMax) {
    if (const auto text = core::progressText(progress, progressMax)) {
        StatusBar1->setSimpleText(fromCoreText(*text));
    }
}

void TfrmZClient::Gizle1Click() {
    // Without a tray nothing could bring the window back: it goes to the taskbar instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    if (isHidden()) return;
    placeInTray_ = geometry().topLeft();
    for (TForm1* popup : popups()) popup->hide();
    hide();
    tray_->tellWhereTheClientWent();
}

void TfrmZClient::Goster1Click() {
    restore();
}

void TfrmZClient::restore() {
    if (isHidden()) {
        // Only a window the tray took: before its first show the start shows it.
        if (!placeInTray_) return;
        // Where the player left it: shown again without a place of its own,
        // the window manager's placement policy would place it again. A
        // maximized or full-screen window is the window manager's to place.
        QWindow* handle = windowHandle();
        if (handle && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            handle->setPosition(*placeInTray_);
        placeInTray_.reset();
        show();
        // A pop-up closed while hidden (its page closed it) stays closed.
        for (TForm1* popup : popups()) popup->show();
    } else if (!isMinimized()) {
        return;  // already on the screen: nothing to do
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TfrmZClient::erket1Click() {
    close();
}

void TfrmZClient::Kapat1Click() {
    close();
}

void TfrmZClient::JvTrayIcon1Click() {
    restore();
}

void TfrmZClient::bringBack(const LaunchTokens& tokens) {
    prepareActivation(tokens);
    restore();
    bringToFront(*this, tokens);
}

void TfrmZClient::showRefusedDownload(QWebEngineDownloadRequest* download) {
    // The profile refuses every download; the player learns of it here, on
    // the main window's status bar, pop-ups having none of their own.
    // A percentage still waiting is older than this word, and must not cover it.
    progressShown_->stop();
    StatusBar1->setSimpleText(
        fromCoreText(core::downloadRefusedText(toCoreText(download->suggestedFileName()))));
}

void TfrmZClient::askToOpenExternal(const QUrl& url) {
    // One question at a time; a page that keeps asking gets no second box.
    if (askingExternal_) return;
    askingExternal_ = true;
    // Asked on the next turn of the loop, never inside the engine's navigation.
    QTimer::singleShot(0, this, [this, url] {
        // Encoded, so that the player reads exactly what would be opened.
        QString shown = url.toString(QUrl::FullyEncoded);
        if (shown.size() > kMaxShownAddress) shown = shown.left(kMaxShownAddress) + "...";
        const std::string text = std::string(core::kOpenExternalText) + "\n\n" + toCoreText(shown) +
                                 "\n\n" + std::string(core::kOpenExternalQuestion);
        const int answer = showMessageBox(QMessageBox::Question, core::kAppTitle, text,
                                          QMessageBox::Yes | QMessageBox::No);
        askingExternal_ = false;
        if (answer == QMessageBox::Yes) QDesktopServices::openUrl(url);
    });
}

void TfrmZClient::openStartUpBox(QMessageBox::Icon icon, std::string_view caption,
                                 std::string_view text, std::function<void()> answered) {
    // The window is not on the screen yet: the box stands alone, and the tray
    // icon is what the client has on the screen besides, so it comes first.
    tray_->showIcon();
    startUpBox_ = std::make_unique<QMessageBox>(icon, fromCoreText(caption), fromCoreText(text),
                                                QMessageBox::Ok);
    QMessageBox& box = *startUpBox_;
    box.setTextFormat(Qt::PlainText);
    connect(&box, &QDialog::finished, this, [this, answered = std::move(answered)] {
        // Still inside the box's own signal: it goes once that is over.
        startUpBox_.release()->deleteLater();
        answered();
    });
    if (messageBoxHook_) messageBoxHook_(box);
    box.open();
}

int TfrmZClient::showMessageBox(QMessageBox::Icon icon, std::string_view caption,
                                std::string_view text, QMessageBox::StandardButtons buttons) {
    QWidget* owner = isVisible() ? this : nullptr;
    QMessageBox box(icon, fromCoreText(caption), fromCoreText(text), buttons, owner);
    box.setTextFormat(Qt::PlainText);
    if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
    // A question that could start another program is answered no unless said otherwise.
    if (buttons & QMessageBox::No) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    }
    if (messageBoxHook_) messageBoxHook_(box);
    return box.exec();
}

}  // namespace zclient::ui
