#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/page_ready.h"
#include "tests/ui/qt_test_main.h"
#include "tests/ui/site.h"
#include "tests/ui/started_client.h"
#include "ui/MyMenuItem.h"
#include "ui/UClientFrm.h"
#include "ui/UMain.h"
#include "ui/browser/BrowserView.h"

using zclient::testing::Site;
using zclient::ui::BrowserView;
using zclient::ui::TForm1;
using zclient::ui::TfrmZClient;

namespace {

// A page that shows its width in CSS pixels in its title, as zoom changes it.
const QString kWidthPage = QStringLiteral(
    "<p>Masa</p><script>const show = () => document.title = 'w' + innerWidth;"
    "onload = show; onresize = show;</script>");

// A page with a link, an image and a text field, for the context menu.
const QString kRichPage = QStringLiteral(
    "<a id='a' href='/other.html' style='display:block;height:100px'>Diger</a>"
    "<img id='i' src='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlE"
    "QVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==' "
    "style='display:block;width:100px;height:100px'>");

}  // namespace

// The browser's own keys and menus, in the main window and in pop-ups.
class KeysTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmZClient> onStartPage(Site& site, const QString& title,
                                             const std::string& descriptor = {}) {
        site.descriptor("StartURL={base}/start.html\n" + descriptor);
        auto w = std::make_unique<TfrmZClient>(*profile_);
        zclient::testing::start(*w, site);
        if (!zclient::testing::started(*w)) qWarning("the start is not over");
        // An empty title: the caller waits for what its page shows.
        if (!title.isEmpty() &&
            !QTest::qWaitFor([&] { return w->windowTitle() == "Zelvan Okey - " + title; }))
            qWarning("start page not shown: %s", qPrintable(w->windowTitle()));
        if (!zclient::testing::pageIsUp(*view(*w))) qWarning("start page not up in its window");
        return w;
    }

    // Looks the view up by object name, so the name given in the window's code and the one here
    // must stay the same. It serves both the main window and pop-ups.
    static BrowserView* view(QWidget& w) {
        return w.findChild<BrowserView*>(QStringLiteral("WebBrowser1"));
    }
    // Where the player's keys and wheel land: the engine's input widget.
    static QWidget* input(QWidget& w) { return view(w)->focusProxy(); }

    // Triggers the first item of the bar's second menu, as if the player had picked it. Index 0 is
    // the entry the bar has even without a menu in the descriptor, so the caller's descriptor must
    // define one. The pop-up has to be listed by the time trigger() returns; if the list did not
    // grow by exactly one, the result is null and callers check for that.
    static TForm1* openMenuPopup(TfrmZClient& w) {
        const std::size_t before = w.popups().size();
        auto* bar = w.findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
        bar->actions().at(1)->menu()->actions().front()->trigger();
        return w.popups().size() == before + 1 ? w.popups().back() : nullptr;
    }

    // Sends one wheel event to the middle of the target. The delta is an angle in eighths of a
    // degree, so 120 is one notch of a usual wheel, and a positive value turns it away from the
    // user. sendEvent delivers it before returning, but the page reacts later.
    static void wheel(QWidget* target, int delta, Qt::KeyboardModifiers mods) {
        const QPointF at = QRectF(target->rect()).center();
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    // Reads the number that kWidthPage puts in the title: "Zelvan Okey - w800" is cut after " - w"
    // and gives 800. It returns -1 while the title has no such mark and 0 if no number follows it,
    // so a value above 0 means the page's script has run.
    static int titleWidth(QWidget& w) {
        const QString title = w.windowTitle();
        const qsizetype at = title.lastIndexOf(QStringLiteral(" - w"));
        return at < 0 ? -1 : title.mid(at + 4).toInt();
    }

    // Must outlive every page that uses it, which is why tests keep their windows as locals and
    // only cleanup() resets it.
    std::unique_ptr<QWebEngineProfile> profile_;

private slots:
    // QTest runs this before each test function and each data row, so no history, cache or zoom is
    // carried from one to the next.
    void init() { profile_ = std::make_unique<QWebEngineProfile>(); }
    void cleanup() {
        // Lets pending events and deferred deletions run first, so that objects still waiting to
        // be deleted are gone before the profile is.
        QTest::qWait(0);
        profile_.reset();
    }

    void reloadKeysReloadTheFocusedWindowsPage() {
        Site site;
        site.page("/start.html", "Lobi");
        site.page("/masa.html", "Masa");
        auto w = onStartPage(site, "Lobi",
                             "Menu=Oyun\nMenuItem=Masa,Action={base}/masa.html,Target=BLANK,"
                             "Width=400,Height=300");
        // The starting count: each reload below must add exactly one request to it.
        QCOMPARE(site.requests("/start.html"), std::size_t{1});

        QTest::keyClick(input(*w), Qt::Key_F5);
        QTRY_COMPARE(site.requests("/start.html"), std::size_t{2});
        QTest::keyClick(input(*w), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(site.requests("/start.html"), std::size_t{3});
        // A plain R is the page's.
        QTest::keyClick(input(*w), Qt::Key_R);
        // That nothing happens cannot be polled for, so the test gives a wrong reload time to
        // reach the site before it counts.
        QTest::qWait(300);
        QCOMPARE(site.requests("/start.html"), std::size_t{3});

        TForm1* popup = openMenuPopup(*w);
        QVERIFY(popup);
        QTRY_COMPARE(popup->windowTitle(), QStringLiteral("Zelvan Okey - Masa"));
        // The pop-up's engine widget may not exist yet, and a key sent to null would crash the
        // test.
        QTRY_VERIFY(input(*popup));
        QTest::keyClick(input(*popup), Qt::Key_F5);
        QTRY_COMPARE(site.requests("/masa.html"), std::size_t{2});
        // The pop-up's F5 took its own page from one request to two and left the main window's
        // page at three.
        QCOMPARE(site.requests("/start.html"), std::size_t{3});
    }

    // The browser's keys are the page's window's first: a shortcut of the
    // window on the same key fires only where the page does not have the key.
    void theBrowsersKeysComeBeforeTheWindowsShortcuts() {
        // Presses the same key twice with the focus in different places. On the menu bar the
        // shortcut fires and nothing reloads; on the page the reload happens and the shortcut's
        // count stays at 1.
        Site site;
        site.page("/start.html", "Lobi");
        auto w = onStartPage(site, "Lobi");
        QAction shortcut(QStringLiteral("Yenile"));
        shortcut.setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_R));
        w->addAction(&shortcut);
        QSignalSpy fired(&shortcut, &QAction::triggered);
        // Qt matches a window shortcut only while its window is active, so the first half would
        // fail without this wait.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));

        auto* bar = w->findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(fired.count(), 1);
        QCOMPARE(site.requests("/start.html"), std::size_t{1});

        input(*w)->setFocus();
        QTest::keyClick(input(*w), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(site.requests("/start.html"), std::size_t{2});
        // Checked after the reload was seen, so the key has been handled by then and a late
        // shortcut cannot be missed.
        QCOMPARE(fired.count(), 1);
    }

    // Walks the zoom through the steps 0.9, 1.0, 1.1, 1.25 and 1.5 with each form of the keys and
    // with the wheel. Every step starts from the one before, so the order of the presses matters.
    void zoomFollowsKeysAndWheelPerWindowAcrossPages() {
        Site site;
        site.page("/start.html", "Lobi", kWidthPage);
        site.page("/next.html", "Sonraki", kWidthPage);
        site.page("/masa.html", "Masa", kWidthPage);
        auto w = onStartPage(site, {});  // the title is the width
        // The title follows the page's width a moment later.
        QTRY_COMPARE(titleWidth(*w), view(*w)->width());
        // The page's width at zoom 1, where a CSS pixel equals a widget pixel. All later widths
        // are derived from it.
        const int full = titleWidth(*w);
        QWidget* keys = input(*w);

        // Checks the engine's factor and then that the page was really laid out for it. With a
        // full width of 800, zoom 1.25 should show 800 / 1.25 = 640; the tolerance of 2 covers
        // rounding to whole pixels.
        const auto expectZoom = [&](double zoom) {
            QTRY_COMPARE(view(*w)->page()->zoomFactor(), zoom);
            QTRY_VERIFY2(qAbs(titleWidth(*w) - full / zoom) <= 2,
                         qPrintable(w->windowTitle() + " at " + QString::number(zoom)));
        };
        QTest::keyClick(keys, Qt::Key_Plus, Qt::ControlModifier);
        expectZoom(1.1);
        QTest::keyClick(keys, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        expectZoom(1.25);
        QTest::keyClick(keys, Qt::Key_Equal, Qt::ControlModifier);  // "+" unshifted
        expectZoom(1.5);
        QTest::keyClick(keys, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
        expectZoom(1.25);
        QTest::keyClick(keys, Qt::Key_0, Qt::ControlModifier);
        expectZoom(1.0);
        QTest::keyClick(keys, Qt::Key_Minus, Qt::ControlModifier);
        expectZoom(0.9);
        // Ctrl and "+" as most layouts give it: a shifted key.
        QTest::keyClick(keys, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        expectZoom(1.0);
        QTest::keyClick(keys, Qt::Key_Minus, Qt::ControlModifier);
        expectZoom(0.9);
        wheel(keys, 120, Qt::ControlModifier);
        expectZoom(1.0);
        wheel(keys, 120, Qt::ControlModifier);
        expectZoom(1.1);
        wheel(keys, -120, Qt::NoModifier);  // a plain wheel scrolls
        // Time for a wrong zoom to show before the factor is compared with the unchanged 1.1.
        QTest::qWait(200);
        QCOMPARE(view(*w)->page()->zoomFactor(), 1.1);

        // The zoom stays with the window, also on another site's page.
        const QString otherSite =
            QString::fromStdString(site.url("/next.html")).replace("127.0.0.1", "localhost");
        // The engine keeps zoom by host, so the same server under another host name shows whether
        // the window carries its zoom over by itself.
        view(*w)->page()->load(QUrl(otherSite));
        // The old page is already at 1.1 and would satisfy the next check at once, so the request
        // is awaited first.
        QTRY_VERIFY(site.requests("/next.html") == 1);
        expectZoom(1.1);

        // A pop-up has a zoom of its own.
        site.descriptor("");
        auto* bar = w->findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
        // With no menu in the start descriptor the bar has a single entry and openMenuPopup has
        // nothing to trigger, so the pop-up is built by hand.
        QCOMPARE(bar->actions().size(), 1);
        // A local with the main window as parent: it is declared later and so destroyed first,
        // which takes it off the parent's child list before the parent deletes its children.
        TForm1 popup(*profile_, w.get());
        popup.resize(400, 300);
        popup.show();
        popup.Navigate(site.url("/masa.html"));
        QTRY_VERIFY(titleWidth(popup) > 0);
        // The pop-up shares the profile with a window zoomed to 1.1, yet it must start at 1.0.
        QCOMPARE(view(popup)->page()->zoomFactor(), 1.0);
        QTRY_VERIFY(input(popup));
        QTest::keyClick(input(popup), Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(view(popup)->page()->zoomFactor(), 0.9);
        // Zooming the pop-up out must not reach back to the main window.
        QCOMPARE(view(*w)->page()->zoomFactor(), 1.1);
    }

    // Builds the history Lobi, Masa, Skor, waiting for each title so that every load is complete
    // before the next begins. Two steps back and one forward end on Masa, which has an entry on
    // both sides, so a Backspace taken as "back" would show as Lobi.
    void backAndForwardByKeyboard() {
        Site site;
        site.page("/start.html", "Lobi");
        site.page("/masa.html", "Masa");
        site.page("/skor.html", "Skor");
        auto w = onStartPage(site, "Lobi");
        view(*w)->page()->load(QUrl(QString::fromStdString(site.url("/masa.html"))));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Masa"));
        view(*w)->page()->load(QUrl(QString::fromStdString(site.url("/skor.html"))));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Skor"));

        QTest::keyClick(input(*w), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Masa"));
        QTest::keyClick(input(*w), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        QTest::keyClick(input(*w), Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Masa"));
        // Backspace stays the page's: in a game it would throw a player off the table.
        QTest::keyClick(input(*w), Qt::Key_Backspace);
        QTest::qWait(500);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Masa"));
    }

    // The points follow from kRichPage: the link is a block 100 pixels high at the top and the
    // image, as high, comes below it. So y = 50 hits the link, y = 150 the image, and (300, 350)
    // lies below both on the bare page. Changing the page's styles means changing these points.
    void theContextMenuOffersOnlyWhatWorks_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("absent");
        using P = QWebEnginePage;
        QTest::newRow("page") << QPoint(300, 350) << QList<int>{P::Back, P::Forward, P::Reload}
                              << QList<int>{P::SavePage};
        QTest::newRow("link") << QPoint(30, 50) << QList<int>{P::CopyLinkToClipboard}
                              << QList<int>{P::DownloadLinkToDisk, P::SavePage};
        QTest::newRow("image") << QPoint(50, 150) << QList<int>{P::CopyImageToClipboard}
                               << QList<int>{P::DownloadImageToDisk, P::SavePage};
    }

    void theContextMenuOffersOnlyWhatWorks() {
        QFETCH(QPoint, at);
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, absent);
        Site site;
        site.page("/start.html", "Lobi", kRichPage);
        auto w = onStartPage(site, "Lobi");
        // Makes the window large enough for the lowest point, y = 350, to lie inside the view.
        w->resize(800, 600);
        QTRY_VERIFY(input(*w));
        QTest::qWait(300);  // the page's layout, before the click lands on it

        QTest::mouseClick(input(*w), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        // The menu opens only after the engine has reported what lies under the pointer, so the
        // active pop-up is polled. The cast gives null until it is a QMenu.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QWebEnginePage* page = view(*w)->page();
        for (int action : present) {
            // The page returns one QAction object per web action, so this compares pointers: the
            // menu must hold the page's own action, not a look-alike with the same text.
            QVERIFY2(menu->actions().contains(page->action(QWebEnginePage::WebAction(action))),
                     qPrintable(QString::number(action)));
        }
        for (int action : absent) {
            QVERIFY2(!menu->actions().contains(page->action(QWebEnginePage::WebAction(action))),
                     qPrintable(QString::number(action)));
        }
        // An open menu would stay the active pop-up and could be taken for the next row's menu.
        menu->close();
    }

    // Opens windows from a pop-up's page in two ways, by a link with a blank target and by
    // window.open. Both must be listed by the main window, in order of opening: Masa at 0,
    // Kurallar at 1, Davet at 2.
    void menuPopupsOpenTheirPagesWindows() {
        Site site;
        site.page("/start.html", "Lobi");
        site.page("/masa.html", "Masa",
                  "<a id='a' href='/kural.html' target='_blank'>Kurallar</a>");
        site.page("/kural.html", "Kurallar");
        site.page("/davet.html", "Davet");
        auto w = onStartPage(site, "Lobi",
                             "Menu=Oyun\nMenuItem=Masa,Action={base}/masa.html,Target=BLANK,"
                             "Width=400,Height=300");
        TForm1* popup = openMenuPopup(*w);
        QVERIFY(popup);
        QTRY_COMPARE(popup->windowTitle(), QStringLiteral("Zelvan Okey - Masa"));

        popup->page()->runJavaScript(QStringLiteral("document.getElementById('a').click()"));
        // The size is checked first because a failed check leaves the test, so the index on the
        // next line is valid.
        QTRY_COMPARE(w->popups().size(), std::size_t{2});
        QTRY_COMPARE(w->popups()[1]->windowTitle(), QStringLiteral("Zelvan Okey - Kurallar"));

        popup->page()->runJavaScript(
            QStringLiteral("document.title = window.open('/davet.html') ? 'acildi' : 'yok'"));
        // window.open returns null when no window is given, so the title tells whether the script
        // got one.
        QTRY_COMPARE(popup->windowTitle(), QStringLiteral("Zelvan Okey - acildi"));
        QTRY_COMPARE(w->popups().size(), std::size_t{3});
        QTRY_COMPARE(w->popups()[2]->windowTitle(), QStringLiteral("Zelvan Okey - Davet"));
        // None of the new pages may have loaded in the main window itself.
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
    }
};

// The .moc include after this line is needed because a class with Q_OBJECT is defined in a source
// file and not in a header.
ZCLIENT_QT_TEST_MAIN(KeysTest)

#include "keys_test.moc"
