#include <qpa/qwindowsysteminterface.h>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/engine_hints.h"
#include "tests/ui/page_ready.h"
#include "tests/ui/qt_test_main.h"
#include "tests/ui/site.h"
#include "tests/ui/started_client.h"
#include "ui/DescriptorRequest.h"
#include "ui/MyMenuItem.h"
#include "ui/SimpleStatusBar.h"
#include "ui/UClientFrm.h"
#include "ui/UMain.h"
#include "ui/common/WindowLook.h"
#include "ui/common/qt_text.h"
#include "zclient/core/window_size.h"

using zclient::testing::kDescriptorPath;
using zclient::testing::Reply;
using zclient::testing::Site;
using zclient::ui::DescriptorRequest;
using zclient::ui::TForm1;
using zclient::ui::TfrmZClient;
using zclient::ui::TMyMenuItem;

namespace {

// Counts the player's presses that reach a widget.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
            ++presses;
        return QObject::eventFilter(watched, event);
    }
};

// Calls `shown` for every window of the program about to show.
class WindowsShown : public QObject {
public:
    explicit WindowsShown(std::function<void(QWidget&)> shown) : shown_(std::move(shown)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            shown_(*static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QWidget&)> shown_;
};

struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool windowUp;  // the main window on the screen while the box was
};

QStringList texts(const QList<QAction*>& entries) {
    QStringList out;
    for (const QAction* entry : entries)
        out << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    return out;
}

// The engine's own widget, which it adds to a browser view as the page
// begins, is in the window.
bool hasEnginesWidget(const QWidget& window) {
    const auto* view = window.findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    const QList<QWidget*> inView = view ? view->findChildren<QWidget*>() : QList<QWidget*>();
    return std::any_of(inView.begin(), inView.end(),
                       [](const QWidget* widget) { return widget->inherits("QQuickWidget"); });
}

bool trayShown(const QWidget& window) {
    const auto* tray = window.findChild<QSystemTrayIcon*>(QStringLiteral("JvTrayIcon1"));
    return tray && tray->isVisible();
}

}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT

private:
    // A main window starting on the site, with every message box recorded
    // and answered with `answer` (the first button when none is given).
    std::unique_ptr<TfrmZClient> window(Site& site, std::vector<std::string> args = {},
                                        std::unique_ptr<DescriptorRequest> early = nullptr) {
        auto w = std::make_unique<TfrmZClient>(*profile_);
        zclient::testing::start(*w, site, args, std::move(early));
        TfrmZClient* main = w.get();
        w->setMessageBoxHook([this, main](QMessageBox& box) {
            const std::size_t at = boxes_.size();
            boxes_.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
                              main->isVisible()});
            const QMessageBox::StandardButton answer =
                answers_.empty() ? QMessageBox::Ok : answers_.front();
            if (!answers_.empty()) answers_.erase(answers_.begin());
            QMetaObject::invokeMethod(
                &box,
                [this, main, at, &box, answer] {
                    // As the player answers it, the box is up.
                    if (main->isVisible()) boxes_[at].windowUp = true;
                    if (answer == QMessageBox::Escape) {
                        QTest::keyClick(&box, Qt::Key_Escape);
                    } else {
                        box.button(answer)->click();
                    }
                },
                Qt::QueuedConnection);
        });
        return w;
    }

    static QMenuBar* bar(TfrmZClient& w) {
        return w.findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
    }
    static QMenu* menu(TfrmZClient& w, int index) { return bar(w)->actions().at(index)->menu(); }
    static QWebEngineView* browser(QWidget& w) {
        return w.findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    }
    static TMyMenuItem* item(QMenu* list, const QString& text) {
        for (QAction* entry : list->actions()) {
            if (entry->text().remove(QLatin1Char('&')) == text)
                return qobject_cast<TMyMenuItem*>(entry);
        }
        return nullptr;
    }

    std::unique_ptr<QWebEngineProfile> profile_;
    std::vector<Box> boxes_;
    std::vector<QMessageBox::StandardButton> answers_;

private slots:
    void init() {
        profile_ = std::make_unique<QWebEngineProfile>();  // off the record
        boxes_.clear();
        answers_.clear();
    }

    void cleanup() {
        // Pages go before their profile.
        QTest::qWait(0);
        profile_.reset();
    }

    void builtInMenusInOrderWithAccessKeys() {
        Site site;
        site.descriptor("");
        auto w = window(site);

        const QList<QAction*> top = bar(*w)->actions();
        QCOMPARE(texts(top), QStringList{"&Zelvan"});
        QMenu* dos1 = w->findChild<QMenu*>(QStringLiteral("Dos1"));
        QCOMPARE(top.front()->menu(), dos1);
        QStringList names;
        for (QAction* entry : dos1->actions()) names << entry->objectName();
        QCOMPARE(names, (QStringList{"Profl1", "Gizle1", "N1", "erket1"}));
        QCOMPARE(texts(dos1->actions()), (QStringList{"-", "&Gizle!", "-", "&Kapat"}));

        QMenu* tray = w->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        names.clear();
        for (QAction* entry : tray->actions()) names << entry->objectName();
        QCOMPARE(names, (QStringList{"Goster1", "N2", "Kapat1"}));
        QCOMPARE(texts(tray->actions()), (QStringList{"&Goster", "-", "&Kapat"}));

        for (const char* name : {"WebBrowser1", "StatusBar1"}) {
            QVERIFY2(w->findChild<QObject*>(QString::fromLatin1(name)), name);
        }
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey"));
        QCOMPARE(w->findChild<zclient::ui::SimpleStatusBar*>()->simpleText(), QString());
        // A leading separator stays hidden until an entry stands above it.
        QVERIFY(dos1->actionGeometry(w->findChild<QAction*>(QStringLiteral("Profl1"))).isEmpty());
    }

    void theTrayIconComesWithTheWindowOrWithAStartUpBox_data() {
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<bool>("box");
        QTest::newRow("start page") << QStringLiteral("StartURL={base}/start.html\n") << false;
        QTest::newRow("start-up box") << QStringLiteral("AppWidth=x\n") << true;
    }
    void theTrayIconComesWithTheWindowOrWithAStartUpBox() {
        QFETCH(QString, descriptor);
        QFETCH(bool, box);
        Site site;
        site.page("/start.html", "Lobi");
        site.descriptor(descriptor.toStdString());
        auto w = window(site);
        bool shownWithTheBox = false;
        w->setMessageBoxHook([&](QMessageBox& shown) {
            shownWithTheBox = trayShown(*w);
            QMetaObject::invokeMethod(&shown, &QMessageBox::accept, Qt::QueuedConnection);
        });
        QVERIFY(!trayShown(*w));

        QVERIFY(zclient::testing::started(*w));
        QCOMPARE(shownWithTheBox, box);
        QVERIFY(trayShown(*w));
        if (!box) QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
    }

    // The window appears once, at the descriptor's size, and only then is
    // its start page asked for, loaded or failing, so that the player sees
    // the page come in the window.
    void theWindowAppearsOnceAtItsSizeThenLoads_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("caption");
        QTest::newRow("start page") << QStringLiteral("StartURL={base}/start.html\n")
                                    << QStringLiteral("Zelvan Okey - Lobi");
        QTest::newRow("no start page: about:blank")
            << QString() << QStringLiteral("Zelvan Okey - about:blank");
        // Nothing listens on port 1: the load fails at once.
        QTest::newRow("failing start page")
            << QStringLiteral("StartURL=http://127.0.0.1:1/\n") << QString();
    }
    void theWindowAppearsOnceAtItsSizeThenLoads() {
        QFETCH(QString, start);
        QFETCH(QString, caption);
        Site site;
        site.page("/start.html", "Lobi");
        site.descriptor("AppWidth=700,AppHeight=500\n" + start.toStdString());
        auto w = window(site);
        int shown = 0;
        QSize shownAt;
        std::size_t askedWhenShown = 1;
        const WindowsShown watch([&](QWidget& window) {
            if (&window != w.get()) return;
            ++shown;
            shownAt = w->frameGeometry().size();
            askedWhenShown = site.requests("/start.html");
        });

        QVERIFY(zclient::testing::started(*w));
        QCOMPARE(shown, 1);
        QCOMPARE(shownAt, QSize(700, 500));
        QCOMPARE(askedWhenShown, std::size_t{0});
        if (!caption.isEmpty()) QTRY_COMPARE(w->windowTitle(), caption);
        QCOMPARE(shown, 1);
        QCOMPARE(w->frameGeometry().size(), QSize(700, 500));
        QVERIFY(boxes_.empty());
    }

    // Where the descriptor gives no size, or only one side, the window takes
    // what core makes of the screen's work area for a main window.
    void aSizeTheDescriptorLeavesOutIsTheScreensShare_data() {
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("an empty descriptor") << QString() << -1 << -1;
        QTest::newRow("only a width") << QStringLiteral("AppWidth=500") << 500 << -1;
        QTest::newRow("only a height") << QStringLiteral("AppHeight=300") << -1 << 300;
    }
    void aSizeTheDescriptorLeavesOutIsTheScreensShare() {
        QFETCH(QString, descriptor);
        QFETCH(int, width);
        QFETCH(int, height);
        Site site;
        site.descriptor(descriptor.toStdString());
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));

        zclient::core::SizeRequest asked;
        if (width >= 0) asked.width = width;
        if (height >= 0) asked.height = height;
        const QRect area = w->screen()->availableGeometry();
        const QMargins frame = w->windowHandle()->frameMargins();
        const zclient::core::Placement fitted = zclient::core::fitWindow(
            asked, 1, 1, {frame.left(), frame.top(), frame.right(), frame.bottom()},
            {area.x(), area.y(), area.width(), area.height()}, true, std::nullopt);
        QCOMPARE(w->size(), QSize(fitted.innerWidth, fitted.innerHeight));
        QVERIFY(boxes_.empty());
    }

    // Every browser window is shown with the engine's QQuickWidget already in
    // it, so that its native window is never recreated on the screen.
    void everyWindowIsShownWithTheEnginesWidget_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<QString>("entry");  // chosen once the start is over
        QTest::addColumn<int>("windows");
        QTest::newRow("no page after the connection error")
            << 404 << QStringLiteral("StartURL={base}/start.html\n") << QString() << 1;
        QTest::newRow("a menu entry's pop-up")
            << 200
            << QStringLiteral("Menu=Oyun\nMenuItem=Bir,Action={base}/child.html,Target=BLANK\n")
            << QStringLiteral("Bir") << 2;
        QTest::newRow("a pop-up its page opens")
            << 200 << QStringLiteral("StartURL={base}/opener.html\n") << QString() << 2;
    }
    void everyWindowIsShownWithTheEnginesWidget() {
        QFETCH(int, status);
        QFETCH(QString, descriptor);
        QFETCH(QString, entry);
        QFETCH(int, windows);
        Site site;
        site.page("/start.html", "Lobi");
        site.page("/opener.html", "Lobi", "<script>window.open('/child.html')</script>");
        site.page("/child.html", "Cocuk");
        site.descriptor(descriptor.toStdString(), status);
        auto w = window(site);
        std::vector<bool> shownWithIt;
        const WindowsShown watch([&](QWidget& shown) {
            if (shown.findChild<QWebEngineView*>()) shownWithIt.push_back(hasEnginesWidget(shown));
        });

        QVERIFY(zclient::testing::started(*w));
        if (!entry.isEmpty()) item(menu(*w, 1), entry)->trigger();
        QTRY_COMPARE(shownWithIt.size(), std::size_t(windows));
        QCOMPARE(shownWithIt, std::vector<bool>(windows, true));
        QTRY_COMPARE(w->popups().size(), std::size_t(windows - 1));
        if (windows > 1) {
            QTRY_COMPARE(w->popups().front()->windowTitle(), QStringLiteral("Zelvan Okey - Cocuk"));
        }
    }

    // A box or a pop-up the start page opens as it loads stands over the main
    // window, which comes at once for it, and once.
    void theStartPagesOwnWindowsComeOverTheWindow_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("box") << QStringLiteral("alert('Merhaba')");
        QTest::newRow("pop-up") << QStringLiteral("window.open('/child.html')");
    }
    void theStartPagesOwnWindowsComeOverTheWindow() {
        QFETCH(QString, script);
        Site site;
        site.page("/start.html", "Lobi", "<script>" + script + "</script>");
        site.page("/child.html", "Cocuk");
        site.descriptor("StartURL={base}/start.html\n");
        auto w = window(site);
        std::vector<bool> mainUpUnder;
        int mainShown = 0;
        const WindowsShown watch([&](QWidget& shown) {
            if (&shown == w.get()) {
                ++mainShown;
                return;
            }
            mainUpUnder.push_back(w->isVisible());
            if (auto* box = qobject_cast<QDialog*>(&shown))
                QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
        });

        QVERIFY(zclient::testing::started(*w));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        // The pop-up may come a moment after the page.
        QTRY_COMPARE(mainUpUnder.size(), std::size_t{1});
        QCOMPARE(mainUpUnder, std::vector<bool>{true});
        QCOMPARE(mainShown, 1);
        QVERIFY(trayShown(*w));
    }

    // A close the player confirmed while a box of the start page was open
    // stands once the box is answered: the window does not come back.
    void aCloseConfirmedUnderAStartPageBoxStands() {
        Site site;
        site.page("/start.html", "Lobi", "<script>alert('Merhaba')</script>");
        site.descriptor("StartURL={base}/start.html\n");
        auto w = window(site);
        QSignalSpy closed(w.get(), &TfrmZClient::closed);
        const WindowsShown watch([&](QWidget& shown) {
            // The page's box; the client's question that follows is the hook's.
            auto* box = qobject_cast<QDialog*>(&shown);
            if (box && !qobject_cast<QMessageBox*>(box)) {
                QMetaObject::invokeMethod(
                    box,
                    [&w, box] {
                        w->erket1Click();  // answered OK by the hook
                        box->accept();
                    },
                    Qt::QueuedConnection);
            }
        });

        QVERIFY(zclient::testing::started(*w));
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(boxes_.size(), std::size_t{1});
        QTRY_VERIFY(!w->findChild<QDialog*>(QStringLiteral("ScriptDialog")));
        QTest::qWait(500);  // nothing brings it back
        QVERIFY(!w->isVisible());
    }

    // A start page that is slow to come: the window is up meanwhile, and
    // the player sees it load.
    void aSlowStartPageLoadsInTheWindowOnTheScreen() {
        Site site;
        Reply slow = Reply::http(200, zclient::testing::page("Lobi").toStdString());
        slow.delay = std::chrono::seconds(20);
        site.serve("/start.html", slow);
        site.descriptor("StartURL={base}/start.html\n");
        auto w = window(site);
        QSignalSpy loaded(browser(*w), &QWebEngineView::loadFinished);

        QVERIFY(zclient::testing::started(*w));
        QVERIFY(w->isVisible());
        QTRY_COMPARE(site.requests("/start.html"), std::size_t{1});
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey"));
    }

    // What must not slow the start (the updater's first look) is told once,
    // a moment after the start page has loaded: not at the load, when the
    // page may not be on the screen yet, and never again for later pages.
    void theStartPageSettlesOnceAfterItHasLoaded() {
        Site site;
        site.page("/start.html", "Lobi");
        site.page("/rules.html", "Kurallar");
        site.descriptor("StartURL={base}/start.html\n");
        auto w = window(site);
        QSignalSpy loaded(browser(*w), &QWebEngineView::loadFinished);
        QSignalSpy settled(w.get(), &TfrmZClient::startPageSettled);

        QVERIFY(zclient::testing::started(*w));
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(settled.count(), 0);
        QVERIFY(zclient::testing::pageIsUp(*browser(*w)));
        QTRY_COMPARE(settled.count(), 1);

        browser(*w)->load(QUrl(QString::fromStdString(site.url("/rules.html"))));
        QTRY_COMPARE(loaded.count(), 2);
        QTest::qWait(1500);
        QCOMPARE(settled.count(), 1);
    }

    // Each new percentage repaints the whole window: the status bar takes
    // the latest one at a pace, not every step of the page as it comes.
    void theLoadingPercentageKeepsPaceWithThePage() {
        Site site;
        site.page("/start.html", "Lobi");
        site.descriptor("StartURL={base}/start.html\n");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        auto* status = w->findChild<zclient::ui::SimpleStatusBar*>(QStringLiteral("StatusBar1"));
        QTRY_COMPARE(status->simpleText(), QStringLiteral("Yuklenen: %100"));
        QTest::qWait(300);  // nothing of the start page still on its way
        QWebEngineView* view = browser(*w);

        // A burst of steps: none shows at once, and then the last one does.
        for (int percent : {0, 10, 40, 70}) emit view->loadProgress(percent);
        QCOMPARE(status->simpleText(), QStringLiteral("Yuklenen: %100"));
        QTRY_COMPARE(status->simpleText(), QStringLiteral("Yuklenen: %70"));

        // A long load: the text moves along with it, though not at every step.
        QStringList seen;
        QElapsedTimer clock;
        clock.start();
        for (int percent = 1; percent <= 50; ++percent) {
            emit view->loadProgress(percent);
            QTest::qWait(10);
            if (seen.isEmpty() || seen.back() != status->simpleText()) seen << status->simpleText();
        }
        QTRY_COMPARE(status->simpleText(), QStringLiteral("Yuklenen: %50"));
        QVERIFY2(seen.size() >= 3, qPrintable(seen.join(", ")));
        QVERIFY2(seen.size() <= clock.elapsed() / 90 + 2, qPrintable(seen.join(", ")));
    }

    // A game that measures its table as its page is read draws it at the
    // window's size: the engine lays a page out at the size its view had
    // when the load began, and takes a later one only after the window has drawn.
    void theStartPageIsReadAtTheWindowsSize() {
        Site site;
        site.page("/start.html", "Lobi",
                  QStringLiteral("<script>document.title = innerWidth + 'x' + innerHeight;"
                                 "</script>"));
        site.descriptor("AppWidth=700,AppHeight=500\nStartURL={base}/start.html\n");
        auto w = window(site);
        QString readAt;
        connect(browser(*w), &QWebEngineView::titleChanged, this, [&readAt](const QString& t) {
            if (readAt.isEmpty() && t.contains('x') && !t.contains('/')) readAt = t;
        });

        QVERIFY(zclient::testing::started(*w));
        QTRY_VERIFY(!readAt.isEmpty());
        const QStringList read = readAt.split('x');
        // Within the frame this platform adds once the window is up.
        const QSize size = browser(*w)->size();
        QVERIFY(size.width() > 600);
        QVERIFY2(
            qAbs(read[0].toInt() - size.width()) <= 4 && qAbs(read[1].toInt() - size.height()) <= 4,
            qPrintable(QStringLiteral("read at %1, shown at %2x%3")
                           .arg(readAt)
                           .arg(size.width())
                           .arg(size.height())));
    }

    void descriptorBuildsMenusAndSizesTheWindow() {
        Site site;
        site.page("/start.html", "Lobi");
        site.descriptor(
            "Menu=Oyun\n"
            "MenuItem=Bir,Action={base}/one.html,Target=BLANK,Width=500,Height=400\n"
            "MenuItem=-\n"
            "MenuItem=Iki,Action={base}/two.html\n"
            "Menu=Skor\n"
            "Menu=zelvan\n"
            "MenuItem=Yardim,Target=BLANK\n"
            "Menu=&oyun\n"
            "MenuItem=Uc\n"
            "AppWidth=$320,AppHeight= 600\n"
            "StartURL={base}/start.html\n");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));

        QCOMPARE(texts(bar(*w)->actions()), (QStringList{"&Zelvan", "&Oyun", "&Skor"}));
        QCOMPARE(texts(menu(*w, 1)->actions()), (QStringList{"&Uc", "&Iki", "-", "&Bir"}));
        QCOMPARE(texts(menu(*w, 2)->actions()), QStringList{});
        QCOMPARE(texts(menu(*w, 0)->actions()),
                 (QStringList{"&Yardim", "-", "&Gizle!", "-", "&Kapat"}));
        QVERIFY(!menu(*w, 0)
                     ->actionGeometry(w->findChild<QAction*>(QStringLiteral("Profl1")))
                     .isEmpty());

        TMyMenuItem* one = item(menu(*w, 1), "Bir");
        QVERIFY(one);
        QCOMPARE(one->ActionURL, site.url("/one.html"));
        QCOMPARE(one->Target, std::string("BLANK"));
        QCOMPARE(one->PopupWidth, 500);
        QCOMPARE(one->PopupHeight, 400);
        QCOMPARE(one->parent(), bar(*w));
        QVERIFY(menu(*w, 1)->actions().at(2)->isSeparator());

        QCOMPARE(w->frameGeometry().size(), QSize(800, 600));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        QTRY_COMPARE(w->findChild<zclient::ui::SimpleStatusBar*>()->simpleText(),
                     QStringLiteral("Yuklenen: %100"));
        QCOMPARE(site.requests(kDescriptorPath), std::size_t{1});
        QVERIFY(boxes_.empty());
    }

    void failuresShowTheirBoxes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("startPageOpens");

        const QString connection = QStringLiteral(
            "Zelvan baglanti hatasi. Internet baglantinizi kontrol edin ve programi tekrar "
            "baslatin.");
        QTest::newRow("not found") << 404 << "StartURL={base}/start.html"
                                   << "Error" << connection << false;
        QTest::newRow("server error") << 500 << "StartURL={base}/start.html"
                                      << "Error" << connection << false;
        QTest::newRow("bad descriptor")
            << 200 << "StartURL={base}/start.html\nMenuItem=X\nStartURL={base}/other.html"
            << "Zelvan Okey"
            << "Update GUI error." << true;
        QTest::newRow("bad integer") << 200 << "StartURL={base}/start.html,AppWidth=800\r\n"
                                     << "Zelvan Okey"
                                     << "Update GUI error." << true;
    }

    void failuresShowTheirBoxes() {
        QFETCH(int, status);
        QFETCH(QString, descriptor);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, startPageOpens);

        Site site;
        site.page("/start.html", "Lobi");
        site.descriptor(descriptor.toStdString(), status);
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));

        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(boxes_[0].title, title);
        QCOMPARE(boxes_[0].text, text);
        QCOMPARE(boxes_[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The box came alone: the window only once it was answered.
        QVERIFY(!boxes_[0].windowUp);
        QVERIFY(w->isVisible());
        if (startPageOpens) {
            QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
            QCOMPARE(browser(*w)->url().toString(),
                     QString::fromStdString(site.url("/start.html")));
        } else {
            QCOMPARE(boxes_[0].icon, QMessageBox::Critical);
            QTest::qWait(300);
            QCOMPARE(browser(*w)->url(), QUrl());
            QCOMPARE(site.requests("/start.html"), std::size_t{0});
        }
    }

    void aWindows1254DescriptorKeepsItsTurkishLetters() {
        Site site;
        site.serve("/yard%C4%B1m.html",
                   Reply::http(200, zclient::testing::page("Yardim").toStdString()));
        // "Yardım", "Çıkış", "Ödüller" and the address, as a Turkish Windows writes them.
        site.descriptor(
            "Menu=Yard\xFDm\nMenuItem=\xC7\xFDk\xFD\xFE,Action={base}/yard\xFDm.html\n"
            "MenuItem=\xD6\x64\xFCller\nMenu=yard\xFDm\nMenuItem=\xDE\x61mpiyon\n");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));

        QCOMPARE(texts(bar(*w)->actions()), (QStringList{"&Zelvan", "&Yard\u0131m"}));
        QCOMPARE(texts(menu(*w, 1)->actions()), (QStringList{"\u015E&ampiyon", "\u00D6&d\u00FCller",
                                                             "\u00C7\u0131&k\u0131\u015F"}));
        item(menu(*w, 1), QStringLiteral("\u00C7\u0131k\u0131\u015F"))->trigger();
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Yardim"));
        QVERIFY(boxes_.empty());
    }

    // Core's UTF-8 and Qt's text meet without a code page between them: a
    // Turkish caption, a page title and an address come back as they went.
    void turkishTextCrossesToQtAndBackUnchanged() {
        using zclient::ui::addressToUrl;
        using zclient::ui::captionForTitle;
        using zclient::ui::fromCoreText;
        using zclient::ui::toCoreText;
        const std::string caption = "\xC3\x87\xC4\xB1k\xC4\xB1\xC5\x9F";  // "Çıkış", UTF-8
        QCOMPARE(fromCoreText(caption), QStringLiteral("\u00C7\u0131k\u0131\u015F"));
        QCOMPARE(toCoreText(fromCoreText(caption)), caption);

        const QString title = QStringLiteral("\u00D6d\u00FCl \u015E\u00F6leni \U0001F0A1");
        QCOMPARE(captionForTitle(title), QStringLiteral("Zelvan Okey - ") + title);

        const QUrl url = addressToUrl("http://127.0.0.1/s\xC4\xB1ra?ad=\xC4\x9E\xC3\xBCl");
        QCOMPARE(url.path(), QStringLiteral("/s\u0131ra"));
        QCOMPARE(url.query(QUrl::FullyDecoded), QStringLiteral("ad=\u011E\u00FCl"));
    }

    void theWindowsFontDrawsTurkishAtEveryScale() {
        // A bitmap font has a few sizes only, which jump at 125 or 150 %,
        // and the letters of the PC's code page alone.
        QWidget window;
        zclient::ui::applyWindowLook(window);
        const QFontInfo info(window.font());
        QVERIFY2(QFontDatabase::isSmoothlyScalable(info.family(), info.styleName()),
                 qPrintable(info.family()));
        const QFontMetrics metrics(window.font());
        for (const char32_t letter : {U'\u011F', U'\u011E', U'\u015F', U'\u015E', U'\u0131',
                                      U'\u0130', U'\u00E7', U'\u00F6', U'\u00FC'}) {
            QVERIFY2(metrics.inFontUcs4(letter),
                     qPrintable(QStringLiteral("%1 lacks U+%2")
                                    .arg(info.family())
                                    .arg(static_cast<uint>(letter), 4, 16, QLatin1Char('0'))));
        }
    }

    void aCloseConfirmedDuringAStartUpBoxEndsTheStart() {
        Site site;
        site.page("/start.html", "Lobi");
        site.descriptor("StartURL={base}/start.html\nMenuItem=X");
        auto w = window(site);
        QSignalSpy closed(w.get(), &TfrmZClient::closed);
        // While "Update GUI error." is up, the player chooses "Kapat" in a tray
        // menu that stays usable (a desktop's own panel draws it) and confirms.
        bool chose = false;
        w->setMessageBoxHook([&](QMessageBox& box) {
            boxes_.push_back(
                {box.windowTitle(), box.text(), box.icon(), box.standardButtons(), w->isVisible()});
            if (!chose) {
                chose = true;
                QMetaObject::invokeMethod(
                    w.get(), [&] { w->findChild<QAction*>(QStringLiteral("Kapat1"))->trigger(); },
                    Qt::QueuedConnection);
                return;
            }
            QMetaObject::invokeMethod(
                &box, [&box] { box.button(QMessageBox::Ok)->click(); }, Qt::QueuedConnection);
        });
        // The start-up box, if it is still there, is answered once the confirmation is done.
        bool answerTried = false;
        QTimer::singleShot(1000, this, [&answerTried] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
            answerTried = true;
        });
        QVERIFY(zclient::testing::started(*w));

        QCOMPARE(boxes_.size(), std::size_t{2});
        QCOMPARE(boxes_[0].text, QStringLiteral("Update GUI error."));
        QCOMPARE(boxes_[1].title, QStringLiteral("Confirm"));
        QCOMPARE(closed.count(), 1);
        // The window never comes on the screen.
        QTRY_VERIFY(answerTried);
        QTest::qWait(100);
        QVERIFY(!w->isVisible());
    }

    void startPageThatMayNotOpenLeavesTheBrowserEmpty() {
        Site site;
        site.descriptor("StartURL=javascript:alert(1)");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        QTest::qWait(300);
        QVERIFY(boxes_.empty());
        QCOMPARE(browser(*w)->url(), QUrl());
    }

    void blankEntriesOpenSizedPopupsWithTheirOwnCaptions() {
        Site site;
        site.page("/one.html", "Birinci");
        site.page("/two.html", "Ikinci");
        site.descriptor(
            "Menu=Oyun\n"
            "MenuItem=Bir,Action={base}/one.html,Target=BLANK,Width=500,Height=400\n"
            "MenuItem=Iki,Action={base}/two.html,Target=BLANK,Width=640,Height=300\n");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));

        item(menu(*w, 1), "Bir")->trigger();
        item(menu(*w, 1), "Iki")->trigger();
        const std::vector<TForm1*> popups = w->popups();
        QCOMPARE(popups.size(), std::size_t{2});
        QCOMPARE(popups[0]->parent(), w.get());
        QVERIFY(popups[0]->isVisible() && popups[1]->isVisible());
        QCOMPARE(popups[0]->frameGeometry().size(), QSize(500, 400));
        QCOMPARE(popups[1]->frameGeometry().size(), QSize(640, 300));
        QCOMPARE(popups[0]->pos(), QPoint(194, 132));
        QTRY_COMPARE(popups[0]->windowTitle(), QStringLiteral("Zelvan Okey - Birinci"));
        QTRY_COMPARE(popups[1]->windowTitle(), QStringLiteral("Zelvan Okey - Ikinci"));
        QVERIFY(!w->windowTitle().contains(QStringLiteral("Birinci")));

        // Closing only hides; the same entry then opens a fresh window.
        popups[0]->close();
        QVERIFY(!popups[0]->isVisible());
        item(menu(*w, 1), "Bir")->trigger();
        const std::vector<TForm1*> after = w->popups();
        QCOMPARE(after.size(), std::size_t{3});
        QCOMPARE(after[0], popups[0]);
        QVERIFY(after[2]->isVisible());
        QCOMPARE(after[2]->pos(), QPoint(194, 132));
        QTRY_COMPARE(after[2]->windowTitle(), QStringLiteral("Zelvan Okey - Birinci"));
    }

    void entriesOpenInTheMainWindowOrNowhere_data() {
        QTest::addColumn<QString>("targetKey");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("opensInMain");
        QTest::newRow("no target") << ""
                                   << "{base}/rules.html" << true;
        QTest::newRow("SELF") << ",Target=SELF"
                              << "{base}/rules.html" << true;
        QTest::newRow("self") << ",Target=self"
                              << "{base}/rules.html" << false;
        QTest::newRow("Blank") << ",Target=Blank"
                               << "{base}/rules.html" << false;
        QTest::newRow("SELF with CR") << ",Target=SELF\r"
                                      << "{base}/rules.html" << false;
        QTest::newRow("script address") << ",Target=SELF"
                                        << "javascript:document.title" << false;
        QTest::newRow("file address") << ""
                                      << "file:///etc/passwd" << false;
    }

    void entriesOpenInTheMainWindowOrNowhere() {
        QFETCH(QString, targetKey);
        QFETCH(QString, action);
        QFETCH(bool, opensInMain);

        Site site;
        site.page("/start.html", "Lobi");
        site.page("/rules.html", "Kurallar");
        site.descriptor(("StartURL={base}/start.html\nMenu=Oyun\nMenuItem=Git,Action=" + action +
                         targetKey + "\n")
                            .toStdString());
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        item(menu(*w, 1), "Git")->trigger();
        if (opensInMain) {
            QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Kurallar"));
        } else {
            QTest::qWait(500);
            QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
            QCOMPARE(site.requests("/rules.html"), std::size_t{0});
        }
        QVERIFY(w->popups().empty());
    }

    void hidingAndRestoringNeverFetchesAgain() {
        Site site;
        site.descriptor(
            "Menu=Oyun\nMenuItem=Bir,Action={base}/one.html,Target=BLANK,Width=300,Height=200");
        site.page("/one.html", "Birinci");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        item(menu(*w, 1), "Bir")->trigger();
        TForm1* popup = w->popups().front();

        w->findChild<QAction*>(QStringLiteral("Gizle1"))->trigger();
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QVERIFY(!w->isVisible());
            QVERIFY(!popup->isVisible());
        } else {
            // No tray to come back from: the window goes to the taskbar.
            QVERIFY(!w->isHidden());
            QTRY_VERIFY(w->isMinimized());
        }
        w->findChild<QAction*>(QStringLiteral("Goster1"))->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(!w->isMinimized());
        QVERIFY(popup->isVisible());
        auto* icon = w->findChild<QSystemTrayIcon*>(QStringLiteral("JvTrayIcon1"));
        emit icon->activated(QSystemTrayIcon::Trigger);
        emit icon->activated(QSystemTrayIcon::Context);
        QVERIFY(w->isVisible());

        QCOMPARE(site.requests(kDescriptorPath), std::size_t{1});
        QVERIFY(boxes_.empty());
    }

    void closingAsksFirst() {
        Site site;
        site.descriptor("");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        QSignalSpy closed(w.get(), &TfrmZClient::closed);

        answers_ = {QMessageBox::Cancel, QMessageBox::Escape};
        QVERIFY(!w->close());
        w->findChild<QAction*>(QStringLiteral("erket1"))->trigger();
        QVERIFY(w->isVisible());
        QCOMPARE(closed.count(), 0);

        answers_ = {QMessageBox::Ok};
        w->findChild<QAction*>(QStringLiteral("Kapat1"))->trigger();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!w->isVisible());

        QCOMPARE(boxes_.size(), std::size_t{3});
        for (const Box& box : boxes_) {
            QCOMPARE(box.title, QStringLiteral("Confirm"));
            QCOMPARE(box.text, QStringLiteral("Zelvan Okey oyununu kapatmak istiyormusunuz?"));
            QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        }
    }

    void requestSentBeforeTheWindowIsTheOneItUses() {
        Site site;
        site.page("/start.html", "Lobi");
        site.descriptor("AppWidth=700,AppHeight=500\nMenu=Oyun\nStartURL={base}/start.html");
        auto early = zclient::ui::startDescriptorRequest({"abc", "def"}, site.baseUrl());
        QTRY_VERIFY(early->reply().isFinished());

        auto w = window(site, {"abc", "def"}, std::move(early));
        QCOMPARE(site.requests(kDescriptorPath), std::size_t{1});
        // The reply is in: no connection is opened ahead of the start page.
        QVERIFY(!w->findChild<QWebEnginePage*>(QStringLiteral("ServerPreconnect")));
        QVERIFY(zclient::testing::started(*w));
        QCOMPARE(texts(bar(*w)->actions()), (QStringList{"&Zelvan", "&Oyun"}));
        QCOMPARE(w->frameGeometry().size(), QSize(700, 500));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        QCOMPARE(site.requests(kDescriptorPath), std::size_t{1});
        QCOMPARE(site.targets().front(), std::string("/zclient/menu.php?id=abc&version=2"));
        QVERIFY(boxes_.empty());
    }

    // The reply is slow: meanwhile the program goes on as ever (timers,
    // posted work, the player's input to its other windows), and the window
    // stays off the screen until the reply is in.
    void eventLoopRunsWhileTheReplyIsAwaited() {
        Site site;
        site.page("/start.html", "Lobi");
        Reply slow = Reply::http(
            200, "AppWidth=600,AppHeight=400\nStartURL=" + site.url("/start.html"), "text/plain");
        slow.delay = std::chrono::milliseconds(1500);
        site.serve(kDescriptorPath, slow);
        QElapsedTimer awaiting;
        awaiting.start();
        auto w = window(site);

        QWidget other;
        other.resize(200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        PressCounter pressed;
        other.installEventFilter(&pressed);

        int ticks = 0;
        int ticksAwaitingReply = 0;
        int ticksWithWindowShown = 0;
        int pressesAwaitingReply = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            if (++ticks == 2) {
                using Queued = QWindowSystemInterface::AsynchronousDelivery;
                QWindow* window = other.windowHandle();
                QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyPress, Qt::Key_A,
                                                               Qt::NoModifier, QStringLiteral("a"));
                QWindowSystemInterface::handleMouseEvent<Queued>(
                    window, QPointF(10, 10), window->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                    Qt::LeftButton, QEvent::MouseButtonPress);
            }
            // Shown before the server could have replied.
            if (w->isVisible() && awaiting.elapsed() < 1400) ++ticksWithWindowShown;
            if (site.requests("/start.html") == 0) {
                ++ticksAwaitingReply;
                pressesAwaitingReply = pressed.presses;
            }
        });
        timer.start(50);
        bool posted = false;
        QMetaObject::invokeMethod(
            w.get(), [&posted] { posted = true; }, Qt::QueuedConnection);
        QVERIFY(zclient::testing::started(*w));
        timer.stop();

        QVERIFY(posted);
        QVERIFY2(ticksAwaitingReply >= 5, qPrintable(QString::number(ticksAwaitingReply)));
        QCOMPARE(ticksWithWindowShown, 0);
        QCOMPARE(pressesAwaitingReply, 2);
        QVERIFY(w->isVisible());
        QCOMPARE(w->frameGeometry().size(), QSize(600, 400));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        QCOMPARE(site.requests(kDescriptorPath), std::size_t{1});
        QVERIFY(boxes_.empty());
    }

    // A descriptor slow to come: the server's connection is opened while it
    // travels, and the start page goes out on it. The server is asked
    // nothing more than the descriptor and the page.
    void aSlowDescriptorHasTheServersConnectionOpenedAhead() {
        Site site;
        site.page("/start.html", "Lobi");
        Reply slow = Reply::http(200, "StartURL=" + site.url("/start.html"), "text/plain");
        slow.delay = std::chrono::milliseconds(3000);
        site.serve(kDescriptorPath, slow);
        auto w = window(site);
        QVERIFY(w->findChild<QWebEnginePage*>(QStringLiteral("ServerPreconnect")));

        if (zclient::testing::engineOpensHintedConnections()) {
            // The descriptor's connection and the one opened ahead, while
            // the start still waits for the descriptor.
            QTRY_COMPARE_WITH_TIMEOUT(site.connections(), std::size_t{2}, 2900);
            QVERIFY(!w->isVisible());
            QCOMPARE(site.requests(), std::size_t{1});
        }
        QVERIFY(zclient::testing::started(*w));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        QCOMPARE(site.requests(kDescriptorPath), std::size_t{1});
        QCOMPARE(site.requests("/start.html"), std::size_t{1});
        QVERIFY(!w->findChild<QWebEnginePage*>(QStringLiteral("ServerPreconnect")));
        // Every connection carried a request: none was left standing idle,
        // so the one opened ahead took the start page's.
        QTRY_COMPARE(site.connections(), site.requests());
        QVERIFY(boxes_.empty());
    }

    // A program that ends before its window takes the reply ends at once,
    // even while the server keeps the request hanging.
    void untakenRequestDoesNotHoldTheProgramUp() {
        Site site;
        Reply silent;
        silent.holdOpen = true;
        site.serve(kDescriptorPath, silent);
        auto request = zclient::ui::startDescriptorRequest({}, site.baseUrl());
        QTRY_COMPARE(site.requests(kDescriptorPath), std::size_t{1});
        QElapsedTimer clock;
        clock.start();
        request.reset();
        // Far below the request's own 30 s limits.
        QVERIFY2(clock.elapsed() < 10'000, qPrintable(QString::number(clock.elapsed())));
    }

    void clientIdGoesToTheServer() {
        Site site;
        site.descriptor("");
        auto w = window(site, {"abc", "def"});
        QVERIFY(zclient::testing::started(*w));
        QCOMPARE(site.targets(), std::vector<std::string>{"/zclient/menu.php?id=abc&version=2"});
    }
};

ZCLIENT_QT_TEST_MAIN(WindowsTest)

#include "windows_test.moc"
