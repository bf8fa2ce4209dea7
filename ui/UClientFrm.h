#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "ui/browser/BrowserPage.h"
#include "ui/browser/PagePrinter.h"
#include "ui/desktop/FrameSizer.h"

class QWebEngineProfile;

namespace zclient::ui {

class BrowserView;

// The pop-up window: a browser and nothing else, its caption following the
// page title. Closing it only hides it; its owner keeps it until the end.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(QWebEngineProfile& profile, QWidget* owner, NotificationSites mayNotify = {});

    void setOuterWidth(int width) { sizer_.setOuterWidth(width); }
    void setOuterHeight(int height) { sizer_.setOuterHeight(height); }
    // Opens an address in the window's own browser.
    void Navigate(const std::string& address);
    // The window's page, while the window has not been closed.
    BrowserPage* page() const { return page_; }
    // Closed by the player or by its page: it never shows again.
    bool isClosed() const { return closed_; }
    // Gives the page's print requests the print dialog, passed through `hook`.
    void printWith(std::shared_ptr<const PrintDialogHook> hook);

    void WebBrowser1TitleChange(const QString& text);
    void WebBrowser1GeometryChange(const QRect& frame);
    void FormClose();

protected:
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* event) override;

private:
    BrowserView* WebBrowser1;
    QPointer<BrowserPage> page_;
    FrameSizer sizer_;
    bool closed_ = false;
};

}  // namespace zclient::ui
