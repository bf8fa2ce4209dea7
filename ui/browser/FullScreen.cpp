#include "ui/browser/FullScreen.h"

#include <QShortcut>
#include <QWebEnginePage>
#include <QWidget>

namespace zclient::ui {

FullScreen::FullScreen(QWidget& window, QWebEnginePage& page, std::vector<QWidget*> chrome)
    : QObject(&page),
      window_(window),
      page_(page),
      chrome_(chrome.begin(), chrome.end()),
      exit_(new QShortcut(QKeySequence(Qt::Key_Escape), &window)) {
    // Esc belongs to the page except while it fills the screen, as in a browser.
    exit_->setEnabled(false);
    connect(exit_, &QShortcut::activated, this,
            [this] { page_.triggerAction(QWebEnginePage::ExitFullScreen); });
    connect(&page, &QWebEnginePage::fullScreenRequested, this, &FullScreen::onRequest);
    connect(this, &QObject::destroyed, exit_, &QObject::deleteLater);
}

void FullScreen::onRequest(QWebEngineFullScreenRequest request) {
    request.accept();
    if (request.toggleOn()) {
        if (window_.isFullScreen()) return;
        before_ = window_.windowState();
        hidden_.clear();
        for (const auto& part : chrome_) {
            if (part && part->isVisible()) {
                hidden_.push_back(part);
                part->hide();
            }
        }
        exit_->setEnabled(true);
        window_.setWindowState((before_ & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    } else {
        if (!window_.isFullScreen()) return;
        exit_->setEnabled(false);
        window_.setWindowState(before_ & ~Qt::WindowFullScreen);
        for (const auto& part : hidden_) {
            if (part) part->show();
        }
        hidden_.clear();
    }
}

}  // namespace zclient::ui
