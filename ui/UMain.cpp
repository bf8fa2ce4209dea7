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
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <functional>
#include <utility>

#include "ui/AccessKeys.h"
#include "ui/AppIcon.h"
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
#include "zclient/core/descriptor.h"
#include "zclient/core/downloads.h"
#include "zclient/core/item_command.h"
#include "zclient/core/texts.h"

namespace zclient::ui {
namespace {

// Longer addresses are cut in the question: the box must fit the screen.
constexpr qsizetype kMaxShownAddress = 300;

// The tray icon comes once the start page has loaded, so that it does not
// hold up the first page, and at the latest this long after the window.
constexpr int kTrayIconLatestMs = 800;

// Once the start page is in, the memory the start freed goes back to the
// system, a moment later, once the page's own start is over too.
constexpr int kStartMemoryMs = 1000;

// The loading percentage reaches the status bar at most this often. Each new
// text repaints the whole window, pages and all; painted the moment a page
// starts, it held up that page's own request to the server.
constexpr int kProgressShownMs = 100;

QAction* addEntry(QMenu& list, const char* name, std::string_view caption) {
    auto* entry = new QAction(&list);
    entry->setObjectName(QString::fromLatin1(name));
    setCaption(*entry, std::string(caption));
    list.addAction(entry);
    return entry;
}

// Lays a window out at its size while it is still off the screen, as its
// first show would, and tells each widget its size at once rather than when
// it is shown.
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

// Holds the main window back until its start page has loaded or the wait is
// over, and calls `appear` then. A box or a pop-up of the page's stands over
// the main window, never alone: the first other window of the program about
// to show calls `appear` at once, before it shows.
class StartPageHold : public QObject {
public:
    StartPageHold(const QWidget& main, QWebEnginePage& page, std::chrono::milliseconds wait,
                  std::function<void()> appear)
        : main_(main), appear_(std::move(appear)) {
        QTimer::singleShot(wait, this, &StartPageHold::end);
        connect(&page, &QWebEnginePage::loadFinished, this, &StartPageHold::end);
        QCoreApplication::instance()->installEventFilter(this);
    }

    // The window was shown or hidden by other means: nothing more to do.
    void disarm() {
        appear_ = nullptr;
        QCoreApplication::instance()->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched != &main_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            end();
        }
        return false;
    }

private:
    void end() {
        if (appear_) std::exchange(appear_, nullptr)();
    }

    const QWidget& main_;
    std::function<void()> appear_;
};

TfrmZClient::TfrmZClient(ClientOptions options, QWebEngineProfile& profile, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      profile_(configuredProfile(profile)),
      WebBrowser1(new BrowserView(this)),
      page_(new BrowserPage(profile_, WebBrowser1)),
      StatusBar1(new SimpleStatusBar(this)),
      MainMenu1(new QMenuBar(this)),
      Dos1(new QMenu(MainMenu1)),
      PopupMenu1(new QMenu(this)),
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
        popup->show();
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
    connect(page_, &QWebEnginePage::loadFinished, this, &TfrmZClient::startPageLoaded,
            Qt::SingleShotConnection);
    connect(&profile_, &QWebEngineProfile::downloadRequested, this,
            &TfrmZClient::showRefusedDownload);
}

TfrmZClient::~TfrmZClient() = default;

void TfrmZClient::showTrayIcon() {
    // Made only now: on Linux making it asks the desktop's bus for a tray, a
    // wait the start page's load has no need of.
    if (!JvTrayIcon1) {
        JvTrayIcon1 = new QSystemTrayIcon(appIcon(), this);
        JvTrayIcon1->setObjectName(QStringLiteral("JvTrayIcon1"));
        JvTrayIcon1->setContextMenu(PopupMenu1);
        connect(JvTrayIcon1, &QSystemTrayIcon::activated, this, &TfrmZClient::JvTrayIcon1Click);
    }
    JvTrayIcon1->show();
}

void TfrmZClient::startPageLoaded() {
    startPageLoaded_ = true;
    // Loaded before the window appeared: the icon follows the window (appeared).
    if (isVisible()) showTrayIcon();
    QTimer::singleShot(kStartMemoryMs, this, [] { handBackFreedMemory(); });
}

void TfrmZClient::buildMenus() {
    Dos1->setObjectName(QStringLiteral("Dos1"));
    Dos1->setSeparatorsCollapsible(true);
    Dos1->menuAction()->setObjectName(QStringLiteral("Dos1Entry"));
    setCaption(*Dos1->menuAction(), std::string(core::kMainMenuCaption));
    Profl1 = addEntry(*Dos1, "Profl1", core::kSeparatorCaption);
    Gizle1 = addEntry(*Dos1, "Gizle1", core::kHideCaption);
    N1 = addEntry(*Dos1, "N1", core::kSeparatorCaption);
    erket1 = addEntry(*Dos1, "erket1", core::kCloseCaption);
    MainMenu1->addMenu(Dos1);

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setSeparatorsCollapsible(true);
    Goster1 = addEntry(*PopupMenu1, "Goster1", core::kShowCaption);
    N2 = addEntry(*PopupMenu1, "N2", core::kSeparatorCaption);
    Kapat1 = addEntry(*PopupMenu1, "Kapat1", core::kCloseCaption);

    for (QWidget* list : {static_cast<QWidget*>(MainMenu1), static_cast<QWidget*>(Dos1),
                          static_cast<QWidget*>(PopupMenu1)}) {
        refreshAccessKeys(*list);
    }

    connect(Gizle1, &QAction::triggered, this, &TfrmZClient::Gizle1Click);
    connect(erket1, &QAction::triggered, this, &TfrmZClient::erket1Click);
    connect(Goster1, &QAction::triggered, this, &TfrmZClient::Goster1Click);
    connect(Kapat1, &QAction::triggered, this, &TfrmZClient::Kapat1Click);
}

void TfrmZClient::setVisible(bool visible) {
    // Shown or hidden now, by whatever means, it waits for its page no longer.
    dropStartPageHold();
    // The start-up sequence runs while the window is still off the screen, so
    // its boxes come first and the window appears at the descriptor's size.
    const bool firstShow = visible && !started_;
    if (visible) {
        FormShow();
        // A close the player confirmed during start-up stands: the window never appears.
        if (closeConfirmed_) return;
        sizer_.beforeFirstShow();
        if (firstShow && holdBackForStartPage()) return;
    }
    QMainWindow::setVisible(visible);
    if (visible) appeared();
}

void TfrmZClient::appeared() {
    if (appeared_) return;
    appeared_ = true;
    QTimer::singleShot(startPageLoaded_ ? 0 : kTrayIconLatestMs, this, &TfrmZClient::showTrayIcon);
}

bool TfrmZClient::holdBackForStartPage() {
    // The window's first paint takes the UI thread for a while, and the engine
    // needs that thread at each step of the page's load: shown first, the
    // window held its start page back by as long as it painted. So it appears
    // with its page loaded, or once the wait is over. The event loop runs
    // meanwhile, as ever: the program is ready for a second start and for
    // the page's own boxes.
    if (startPageAsked_ == std::chrono::steady_clock::time_point{} || startPageLoaded_) {
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        startPageAsked_ + options_.startPageWait - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) return false;
    startPageHold_ =
        std::make_unique<StartPageHold>(*this, *page_, left, [this] { setVisible(true); });
    return true;
}

void TfrmZClient::dropStartPageHold() {
    if (!startPageHold_) return;
    startPageHold_->disarm();
    // It may be the caller, further up.
    startPageHold_.release()->deleteLater();
}

void TfrmZClient::closeEvent(QCloseEvent* event) {
    FormCloseQuery(event);
}

void TfrmZClient::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    sizer_.frameMayHaveChanged();
}

void TfrmZClient::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    sizer_.frameMayHaveChanged();
}

void TfrmZClient::FormShow() {
    // Hiding to the tray takes the window off the screen but leaves it shown
    // to the player, so only the first show starts the client.
    if (started_) return;
    started_ = true;
    core::runStartup(*this, options_.args, options_.serverUrl);
    startupDone_ = true;
}

core::FetchResult TfrmZClient::fetchDescriptor(const std::string& address) {
    // The request sent early is for the same command line and server, so for
    // the same address; it is used once, and one for another address never.
    std::unique_ptr<DescriptorRequest> request = std::move(options_.descriptorRequest);
    if (!request || request->address() != address) {
        request = std::make_unique<DescriptorRequest>(address, options_.httpLimits);
    }
    return request->take();
}

void TfrmZClient::openInMainBrowser(const std::string& url) {
    // The engine lays a page out at the size its view has when the load
    // begins, and takes a new size only once the window has drawn a frame or
    // more: the start page, loaded before the window appears, would read
    // 100 px wide as its script runs, and a game that measures its table
    // then would draw it that small. So the window takes its size first.
    const bool beforeFirstShow = !startupDone_ && !isVisible();
    if (beforeFirstShow) {
        sizer_.beforeFirstShow();
        layOutUnshown(*this);
        startPageAsked_ = std::chrono::steady_clock::now();
    }
    page_->load(addressToUrl(url));
    // Newer engines read that size off their own widget in the view, which
    // the load shows: unsized, it left the page 0 x 0 until the window
    // appeared. It is sized now too, at the cost of making its drawing
    // surface before the page's request goes out.
    if (beforeFirstShow) layOutUnshown(*this);
}

void TfrmZClient::showConnectionError() {
    showMessageBox(QMessageBox::Critical, core::kConnectionErrorCaption, core::kConnectionErrorText,
                   QMessageBox::Ok);
}

void TfrmZClient::UpdateGUI(std::string_view descriptor) {
    MenuBarAdapter target(*this, *MainMenu1);
    const core::CaptionMatcher matcher(core::isFarEastLocale(toCoreText(QLocale::system().name())));
    const core::ApplyResult result = core::applyDescriptor(descriptor, target, matcher);
    for (QWidget* list : target.takeChangedLists()) refreshAccessKeys(*list);
    if (!result.ok()) {
        showMessageBox(QMessageBox::NoIcon, core::kAppTitle, core::kUpdateGuiErrorText,
                       QMessageBox::Ok);
    }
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
    auto* popup = new TForm1(profile_, this);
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
    closeConfirmed_ = true;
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
    if (hiddenToTray_) return;
    // Hidden before its icon came: the icon comes now, or nothing would bring it back.
    showTrayIcon();
    hiddenToTray_ = true;
    for (const auto& popup : popups_) {
        if (popup && popup->isVisible()) {
            hiddenWithMain_.push_back(popup);
            popup->hide();
        }
    }
    hide();
}

void TfrmZClient::Goster1Click() {
    restore();
}

void TfrmZClient::erket1Click() {
    close();
}

void TfrmZClient::Kapat1Click() {
    close();
}

void TfrmZClient::JvTrayIcon1Click(QSystemTrayIcon::ActivationReason reason) {
    // A double click is two presses, each already reported on its own.
    if (reason == QSystemTrayIcon::DoubleClick) return;
    // After a right click the tray menu is open, and the window coming back
    // would close it: the restore follows once the player is done with it.
    if (PopupMenu1->isVisible()) {
        connect(PopupMenu1, &QMenu::aboutToHide, this, &TfrmZClient::restore,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    restore();
}

void TfrmZClient::bringBack(const LaunchTokens& tokens) {
    // Until the start-up sequence is over the window is not the player's yet:
    // the start goes on and shows it.
    if (!startupDone_) return;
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

void TfrmZClient::restore() {
    const bool wasHidden = std::exchange(hiddenToTray_, false);
    if (wasHidden) {
        show();
        // A pop-up closed while hidden (its page closed it) stays closed.
        for (const auto& popup : hiddenWithMain_) {
            if (popup && !popup->isClosed()) popup->show();
        }
        hiddenWithMain_.clear();
    }
    if (!wasHidden && !isMinimized()) return;  // already on the screen: nothing to do
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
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

int TfrmZClient::showMessageBox(QMessageBox::Icon icon, std::string_view caption,
                                std::string_view text, QMessageBox::StandardButtons buttons) {
    // Until the window is on the screen a box of its own stands alone, and
    // the tray icon is what the client has on the screen besides: it comes now.
    if (!startupDone_) showTrayIcon();
    QWidget* owner = startupDone_ && isVisible() ? this : nullptr;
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
