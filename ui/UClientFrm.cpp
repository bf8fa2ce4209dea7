#include "ui/UClientFrm.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <utility>

#include "ui/browser/BrowserView.h"
#include "ui/browser/FullScreen.h"
#include "ui/common/WindowLook.h"
#include "ui/common/qt_text.h"
#include "ui/desktop/FreedMemory.h"
#include "zclient/core/texts.h"

namespace zclient::ui {

TForm1::TForm1(QWebEngineProfile& profile, QWidget* owner, NotificationSites mayNotify)
    : QWidget(owner, Qt::Window),
      WebBrowser1(new BrowserView(this)),
      page_(new BrowserPage(profile, WebBrowser1, std::move(mayNotify))),
      sizer_(*this, FrameSizer::Missing::KeepOwn, FrameSizer::Place::ItSelf) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(fromCoreText(core::kAppTitle));
    applyWindowLook(*this);
    move(194, 132);
    resize(696, 480);

    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setPage(page_);
    new FullScreen(*this, *page_, {});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);

    connect(WebBrowser1, &QWebEngineView::titleChanged, this, &TForm1::WebBrowser1TitleChange);
    connect(page_, &QWebEnginePage::geometryChangeRequested, this,
            &TForm1::WebBrowser1GeometryChange);
    connect(page_, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

void TForm1::Navigate(const std::string& address) {
    if (page_) page_->load(addressToUrl(address));
}

void TForm1::printWith(std::shared_ptr<const PrintDialogHook> hook) {
    if (WebBrowser1) new PagePrinter(*WebBrowser1, std::move(hook));
}

void TForm1::WebBrowser1TitleChange(const QString& text) {
    setWindowTitle(captionForTitle(text));
}

void TForm1::WebBrowser1GeometryChange(const QRect& frame) {
    // A page may ask for any place; the window stays where the player can reach it.
    sizer_.setOuterGeometry(frame);
}

void TForm1::FormClose() {
    // A closed window never shows again. Its sound stops at once; once the
    // close is done its browser goes, and with it the page, the render
    // process's share and the native window the engine drew into. The window
    // itself stays, owned by the main window, as every pop-up does.
    if (!page_ || closed_) return;
    closed_ = true;
    page_->setAudioMuted(true);
    page_->closeDialogsThen(this, [this] {
        delete WebBrowser1;
        WebBrowser1 = nullptr;
        destroy();
        handBackFreedMemory();
    });
}

void TForm1::setVisible(bool visible) {
    // A closed window never shows again, whoever asks.
    if (visible && closed_) return;
    if (visible && page_) page_->startBeforeShow();
    QWidget::setVisible(visible);
}

void TForm1::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    FormClose();
}

}  // namespace zclient::ui
