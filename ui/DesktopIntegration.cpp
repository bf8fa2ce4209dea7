#include "ui/DesktopIntegration.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QWebEngineNotification>
#include <QWindow>
#include <utility>

#include "ui/AccessKeys.h"
#include "ui/AppIcon.h"
#include "ui/MyMenuItem.h"
#include "ui/UClientFrm.h"
#include "ui/common/qt_text.h"
#include "zclient/core/access_keys.h"
#include "zclient/core/texts.h"

namespace zclient::ui {

DesktopIntegration::DesktopIntegration(QMainWindow& window)
    : QObject(&window),
      PopupMenu1(new QMenu(&window)),
      Goster1(addBuiltInEntry(*PopupMenu1, "Goster1", core::kShowCaption)),
      N2(addBuiltInEntry(*PopupMenu1, "N2", core::kSeparatorCaption)),
      Kapat1(addBuiltInEntry(*PopupMenu1, "Kapat1", core::kCloseCaption)),
      JvTrayIcon1(new QSystemTrayIcon(appIcon(), this)),
      window_(window) {
    setObjectName(QStringLiteral("DesktopIntegration"));
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setSeparatorsCollapsible(true);
    refreshAccessKeys(*PopupMenu1);
    JvTrayIcon1->setObjectName(QStringLiteral("JvTrayIcon1"));
    JvTrayIcon1->setContextMenu(PopupMenu1);
    connect(JvTrayIcon1, &QSystemTrayIcon::messageClicked, this,
            &DesktopIntegration::messageClicked);
}

DesktopIntegration::~DesktopIntegration() = default;

void DesktopIntegration::showIcon() {
    JvTrayIcon1->show();
}

void DesktopIntegration::hide(const std::vector<TForm1*>& popups) {
    // Without a tray nothing could bring the window back: it goes to the taskbar instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        window_.showMinimized();
        return;
    }
    if (hiddenToTray_) return;
    hiddenToTray_ = true;
    placeLeft_ = window_.geometry().topLeft();
    for (TForm1* popup : popups) {
        if (popup->isVisible()) {
            hiddenWithMain_.emplace_back(popup);
            popup->hide();
        }
    }
    window_.hide();
    // The first time in a start, the player learns where the client went:
    // a new tray icon may sit where nobody looks.
    if (!std::exchange(toldWhereItWent_, true)) {
        notification_.reset();
        JvTrayIcon1->showMessage(fromCoreText(core::kAppTitle),
                                 fromCoreText(core::kStillRunningText));
    }
}

void DesktopIntegration::restore() {
    const bool wasHidden = std::exchange(hiddenToTray_, false);
    if (wasHidden) {
        // Where the player left it: shown again without a place of its own,
        // the window manager would place it anew.
        QWindow* handle = window_.windowHandle();
        if (handle && !(window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            handle->setPosition(placeLeft_);
        window_.show();
        // A pop-up closed while hidden (its page closed it) stays closed.
        for (const auto& popup : hiddenWithMain_) {
            if (popup && !popup->isClosed()) popup->show();
        }
        hiddenWithMain_.clear();
    }
    if (!wasHidden && !window_.isMinimized()) return;  // already on the screen: nothing to do
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.raise();
    window_.activateWindow();
}

void DesktopIntegration::iconActivated(QSystemTrayIcon::ActivationReason reason) {
    // A double click is two presses, each already reported on its own.
    if (reason == QSystemTrayIcon::DoubleClick) return;
    restoreOnceTheMenuIsDone();
}

void DesktopIntegration::restoreOnceTheMenuIsDone() {
    // After a right click the tray menu is open, and the window coming back
    // would close it: the restore follows once the player is done with it.
    if (PopupMenu1->isVisible()) {
        if (!restoreAfterMenu_) {
            restoreAfterMenu_ = connect(
                PopupMenu1, &QMenu::aboutToHide, this,
                [this] {
                    disconnect(restoreAfterMenu_);
                    restore();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    restore();
}

void DesktopIntegration::showNotification(std::unique_ptr<QWebEngineNotification> notification) {
    QWebEngineNotification* shown = notification.get();
    // A page that closes it takes it back: its message goes if it is still the latest.
    connect(shown, &QWebEngineNotification::closed, this, [this, shown] {
        if (notification_.get() != shown) return;
        notification_.reset();
        JvTrayIcon1->showMessage(QString(), QString());
    });
    const QImage image = shown->icon();
    const QIcon icon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    JvTrayIcon1->show();
    JvTrayIcon1->showMessage(shown->title(), shown->message(), icon);
    shown->show();
    notification_ = std::move(notification);
    if (window_.isVisible() && !window_.isActiveWindow()) QApplication::alert(&window_);
}

void DesktopIntegration::messageClicked() {
    // A click on the icon while a message shows counts as one on the
    // message: a right click there has the tray menu open as well.
    restoreOnceTheMenuIsDone();
    if (notification_) notification_->click();
}

}  // namespace zclient::ui
