#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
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
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/browser/platform_support.h"
#include "tests/ui/page_ready.h"
#include "tests/ui/qt_test_main.h"
#include "tests/ui/site.h"
#include "tests/ui/started_client.h"
#include "ui/MyMenuItem.h"
#include "ui/SimpleStatusBar.h"
#include "ui/UClientFrm.h"
#include "ui/UMain.h"
#include "ui/browser/BrowserStorage.h"
#include "ui/browser/BrowserView.h"
#include "ui/browser/ServerPreconnect.h"

using zclient::testing::Reply;
using zclient::testing::Site;
using zclient::ui::TForm1;
using zclient::ui::TfrmZClient;

namespace {

// Stands in for the desktop's URL scheme handler (QDesktopServices::setUrlHandler).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// A one-page PDF document with this title, its offsets counted as readers expect.
std::string pdfDocument(const std::string& title) {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length 44 >>\nstream\nBT /F1 24 Tf 20 100 Td (Kurallar) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Title (" + title + ") >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t at : offsets) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The box a page's script has open, if any.
QDialog* scriptDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("ScriptDialog") && top->isVisible())
            return qobject_cast<QDialog*>(top);
    }
    return nullptr;
}

// Answers the page's boxes as they come, each with the next of `answers`
// (the last one over again once they run out), and records what each showed.
class BoxAnswerer : public QObject {
public:
    struct Shown {
        QString caption;
        QString text;
        bool stopOffered;
        Qt::TextFormat format;
    };
    using Answer = std::function<void(QDialog&)>;

    explicit BoxAnswerer(std::vector<Answer> answers) : answers_(std::move(answers)) {
        connect(&poll_, &QTimer::timeout, this, &BoxAnswerer::check);
        poll_.start(20);
    }

    static void ok(QDialog& box) {
        box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    static void cancel(QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); }
    static void stopAndOk(QDialog& box) {
        if (auto* stop = box.findChild<QCheckBox*>(QStringLiteral("stopBoxes")))
            stop->setChecked(true);
        ok(box);
    }
    static Answer type(const QString& text) {
        return [text](QDialog& box) {
            box.findChild<QLineEdit*>(QStringLiteral("answer"))->setText(text);
            ok(box);
        };
    }

    std::vector<Shown> shown;

private:
    void check() {
        QDialog* box = scriptDialog();
        if (!box || box == last_) return;
        last_ = box;
        const auto* text = box->findChild<QLabel*>(QStringLiteral("text"));
        shown.push_back({box->windowTitle(), text->text(),
                         box->findChild<QCheckBox*>(QStringLiteral("stopBoxes")) != nullptr,
                         text->textFormat()});
        const std::size_t at = std::min(shown.size(), answers_.size()) - 1;
        answers_[at](*box);
    }

    std::vector<Answer> answers_;
    QPointer<QDialog> last_;
    QTimer poll_;
};

}  // namespace

// What a game's pages may do in the client, as they would in a browser.
class BrowserTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmZClient> window(Site& site) {
        auto w = std::make_unique<TfrmZClient>(*profile_);
        zclient::testing::start(*w, site);
        // Every box is recorded and answered: questions by externalAnswer_, the rest with OK.
        w->setMessageBoxHook([this](QMessageBox& box) {
            boxTexts_ << box.text();
            const QMessageBox::StandardButton answer =
                box.button(QMessageBox::Ok) ? QMessageBox::Ok : externalAnswer_;
            QMetaObject::invokeMethod(
                &box, [&box, answer] { box.button(answer)->click(); }, Qt::QueuedConnection);
        });
        return w;
    }

    // A client whose start page, titled "Lobi" at /start.html, has loaded.
    std::unique_ptr<TfrmZClient> onStartPage(Site& site) {
        site.descriptor("StartURL={base}/start.html");
        auto w = window(site);
        if (!zclient::testing::started(*w)) qWarning("the start is not over");
        // The caller checks the title: a late page shows there.
        (void)QTest::qWaitFor(
            [&w] { return w->windowTitle() == QStringLiteral("Zelvan Okey - Lobi"); });
        if (!zclient::testing::pageIsUp(*browserOf(*w)))
            qWarning("start page not up in its window");
        return w;
    }

    // A client on a page with a beforeunload handler, with /other.html to go
    // to; the player has clicked in it, so that it may ask.
    std::unique_ptr<TfrmZClient> onPageThatAsksBeforeLeaving(Site& site) {
        site.page("/start.html", "Lobi",
                  "<button style='position:fixed;inset:0;width:100%;height:100%' "
                  "onclick=\"document.title = 'klik'\">Masa</button><script>"
                  "onbeforeunload = (e) => { e.preventDefault(); e.returnValue = 'kal'; };"
                  "</script>");
        site.page("/other.html", "Diger");
        auto w = onStartPage(site);
        if (w->windowTitle() == QStringLiteral("Zelvan Okey - Lobi")) {
            clickPage(*w);
            (void)QTest::qWaitFor(
                [&w] { return w->windowTitle() == QStringLiteral("Zelvan Okey - klik"); });
        }
        return w;
    }

    static QWebEngineView* browserOf(TfrmZClient& w) {
        return w.findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    }

    static QWebEnginePage* mainPage(TfrmZClient& w) { return browserOf(w)->page(); }

    static TForm1* onlyPopup(TfrmZClient& w) {
        const auto popups = w.popups();
        return popups.size() == 1 ? popups.front() : nullptr;
    }

    // The engine's own input widget, where the player's clicks and keys land.
    static QWidget* pageInput(TfrmZClient& w) { return browserOf(w)->focusProxy(); }

    // A click in the middle of the page, as the player's mouse gives it.
    static void clickPage(TfrmZClient& w) {
        QWidget* input = pageInput(w);
        QVERIFY(input);
        const QPoint middle = input->rect().center();
        QTest::mousePress(input, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(input, Qt::LeftButton, {}, middle, 50);
    }

    std::unique_ptr<QWebEngineProfile> profile_;
    QStringList boxTexts_;
    QMessageBox::StandardButton externalAnswer_ = QMessageBox::No;

private slots:
    void init() {
        profile_ = std::make_unique<QWebEngineProfile>();
        boxTexts_.clear();
        externalAnswer_ = QMessageBox::No;
    }
    void cleanup() {
        QTest::qWait(0);
        profile_.reset();
    }

    void pagesOpenSizedWindowsThatCanScriptTheirOpenerAndClose() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<script>onload = () => window.open('/child.html', 'c', "
                  "'width=420,height=310');</script>");
        site.page("/child.html", "Cocuk",
                  "<script>onload = () => { opener.document.title = 'Cocuktan'; };</script>");
        site.descriptor("StartURL={base}/start.html");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));

        QTRY_VERIFY(onlyPopup(*w));
        TForm1* popup = onlyPopup(*w);
        QTRY_VERIFY(popup->isVisible());  // shown once the engine gives it the page
        QCOMPARE(popup->parent(), w.get());
        QTRY_COMPARE(popup->windowTitle(), QStringLiteral("Zelvan Okey - Cocuk"));
        QTRY_COMPARE(popup->frameGeometry().size(), QSize(420, 310));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Cocuktan"));

        popup->page()->runJavaScript(QStringLiteral("window.close()"));
        QTRY_VERIFY(!popup->isVisible());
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
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
    }

    void aClosedPopupStopsRunning() {
        Site site;
        site.serve("/tick", Reply::http(204, ""));
        site.page("/ticker.html", "Saat",
                  "<script>setInterval(() => fetch('/tick'), 100);</script>");
        site.descriptor(
            "Menu=Oyun\nMenuItem=Saat,Action={base}/ticker.html,Target=BLANK,Width=300,"
            "Height=200");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        auto* bar = w->findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
        bar->actions().at(1)->menu()->actions().front()->trigger();
        TForm1* popup = onlyPopup(*w);
        QVERIFY(popup);

        QTRY_VERIFY(site.requests("/tick") >= 3);
        popup->close();
        QVERIFY(!popup->isVisible());
        QTRY_VERIFY(!popup->page());
        QTest::qWait(500);
        const std::size_t ticks = site.requests("/tick");
        QTest::qWait(1000);
        QCOMPARE(site.requests("/tick"), ticks);
    }

    void aDeadRenderProcessIsReloadedOnceThenExplained() {
        Site site;
        site.page("/game.html", "Oyun");
        site.descriptor("StartURL={base}/game.html");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Oyun"));
        QWebEnginePage* page = mainPage(*w);

        QSignalSpy died(page, &QWebEnginePage::renderProcessTerminated);
        QVERIFY(page->renderProcessPid() > 0);
        zclient::testing::killProcess(page->renderProcessPid());
        QTRY_COMPARE(died.count(), 1);
        QTRY_COMPARE(site.requests("/game.html"), std::size_t{2});
        QTRY_VERIFY(page->renderProcessPid() > 0);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Oyun"));

        zclient::testing::killProcess(page->renderProcessPid());
        QTRY_COMPARE(died.count(), 2);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Sayfa yuklenemedi"));
        QCOMPARE(site.requests("/game.html"), std::size_t{2});
    }

    // After the reload the engine gives the window a new input widget: the
    // player's keys and clicks count there as they did before the crash.
    void keysAndClicksCountAfterTheRenderProcessDied() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<a href='mailto:oyun@example.org' style='position:fixed;left:0;top:0;"
                  "width:50%;height:100%'>Yaz</a><button id='b' style='position:fixed;right:0;"
                  "top:0;width:50%;height:100%' onclick=\"document.title = 'klik ' + "
                  "!!window.open('/child.html')\">Masa</button>");
        site.page("/child.html", "Cocuk");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        QWebEnginePage* page = mainPage(*w);
        QWidget* before = pageInput(*w);
        auto* view = w->findChild<zclient::ui::BrowserView*>(QStringLiteral("WebBrowser1"));
        view->zoomBy(1);  // not by key: a key press would count as a click for the windows below
        QTRY_COMPARE(page->zoomFactor(), 1.1);
        const qint64 renderer = page->renderProcessPid();
        QVERIFY(renderer > 0);
        zclient::testing::killProcess(renderer);
        QTRY_COMPARE(site.requests("/start.html"), std::size_t{2});
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        QTRY_VERIFY(page->renderProcessPid() > 0 && page->renderProcessPid() != renderer);
        QTRY_VERIFY(pageInput(*w) && pageInput(*w) != before);
        QTest::qWait(300);  // the page's layout, before the clicks land on it

        // The page spends its allowance; the window the player clicks for still opens.
        mainPage(*w)->runJavaScript(
            QStringLiteral("for (let i = 0; i < 5; i++) window.open('/child.html')"));
        QTRY_COMPARE(w->popups().size(), std::size_t{2});
        QWidget* input = pageInput(*w);
        const QPoint right(input->width() * 3 / 4, input->height() / 2);
        QTest::mouseClick(input, Qt::LeftButton, {}, right);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - klik true"));
        QTRY_COMPARE(w->popups().size(), std::size_t{3});

        // A link to another program asks.
        const QPoint left(input->width() / 4, input->height() / 2);
        QTest::mouseClick(input, Qt::LeftButton, {}, left);
        QTRY_COMPARE(boxTexts_.size(), 1);
        QVERIFY2(boxTexts_[0].contains(QStringLiteral("mailto:oyun@example.org")),
                 qPrintable(boxTexts_[0]));

        // The window's keys: zoom, then F5 (a reload would give the widget its filter anew).
        QCOMPARE(page->zoomFactor(), 1.1);  // the window's zoom outlived the render process
        QTest::keyClick(input, Qt::Key_Plus, Qt::ControlModifier);
        QTRY_COMPARE(view->zoom(), 1.25);
        QTRY_COMPARE(page->zoomFactor(), 1.25);
        QTest::keyClick(input, Qt::Key_F5);
        QTRY_COMPARE(site.requests("/start.html"), std::size_t{3});
    }

    void permissionRequestsAreDenied_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("title");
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

    // The game's own site shows notifications without asking, and they reach
    // the client (the page hears that its notification was shown); a page of
    // any other site is refused them.
    void notificationsComeOnlyFromTheGamesOwnSite() {
        Site site;
        Site other;
        site.page("/start.html", "Lobi");
        other.page("/other.html", "Baska");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        mainPage(*w)->runJavaScript(
            QStringLiteral("Notification.requestPermission().then(p => {"
                           "  document.title = 'n:' + p;"
                           "  if (p != 'granted') return;"
                           "  const n = new Notification('Masa 3', {body: 'Yer var'});"
                           "  n.onshow = () => document.title = 'gosterildi';"
                           "})"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - gosterildi"));

        mainPage(*w)->load(QUrl(QString::fromStdString(other.url("/other.html"))));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Baska"));
        mainPage(*w)->runJavaScript(QStringLiteral(
            "Notification.requestPermission().then(p => document.title = 'n:' + p)"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - n:denied"));
    }

    // The game's sites are the descriptor server's and the start page's,
    // when the two differ.
    void notificationsComeFromTheDescriptorsServerAndTheStartPagesSite() {
        Site descriptors;
        Site pages;
        Site other;
        pages.page("/start.html", "Lobi");
        descriptors.page("/haber.html", "Haber");
        other.page("/other.html", "Baska");
        descriptors.descriptor("StartURL=" + pages.url("/start.html"));
        auto w = window(descriptors);
        QVERIFY(zclient::testing::started(*w));
        const auto asked = [&w](const Site& site, const std::string& path, const QString& title) {
            mainPage(*w)->load(QUrl(QString::fromStdString(site.url(path))));
            if (!QTest::qWaitFor([&] { return w->windowTitle() == "Zelvan Okey - " + title; }))
                return QStringLiteral("not loaded");
            mainPage(*w)->runJavaScript(QStringLiteral(
                "Notification.requestPermission().then(p => document.title = 'n:' + p)"));
            (void)QTest::qWaitFor([&] { return w->windowTitle().contains(QStringLiteral("n:")); });
            return w->windowTitle();
        };
        QCOMPARE(asked(pages, "/start.html", "Lobi"), QStringLiteral("Zelvan Okey - n:granted"));
        QCOMPARE(asked(descriptors, "/haber.html", "Haber"),
                 QStringLiteral("Zelvan Okey - n:granted"));
        QCOMPARE(asked(other, "/other.html", "Baska"), QStringLiteral("Zelvan Okey - n:denied"));
    }

    // The hint's page names the server's origin only: the descriptor's
    // address carries the player's id in its query.
    void thePreconnectHintNamesTheServersOriginOnly() {
        const QString hint = zclient::ui::ServerPreconnect::hintPage(
            QUrl(QStringLiteral("http://u:p@h:8/zclient/menu.php?id=abc&version=2#f")));
        QVERIFY2(hint.contains(QStringLiteral("href=\"http://h:8\"")), qPrintable(hint));
        for (const char* left : {"u:p", "zclient", "abc", "version", "#f"})
            QVERIFY2(!hint.contains(QLatin1String(left)), qPrintable(hint));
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
        connect(profile_.get(), &QWebEngineProfile::downloadRequested, this,
                [&state](QWebEngineDownloadRequest* download) { state = download->state(); });
        mainPage(*w)->load(QUrl(QString::fromStdString(site.url("/file.bin"))));
        QTRY_COMPARE(state, QWebEngineDownloadRequest::DownloadCancelled);
    }

    // PDFs show in the engine's viewer where their link points; what would
    // still be a download leaves the page where it was and says so.
    void pdfLinksShowTheDocumentWhereTheyPoint_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("the main window") << "_self";
        QTest::newRow("a pop-up") << "_blank";
    }

    void pdfLinksShowTheDocumentWhereTheyPoint() {
        QFETCH(QString, target);
        Site site;
        site.page("/start.html", "Lobi",
                  "<a id='a' href='/kurallar.pdf' target='" + target + "'>Kurallar</a>");
        site.serve("/kurallar.pdf",
                   Reply::http(200, pdfDocument("Oyun kurallari"), "application/pdf"));
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        mainPage(*w)->runJavaScript(QStringLiteral("document.getElementById('a').click()"));
        QWidget* shown = w.get();
        if (target == "_blank") {
            QTRY_VERIFY(onlyPopup(*w));
            shown = onlyPopup(*w);
        }
        QTRY_COMPARE_WITH_TIMEOUT(shown->windowTitle(),
                                  QStringLiteral("Zelvan Okey - Oyun kurallari"), 20000);
        const QWebEnginePage* page =
            shown->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"))->page();
        QCOMPARE(page->url(), QUrl(QString::fromStdString(site.url("/kurallar.pdf"))));
        if (shown != w.get()) QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
    }

    void aRefusedDownloadSaysSoOnTheStatusBar_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("from the main window") << "_self";
        QTest::newRow("from a pop-up") << "_blank";
    }

    void aRefusedDownloadSaysSoOnTheStatusBar() {
        QFETCH(QString, target);
        Site site;
        site.page("/start.html", "Lobi",
                  "<a id='a' href='/oyun.zip' target='" + target + "'>Oyun</a>");
        site.serve("/oyun.zip", Reply::http(200, "PK not really", "application/zip"));
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        auto* status = w->findChild<zclient::ui::SimpleStatusBar*>(QStringLiteral("StatusBar1"));

        mainPage(*w)->runJavaScript(QStringLiteral("document.getElementById('a').click()"));
        QTRY_COMPARE(status->simpleText(), QStringLiteral("Indirme yapilmaz: oyun.zip"));
        QCOMPARE(site.requests("/oyun.zip"), std::size_t{1});
        QTest::qWait(1000);  // nothing after it takes the word back or moves the page
        QCOMPARE(status->simpleText(), QStringLiteral("Indirme yapilmaz: oyun.zip"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        QCOMPARE(mainPage(*w)->url(), QUrl(QString::fromStdString(site.url("/start.html"))));
    }

    // window.print() opens the desktop's print dialog for the page, and OK
    // prints it; the dialog holds neither the client nor the game, whose page
    // goes on changing the caption while it is up.
    void windowPrintReachesThePrintDialog() {
        Site site;
        site.page("/start.html", "Lobi", "<h1>Skor tablosu</h1>");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("skor.pdf"));
        int dialogs = 0;
        bool modal = true;
        QWidget* owner = nullptr;
        QPointer<QPrintDialog> shown;
        bool prints = false;
        bool sawDialog = false;
        bool ranWhileOpen = false;
        QString captionSeen;
        w->setPrintDialogHook([&](QPrintDialog& dialog) {
            ++dialogs;
            modal = dialog.isModal();
            owner = dialog.parentWidget();
            shown = &dialog;
            prints = zclient::testing::answerPrintDialog(dialog, file, [&] {
                if (!sawDialog) captionSeen = w->windowTitle();
                sawDialog = true;
                ranWhileOpen = w->windowTitle() != captionSeen;
                return ranWhileOpen;
            });
        });
        QSignalSpy printed(w->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1")),
                           &QWebEngineView::printFinished);
        mainPage(*w)->runJavaScript(QStringLiteral(
            "let turn = 0; setInterval(() => { document.title = 'Tur ' + ++turn; }, 100);"
            "window.print()"));
        QTRY_VERIFY_WITH_TIMEOUT(dialogs == 1 && !shown, 30000);
        QCOMPARE(ranWhileOpen, sawDialog);
        QVERIFY(!modal);
        QCOMPARE(owner, w.get());
        if (prints) {
            QVERIFY(sawDialog);
            QTRY_COMPARE_WITH_TIMEOUT(printed.count(), 1, 30000);
            QCOMPARE(printed.front().front().toBool(), true);
            QVERIFY(QFileInfo(file).size() > 0);
        } else {
            // Windows's dialog, cancelled: nothing printed.
            QTest::qWait(500);
            QCOMPARE(printed.count(), 0);
        }
        QCOMPARE(dialogs, 1);
    }

    void certificateErrorsRefuseThePage() {
        QTemporaryDir dir;
        const QString key = dir.filePath("key.pem");
        const QString cert = dir.filePath("cert.pem");
        const int rc = QProcess::execute(
            "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-keyout", key, "-out", cert});
        if (rc != 0) QSKIP("openssl is needed to make a self-signed certificate");

        QFile keyFile(key), certFile(cert);
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        tls.setLocalCertificate(QSslCertificate(&certFile));
        QSslServer server;
        server.setSslConfiguration(tls);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int requests = 0;
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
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
        QVERIFY(zclient::testing::started(*w));
        QWebEnginePage* page = mainPage(*w);
        QSignalSpy finished(page, &QWebEnginePage::loadFinished);
        page->load(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort())));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.front().front().toBool(), false);
        QCOMPARE(requests, 0);
        QVERIFY(!w->windowTitle().contains(QStringLiteral("Gizli")));
    }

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
        mainPage(*w)->runJavaScript(QStringLiteral("document.getElementById('m').click()"));
        QTest::qWait(1000);
        QCOMPARE(boxTexts_, QStringList{});
        QCOMPARE(desktop.opened, QList<QUrl>{});

        // The player's click asks first; "No" keeps the address from the desktop.
        clickPage(*w);
        QTRY_COMPARE(boxTexts_.size(), 1);
        QVERIFY2(boxTexts_[0].contains(QStringLiteral("mailto:oyun@example.org")),
                 qPrintable(boxTexts_[0]));
        QTest::qWait(300);
        QCOMPARE(desktop.opened, QList<QUrl>{});

        // Confirmed, it reaches the desktop.
        externalAnswer_ = QMessageBox::Yes;
        clickPage(*w);
        QTRY_COMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:oyun@example.org"))});
        QCOMPARE(boxTexts_.size(), 2);
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
    }

    // A document a page made itself (a score sheet, a printout) opens in the
    // client as in a browser.
    void aPageOpensADocumentItMade() {
        Site site;
        site.page("/start.html", "Lobi");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        mainPage(*w)->runJavaScript(
            QStringLiteral("location = URL.createObjectURL(new Blob(['<title>Skor</title>'],"
                           " {type: 'text/html'}))"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Skor"));
        QCOMPARE(mainPage(*w)->url().scheme(), QStringLiteral("blob"));
    }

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

        // The box runs a loop of its own: it is answered from inside it.
        QWidget* owner = nullptr;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (QDialog* dialog = scriptDialog()) {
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

    // A page that shows box after box: from the second on the player may stop
    // them, and the rest answer at once, as cancelled, until the page loads again.
    void aRunOfBoxesCanBeStoppedUntilThePageLoadsAgain() {
        Site site;
        site.page("/start.html", "Lobi");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        BoxAnswerer boxes({BoxAnswerer::ok, BoxAnswerer::stopAndOk, BoxAnswerer::ok});
        mainPage(*w)->runJavaScript(QStringLiteral(
            "for (let i = 0; i < 50; i++) alert('tekrar ' + i);"
            "document.title = String(confirm('Emin?')) + ',' + String(prompt('Ad?', 'Ali'));"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - false,null"));
        QCOMPARE(boxes.shown.size(), std::size_t{2});
        const QString host = QStringLiteral("Zelvan Okey - 127.0.0.1");
        QCOMPARE(boxes.shown[0].caption, host);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("tekrar 0"));
        QVERIFY(!boxes.shown[0].stopOffered);
        QCOMPARE(boxes.shown[1].text, QStringLiteral("tekrar 1"));
        QVERIFY(boxes.shown[1].stopOffered);

        // Same-document navigations leave them stopped; a new document does not.
        mainPage(*w)->runJavaScript(
            QStringLiteral("location.hash = 'masa'; alert('hala'); document.title = 'hash'"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - hash"));
        QCOMPARE(boxes.shown.size(), std::size_t{2});
        mainPage(*w)->triggerAction(QWebEnginePage::Reload);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        mainPage(*w)->runJavaScript(QStringLiteral("alert('yeni'); document.title = 'yeni'"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - yeni"));
        QCOMPARE(boxes.shown.size(), std::size_t{3});
        QCOMPARE(boxes.shown[2].text, QStringLiteral("yeni"));
        QVERIFY(!boxes.shown[2].stopOffered);
    }

    void boxesAnswerWhatThePlayerChose_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::newRow("confirm, OK") << "confirm('Emin?')" << 0 << "true";
        QTest::newRow("confirm, Esc") << "confirm('Emin?')" << 1 << "false";
        QTest::newRow("prompt, typed") << "prompt('Ad?', 'Ali')" << 2 << "Veli";
        QTest::newRow("prompt, default") << "prompt('Ad?', 'Ali')" << 0 << "Ali";
        QTest::newRow("prompt, Esc") << "prompt('Ad?', 'Ali')" << 1 << "null";
        QTest::newRow("alert, markup stays text") << "alert('<b>kalin</b>') || 'ok'" << 0 << "ok";
    }

    void boxesAnswerWhatThePlayerChose() {
        QFETCH(QString, script);
        QFETCH(int, answer);
        QFETCH(QString, title);
        Site site;
        site.page("/start.html", "Lobi");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        const BoxAnswerer::Answer answers[] = {BoxAnswerer::ok, BoxAnswerer::cancel,
                                               BoxAnswerer::type(QStringLiteral("Veli"))};
        BoxAnswerer boxes({answers[answer]});
        mainPage(*w)->runJavaScript("document.title = String(" + script + ")");
        QTRY_COMPARE(w->windowTitle(), "Zelvan Okey - " + title);
        QCOMPARE(boxes.shown.size(), std::size_t{1});
        QCOMPARE(boxes.shown[0].caption, QStringLiteral("Zelvan Okey - 127.0.0.1"));
        QCOMPARE(boxes.shown[0].format, Qt::PlainText);
    }

    // The engine's question before leaving a page that asks comes in the
    // client's words, and the page is left only on the player's OK.
    void leavingAPageThatAsksIsThePlayersChoice() {
        Site site;
        auto w = onPageThatAsksBeforeLeaving(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - klik"));

        BoxAnswerer boxes({BoxAnswerer::cancel, BoxAnswerer::ok});
        const QUrl other(QString::fromStdString(site.url("/other.html")));
        mainPage(*w)->load(other);
        QTRY_COMPARE(boxes.shown.size(), std::size_t{1});
        QCOMPARE(boxes.shown[0].text,
                 QStringLiteral("Bu sayfadan ayrilmak istiyor musunuz? Yaptiginiz degisiklikler "
                                "kaydedilmeyebilir."));
        QTest::qWait(500);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - klik"));
        mainPage(*w)->load(other);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Diger"));
        QCOMPARE(boxes.shown.size(), std::size_t{2});
    }

    // A page whose boxes the player stopped does not hold the player with
    // its question before leaving either.
    void aPageWhoseBoxesWereStoppedIsLeftWithoutAsking() {
        Site site;
        auto w = onPageThatAsksBeforeLeaving(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - klik"));

        BoxAnswerer boxes({BoxAnswerer::ok, BoxAnswerer::stopAndOk, BoxAnswerer::cancel});
        mainPage(*w)->runJavaScript(QStringLiteral(
            "for (let i = 0; i < 20; i++) alert('tekrar ' + i); document.title = 'durdu'"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - durdu"));
        QCOMPARE(boxes.shown.size(), std::size_t{2});

        mainPage(*w)->load(QUrl(QString::fromStdString(site.url("/other.html"))));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Diger"));
        QCOMPARE(boxes.shown.size(), std::size_t{2});
    }

    // The box holds only its page: the close of the main window reaches its
    // confirmation, and the confirmed close ends the box's loop.
    void theCloseReachesItsConfirmationWhileABoxIsOpen() {
        Site site;
        site.page("/start.html", "Lobi");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));
        QSignalSpy closed(w.get(), &TfrmZClient::closed);
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            QDialog* box = scriptDialog();
            if (!box) return;
            if (closed.isEmpty()) {
                w->close();
            } else {
                // Here the program would be over; the test ends the page's boxes instead.
                BoxAnswerer::stopAndOk(*box);
            }
        });
        closer.start(50);
        // Long enough to be a trap, short enough that once stopped the
        // script ends, rather than spin in a render process the next test shares.
        mainPage(*w)->runJavaScript(QStringLiteral(
            "for (let i = 0; i < 100; i++) alert('tekrar'); document.title = 'bitti'"));
        QTRY_COMPARE(closed.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Zelvan Okey - bitti"), 30000);
        QVERIFY(!w->isVisible());
    }

    // A pop-up closed while its page's box is open lets go of the page once
    // the box is off the stack.
    void aPopupClosedDuringItsBoxLetsGoCleanly() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<script>onload = () => window.open('/child.html', 'c', "
                  "'width=420,height=310');</script>");
        site.page("/child.html", "Cocuk", "<script>onload = () => alert('cocuk');</script>");
        site.descriptor("StartURL={base}/start.html");
        auto w = window(site);
        // The box runs a loop of its own: the pop-up is closed from inside it.
        // The watch starts first: on a slow machine the box may open while
        // the test still waits for the pop-up.
        QWidget* owner = nullptr;
        TForm1* closedPopup = nullptr;
        // A box the close leaves open would hold this test inside its loop:
        // the watchdog ends it, and the test fails in seconds, not at its time-out.
        bool leftOpen = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [&] {
            if (QDialog* box = scriptDialog()) {
                leftOpen = true;
                box->reject();
            }
        });
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            QDialog* box = scriptDialog();
            if (!box || owner) return;
            owner = box->parentWidget();
            closedPopup = onlyPopup(*w);
            if (closedPopup) closedPopup->close();
            watchdog.start(5000);
        });
        closer.start(50);
        QVERIFY(zclient::testing::started(*w));
        QTRY_VERIFY(owner);
        QTRY_VERIFY(!scriptDialog());
        QVERIFY2(!leftOpen, "the box outlived its closed window");
        TForm1* popup = onlyPopup(*w);
        QVERIFY(popup);
        QCOMPARE(closedPopup, popup);
        QCOMPARE(owner, popup);
        QTRY_VERIFY(!popup->page());
        QTRY_VERIFY(!scriptDialog());
        mainPage(*w)->runJavaScript(QStringLiteral("document.title = 'hala burada'"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - hala burada"));
    }

    // Windows a page opens on its own count against a small allowance, past
    // which `window.open` gets null; a flood cannot multiply through the
    // windows it opens either.
    void aFloodOfWindowsGetsTheAllowance_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("title");
        const QString count =
            "let nulls = 0, tries = 0;"
            "const open = () => { if (!window.open('/child.html')) nulls++;"
            " if (++tries == 30) document.title = 'bos ' + nulls; };";
        QTest::newRow("a loop on load")
            << "<script>" + count + "for (let i = 0; i < 30; i++) open();</script>"
            << ""
            << "bos 28";
        QTest::newRow("a timer") << "<script>" + count +
                                        "const t = setInterval(() => { open(); "
                                        "if (tries == 30) clearInterval(t); }, 30);</script>"
                                 << ""
                                 << "bos 28";
        QTest::newRow("each window opens more")
            << "<script>window.open('/child.html')</script>"
            << "<script>window.open('/child.html'); window.open('/child.html')</script>"
            << "Lobi";
    }

    void aFloodOfWindowsGetsTheAllowance() {
        QFETCH(QString, start);
        QFETCH(QString, child);
        QFETCH(QString, title);
        Site site;
        site.page("/start.html", "Lobi", start);
        site.page("/child.html", "Cocuk", child);
        site.descriptor("StartURL={base}/start.html");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        QTRY_COMPARE(w->windowTitle(), "Zelvan Okey - " + title);
        QTRY_COMPARE(w->popups().size(), std::size_t{2});
        QTest::qWait(1500);
        QCOMPARE(w->popups().size(), std::size_t{2});
    }

    // The window that spends the allowance is held to it from its first
    // script on: its own window.open gets null, as its opener's would.
    void aWindowThatSpendsTheAllowanceGetsNullToo() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<script>window.open('/child.html'); window.open('/child.html');</script>");
        site.page("/child.html", "Cocuk",
                  "<script>document.title = window.open('/grand.html') ? 'acti' : 'bos';"
                  "</script>");
        site.page("/grand.html", "Torun");
        site.descriptor("StartURL={base}/start.html");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        QTRY_COMPARE(w->popups().size(), std::size_t{2});
        for (TForm1* popup : w->popups())
            QTRY_COMPARE(popup->windowTitle(), QStringLiteral("Zelvan Okey - bos"));
        QCOMPARE(w->popups().size(), std::size_t{2});
        QCOMPARE(site.requests("/grand.html"), std::size_t{0});
    }

    // Spent or not, the allowance never holds a window the player clicked
    // for, and it comes back once its period is over.
    void clickedWindowsOpenAndTheAllowanceComesBack() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<button id='b' style='position:fixed;inset:0;width:100%;height:100%' "
                  "onclick=\"document.title = 'klik ' + !!window.open('/child.html')\">Masa"
                  "</button><script>for (let i = 0; i < 10; i++) window.open('/child.html');"
                  "onload = () => document.title = 'hazir';</script>");
        site.page("/child.html", "Cocuk");
        site.descriptor("StartURL={base}/start.html");
        auto w = window(site);
        QVERIFY(zclient::testing::started(*w));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - hazir"));
        QTRY_COMPARE(w->popups().size(), std::size_t{2});
        QVERIFY(zclient::testing::pageIsUp(*browserOf(*w)));

        clickPage(*w);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - klik true"));
        QTRY_COMPARE(w->popups().size(), std::size_t{3});
        // A key press is the player's act as much as a click: Space on the button.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        pageInput(*w)->setFocus();
        mainPage(*w)->runJavaScript(
            QStringLiteral("document.getElementById('b').focus(); document.title = 'tekrar'"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - tekrar"));
        QTest::keyClick(pageInput(*w), Qt::Key_Space);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - klik true"));
        QTRY_COMPARE(w->popups().size(), std::size_t{4});

        // Once the period is over (and the clicks are long past), the page
        // may open a window on its own again. The test waits rather than the
        // page, so that a slow machine cannot reorder the steps.
        QTest::qWait(11000);
        mainPage(*w)->runJavaScript(
            QStringLiteral("document.title = window.open('/child.html') ? 'acti' : 'acmadi'"));
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - acti"));
        QTRY_COMPARE(w->popups().size(), std::size_t{5});
    }

    // A click is worth one window: a loop behind it gets that one, then the
    // allowance, then null.
    void aClickIsWorthOneWindowNotAFlood() {
        Site site;
        site.page("/start.html", "Lobi",
                  "<button id='b' style='position:fixed;inset:0;width:100%;height:100%' "
                  "onclick=\"let n = 0; for (let i = 0; i < 20; i++) if (!window.open("
                  "'/child.html')) n++; document.title = 'bos ' + n\">Masa</button>");
        site.page("/child.html", "Cocuk");
        auto w = onStartPage(site);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - Lobi"));

        clickPage(*w);
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Zelvan Okey - bos 17"));
        QTRY_COMPARE(w->popups().size(), std::size_t{3});
        QTest::qWait(1000);
        QCOMPARE(w->popups().size(), std::size_t{3});
    }

    void aSecondClientBrowsesOffTheRecord() {
        QStandardPaths::setTestModeEnabled(true);
        {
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
