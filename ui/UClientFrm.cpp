#include "UClientFrm.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "WindowLook.h"
#include "qt_text.h"
#include "zclient/core/texts.h"

namespace zclient::ui {

TForm1::TForm1(QWebEngineProfile& profile, QWidget* owner)
    : QWidget(owner, Qt::Window), WebBrowser1(new QWebEngineView(this)), sizer_(*this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(fromCodePage(core::kAppTitle));
    applyWindowLook(*this);
    move(194, 132);
    resize(696, 480);

    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setPage(new QWebEnginePage(&profile, WebBrowser1));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);

    connect(WebBrowser1, &QWebEngineView::titleChanged, this, &TForm1::WebBrowser1TitleChange);
}

void TForm1::Navigate(const std::string& address) {
    WebBrowser1->load(addressToUrl(address));
}

void TForm1::WebBrowser1TitleChange(const QString& text) {
    setWindowTitle(fromCodePage(core::titleCaption(toCodePage(text))));
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    sizer_.frameMayHaveChanged();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sizer_.frameMayHaveChanged();
}

}  // namespace zclient::ui
