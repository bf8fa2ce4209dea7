/*
 * Runs the client's window with its web engine against a local test site and checks what a page
 * can bring about: pop-ups, links, downloads, permission requests, full screen, script dialogs and
 * hand-offs to the desktop. Most tests fill a Site with pages and a descriptor, build the window
 * on the profile that init() renews, then act through the page or its input widget. Pages work
 * asynchronously, so results are polled, often through the window title, which scripts set as
 * their way to report. The Site is declared before the window and so outlives it, and the profile
 * has to outlive both window and pages.
 */
#include <QDesktopServices>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <csignal>
#include <memory>

#include "BrowserStorage.h"
#include "MyMenuItem.h"
#include "UClientFrm.h"
#include "UMain.h"
#include "qt_test_main.h"
#include "site.h"

using zclient::testing::Reply;
using zclient::testing::Site;
using zclient::ui::ClientOptions;
using zclient::ui::TForm1;
using zclient::ui::TfrmZClient;

namespace {

// Stands in for the desktop's handler of an address scheme.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls the handler by its name, "open", through the meta-object. It
    // therefore has to stay a slot of a Q_OBJECT class, and renaming it means changing the string
    // at each registration.
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

// What a game's pages may do in the client, as they would in a browser.
class BrowserTest : public QObject {
    Q_OBJECT

private:
    // The window comes back not yet shown and borrows *profile_, so it must be gone before
    // cleanup() drops the profile. Pages and descriptor are set up on the site before this call.
    std::unique_ptr<TfrmZClient> window(Site& site) {
        auto w = std::make_unique<TfrmZClient>(ClientOptions{{}, site.baseUrl(), {}}, *profile_);
        // Every box is recorded and answered: questions by externalAnswer_, the rest with OK.
        w->setMessageBoxHook([this](QMessageBox& box) {
            boxTexts_ << box.text();
            // A box without an OK button must offer the button in externalAnswer_, Yes or No here,
            // because button() returns null for one it does not have.
            const QMessageBox::StandardButton answer =
                box.button(QMessageBox::Ok) ? QMessageBox::Ok : externalAnswer_;
            // Queued, so the click comes from the event loop after the hook has returned. With the
            // box as context, the call is dropped if the box is destroyed first.
            QMetaObject::invokeMethod(
                &box, [&box, answer] { box.button(answer)->click(); }, Qt::QueuedConnection);
        });
        return w;
    }

    // A client whose start page, titled "Lobi" at /start.html, has loaded.
    std::unique_ptr<TfrmZClient> onStartPage(Site& site) {
        site.descriptor("StartURL={base}/start.html");
        auto w = window(site);
        w->show();
        // The caller checks the title: a late page shows there.
        (void)QTest::qWaitFor(
            [&w] { return w->windowTitle() == QStringLiteral("Zelvan Okey - Lobi"); });
        return w;
    }

    // The view is found by its object name, so renaming it in the window breaks the tests that
    // reach the page this way.
    static QWebEnginePage* mainPage(TfrmZClient& w) {
        return w.findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"))->page();
    }

    // Null for no pop-up and also for several, so a test that waits on it fails if a page opens
    // two windows. Closed pop-ups still count, since the window keeps them hidden.
    static TForm1* onlyPopup(TfrmZClient& w) {
        const auto popups = w.popups();
        return popups.size() == 1 ? popups.front() : nullptr;
    }

    // The engine's own input widget, where the player's clicks and keys land.
    static QWidget* pageInput(TfrmZClient& w) {
        return w.findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"))->focusProxy();
    }

    // A click in the middle of the page, as the player's mouse gives it.
    static void clickPage(TfrmZClient& w) {
        QWidget* input = pageInput(w);
        // QVERIFY returns from this helper alone: the test is marked as failed, but its next lines
        // still run.
        QVERIFY(input);
        const QPoint middle = input->rect().center();
        QTest::mousePress(input, Qt::LeftButton, {}, middle);
        // The last argument waits 50 ms before the release, with the event loop running, so the
        // engine can take in the press first.
        QTest::mouseRelease(input, Qt::LeftButton, {}, middle, 50);
    }

    // Made without a storage name, which in Qt means off the record: cookies and cache do not
    // reach the disk or the next test.
    std::unique_ptr<QWebEngineProfile> profile_;
    QStringList boxTexts_;
    QMessageBox::StandardButton externalAnswer_ = QMessageBox::No;

private slots:
    // Qt Test calls this before each test function and each data row, so both permission rows
    // start with a new profile and no remembered answer.
    void init() {
        profile_ = std::make_unique<QWebEngineProfile>();
        boxTexts_.clear();
        externalAnswer_ = QMessageBox::No;
    }
    void cleanup() {
        // The test's window, a local of the test function, is already gone. This turn of the loop
        // runs deletions it left pending while the profile still exists, because Qt wants pages
        // deleted before their profile.
        QTest::qWait(0);
        profile_.reset();
    }

    // The start page opens the child from onload, without a click, so a script's own window.open()
    // has to work here. The child then writes to its opener, which shows that the two pages stay
    // connected.
    void pagesOpenSizedWindowsThatCanScriptTheirOpenerAndClose() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<script>onload = () => window.open('/child.html', 'c', "
                  "'width=420,height=310');</script>");
        site.page("/child.html", "Cocuk",
                  "<script>onload = () => { opener.document.title = 'Cocuktan'; };</script>");
        site.descriptor("StartURL={base}/start.html");
        auto w = window(site);
        w->show();

        QTRY_VERIFY(onlyPopup(*w));
        TForm1* popup = onlyPopup(*w);
        QVERIFY(popup->isVisible());
        // As a child object of the main window, the pop-up is deleted along with it.
        QCOMPARE(popup->parent(), w.get());
        QTRY_COMPARE(popup->windowTitle(), QStringLiteral("Zelvan Okey - Cocuk"));
        // The width and height from window.open() are matched against the outer frame, decoration
        // included, not against the page area.
        QTRY_COMPARE(popup->frameGeometry().size(), QSize(420, 310));
        // The start page is titled "Lobi", so this title can come from nowhere but the child's
        // script.
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Cocuktan"));

        popup->page()->runJavaScript(QStringLiteral("window.close()"));
        QTRY_VERIFY(!popup->isVisible());
        // The page is released separately from the hiding, perhaps later, hence a second wait.
        // From then on page() is null, and a caller holding the pop-up has to check for that.
        QTRY_VERIFY(!popup->page());
        QCOMPARE(w->popups().size(), std::size_t{1});  // kept, hidden, as menu pop-ups are
    }

    void linksWithABlankTargetOpenAWindow() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<a id='a' href='/profile.html' target='_blank'>Profil</a>");
        site.page("/profile.html", "Profil");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        mainPage(*w)->runJavaScript(QStringLiteral("document.getElementById('a').click()"));
        QTRY_VERIFY(onlyPopup(*w));
        QTRY_COMPARE(onlyPopup(*w)->windowTitle(), QStringLiteral("Zelvan Okey - Profil"));
        // The main window still shows its own page: the link was opened in the pop-up and did not
        // also navigate here.
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
    }

    // Hiding a pop-up is not enough, since its scripts could go on running unseen. The page's
    // regular requests to the server show from outside whether it is still alive.
    void aClosedPopupStopsRunning() {
        Site site;
        site.serve("/tick", Reply::http(204, ""));
        site.page("/ticker.html", "Saat",
                  "<script>setInterval(() => fetch('/tick'), 100);</script>");
        site.descriptor(
            "Menu=Oyun\nMenuItem=Saat,Action={base}/ticker.html,Target=BLANK,Width=300,"
            "Height=200");
        auto w = window(site);
        w->show();
        auto* bar = w->findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
        // The descriptor's menu, Oyun, is the second entry in the bar, so another menu placed
        // before it would shift this index.
        bar->actions().at(1)->menu()->actions().front()->trigger();
        // Checked without waiting: a menu pop-up has to exist as soon as trigger() returns, unlike
        // one that a page asks for.
        TForm1* popup = onlyPopup(*w);
        QVERIFY(popup);

        // Three requests show that the interval timer is running; a single one could come from a
        // lone fetch.
        QTRY_VERIFY(site.requests("/tick") >= 3);
        popup->close();
        QVERIFY(!popup->isVisible());
        QTRY_VERIFY(!popup->page());
        // Requests already under way get half a second to arrive before the count is taken. A page
        // still ticking every 100 ms would then add about ten in the following second.
        QTest::qWait(500);
        const std::size_t ticks = site.requests("/tick");
        QTest::qWait(1000);
        QCOMPARE(site.requests("/tick"), ticks);
    }

    // The number of requests for the page tells a reload from an error page: one for the first
    // load, two after the first death, and still two after the second.
    void aDeadRenderProcessIsReloadedOnceThenExplained() {
        Site site;
        site.page("/game.html", "Oyun");
        site.descriptor("StartURL={base}/game.html");
        auto w = window(site);
        w->show();
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Oyun"));
        QWebEnginePage* page = mainPage(*w);

        QSignalSpy died(page, &QWebEnginePage::renderProcessTerminated);
        // The pid is 0 while there is no render process, and kill() with 0 would signal the test's
        // own process group, so this check has to come before the kill.
        QVERIFY(page->renderProcessPid() > 0);
        ::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL);
        QTRY_COMPARE(died.count(), 1);
        QTRY_COMPARE(site.requests("/game.html"), std::size_t{2});
        // Waits for the replacement process, whose pid the second kill needs.
        QTRY_VERIFY(page->renderProcessPid() > 0);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Oyun"));

        ::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL);
        QTRY_COMPARE(died.count(), 2);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Sayfa yuklenemedi"));
        // Had the second death led to another reload, a page that crashes its renderer each time
        // would be loaded over and over.
        QCOMPARE(site.requests("/game.html"), std::size_t{2});
    }

    void permissionRequestsAreDenied_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("title");
        QTest::newRow("notifications")
            << "Notification.requestPermission().then(p => document.title = 'n:' + p)"
            << "n:denied";
        // Code 1 is PERMISSION_DENIED in the Geolocation API. Codes 2 and 3 mean no position and a
        // timeout, so "g:1" proves a refusal and not merely a missing location service.
        QTest::newRow("location") << "navigator.geolocation.getCurrentPosition("
                                     "() => document.title = 'g:ok', e => document.title = 'g:' + "
                                     "e.code)"
                                  << "g:1";
    }

    void permissionRequestsAreDenied() {
        QFETCH(QString, script);
        QFETCH(QString, title);
        Site site;
        site.page("/start.html", "Lobi");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        mainPage(*w)->runJavaScript(script);
        QTRY_COMPARE(w->windowTitle(), "Zelvan Okey - " + title);
    }

    void downloadsAreRefused() {
        Site site;
        site.page("/start.html", "Lobi");
        site.serve("/file.bin",
                   Reply::http(200, "not for the disk", "application/octet-stream",
                               {{"Content-Disposition", "attachment; filename=file.bin"}}));
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        QWebEngineDownloadRequest::DownloadState state =
            QWebEngineDownloadRequest::DownloadRequested;
        // The state is read once, while the signal is being delivered. Qt runs slots in the order
        // of their connection, so this one is connected after the window is built; run before the
        // refusal, it would see DownloadRequested.
        connect(profile_.get(), &QWebEngineProfile::downloadRequested, this,
                [&state](QWebEngineDownloadRequest* download) { state = download->state(); });
        // The attachment header turns this navigation into a download.
        mainPage(*w)->load(QUrl(QString::fromStdString(site.url("/file.bin"))));
        QTRY_COMPARE(state, QWebEngineDownloadRequest::DownloadCancelled);
    }

    void certificateErrorsRefuseThePage() {
        QTemporaryDir dir;
        const QString key = dir.filePath("key.pem");
        const QString cert = dir.filePath("cert.pem");
        // Makes a certificate that no authority has signed, valid for one day. With -nodes the key
        // is written without a passphrase, so QSslKey can read it as it is.
        const int rc = QProcess::execute(
            "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-keyout", key, "-out", cert});
        // The code is negative when openssl cannot be started and positive when it fails; either
        // way the test is skipped, not failed.
        if (rc != 0) QSKIP("openssl is needed to make a self-signed certificate");

        QFile keyFile(key), certFile(cert);
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        tls.setLocalCertificate(QSslCertificate(&certFile));
        QSslServer server;
        server.setSslConfiguration(tls);
        // No port is given, so the system picks a free one, and serverPort() supplies it for the
        // address below.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int requests = 0;
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Counts data that arrives after the handshake, not connections: a browser that
                // breaks off over the certificate leaves the counter at 0.
                connect(socket, &QIODevice::readyRead, socket, [&requests, socket] {
                    ++requests;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Length: 44\r\nConnection: close\r\n\r\n"
                        "<html><title>Gizli</title><body></body></html>");
                    socket->disconnectFromHost();
                });
            }
        });

        Site site;
        site.descriptor("");
        auto w = window(site);
        w->show();
        QWebEnginePage* page = mainPage(*w);
        // Set up before load(), so that the signal cannot be missed.
        QSignalSpy finished(page, &QWebEnginePage::loadFinished);
        page->load(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort())));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.front().front().toBool(), false);
        // The refusal has to come before any request is sent; fetching the page and then hiding it
        // would fail here.
        QCOMPARE(requests, 0);
        QVERIFY(!w->windowTitle().contains(QStringLiteral("Gizli")));
    }

    // Browsers grant requestFullscreen() only after a user's gesture, so the test clicks the real
    // input widget instead of running a script. The button covers the whole page, which puts the
    // middle of it on the button.
    void fullScreenFillsTheScreenWithThePageUntilEsc() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<button id='b' style='position:fixed;inset:0;width:100%;height:100%' "
                  "onclick='document.documentElement.requestFullscreen()'>Tam ekran</button>");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        auto* bar = w->findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
        auto* status = w->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
        const QSize before = w->size();

        clickPage(*w);
        QTRY_VERIFY(w->isFullScreen());
        QVERIFY(!bar->isVisible());
        QVERIFY(!status->isVisible());

        QTest::keyClick(pageInput(*w), Qt::Key_Escape);
        QTRY_VERIFY(!w->isFullScreen());
        QVERIFY(bar->isVisible());
        QVERIFY(status->isVisible());
        // The window system may restore the size some time after the full-screen state has ended,
        // so this is polled.
        QTRY_COMPARE(w->size(), before);
    }

    void otherSchemesGoToTheDesktopOnlyWhenClickedAndConfirmed() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<a id='m' href='mailto:oyun@example.org' style='position:fixed;inset:0;"
                  "display:block'>Yaz</a>");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        UrlCatcher desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
        // No click of the player's: dropped without a word.
        mainPage(*w)->runJavaScript(QStringLiteral("location.href = 'mailto:script@example.org'"));
        // A script's click() carries no user gesture, so it must be dropped just as the direct
        // change of location above it.
        mainPage(*w)->runJavaScript(QStringLiteral("document.getElementById('m').click()"));
        // There is no event to wait for when nothing should happen, so a fixed second gives a
        // wrong box or hand-off time to show up.
        QTest::qWait(1000);
        QCOMPARE(boxTexts_, QStringList{});
        QCOMPARE(desktop.opened, QList<QUrl>{});

        // The player's click asks first; "No" keeps the address from the desktop.
        clickPage(*w);
        QTRY_COMPARE(boxTexts_.size(), 1);
        QVERIFY2(boxTexts_[0].contains(QStringLiteral("mailto:oyun@example.org")),
                 qPrintable(boxTexts_[0]));
        // The box's text is recorded before its button is clicked, so the "No" and anything it
        // might wrongly set off need this extra time.
        QTest::qWait(300);
        QCOMPARE(desktop.opened, QList<QUrl>{});

        // Confirmed, it reaches the desktop.
        externalAnswer_ = QMessageBox::Yes;
        clickPage(*w);
        QTRY_COMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:oyun@example.org"))});
        // One box for each of the two clicks: the earlier "No" was not remembered for the address.
        QCOMPARE(boxTexts_.size(), 2);
        // The handler table belongs to the whole process, so the registration is taken back before
        // later tests run.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
    }

    // One click starts five tries, at 0, 200, 400, 600 and 800 ms, each with its own address from
    // mailto:0 to mailto:4. The box stays open for 1500 ms, so tries 1 to 4 fall within that time
    // and must not bring up boxes of their own.
    void aScriptAfterAClickAsksOnceAndNoIsTheDefault() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<div style='position:fixed;inset:0' onclick=\"for (let i = 0; i < 5; ++i)"
                  " setTimeout(() => location.href = 'mailto:' + i + '@example.org', 200 * i)\">"
                  "Masa</div>");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        UrlCatcher desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
        // The box stays open a while, as a player reads it, and is then answered
        // with its default button.
        int boxes = 0;
        QString text;
        w->setMessageBoxHook([&](QMessageBox& box) {
            ++boxes;
            text = box.text();
            QTimer::singleShot(1500, &box, [&box] { box.defaultButton()->click(); });
        });
        clickPage(*w);
        QTRY_COMPARE(boxes, 1);
        QVERIFY2(text.contains(QStringLiteral("mailto:0@example.org")), qPrintable(text));
        // The last try comes 800 ms after the click, so it has been made by the end of this wait.
        QTest::qWait(1000);
        QCOMPARE(boxes, 1);  // the script's other tries came while it was open
        QCOMPARE(desktop.opened, QList<QUrl>{});
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }

    void scriptDialogsBelongToTheirWindow() {
        Site site;
        site.page("/start.html", "Lobi");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        // The dialog runs its own loop: it is answered from inside it.
        QWidget* owner = nullptr;
        QTimer answer;
        // The moment the dialog appears is not known, so the timer keeps looking every 50 ms and
        // does nothing until a modal widget is there. Escape makes confirm() return false, which
        // gives the title "hayir".
        connect(&answer, &QTimer::timeout, this, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                // The dialog's parent may be a widget inside the window, so its top-level window
                // is compared. A dialog without a parent leaves null, and the check at the end
                // fails.
                owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        answer.start(50);
        mainPage(*w)->runJavaScript(
            QStringLiteral("document.title = confirm('Emin misiniz?') ? 'evet' : 'hayir'"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - hayir"));
        QCOMPARE(owner, w.get());
    }

    void aSecondClientBrowsesOffTheRecord() {
        // Test mode moves the standard paths to separate test folders, so the player's own browser
        // data is neither locked nor changed.
        QStandardPaths::setTestModeEnabled(true);
        {
            // Both objects live at once, as two running clients would. The first holds the lock
            // and may write to disk, while the second has to do without; the inner scope then ends
            // both.
            zclient::ui::BrowserStorage first;
            zclient::ui::BrowserStorage second;
            QVERIFY(first.persistent());
            QVERIFY(!second.persistent());
        }
        zclient::ui::BrowserStorage again;  // the first one's lock went with it
        QVERIFY(again.persistent());
        QStandardPaths::setTestModeEnabled(false);
    }
};

ZCLIENT_QT_TEST_MAIN(BrowserTest)

#include "browser_test.moc"
