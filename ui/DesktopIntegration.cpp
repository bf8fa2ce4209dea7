#include "ui/DesktopIntegration.h"

#include <QMenu>
#include <QPixmap>
#include <QWebEngineNotification>
#include <utility>

#include "ui/AccessKeys.h"
#include "ui/AppIcon.h"
#include "ui/MyMenuItem.h"
#include "ui/common/qt_text.h"
#include "ui/desktop/DesktopNotifications.h"
#include "zclient/core/access_keys.h"
#include "zclient/core/texts.h"

namespace zclient::ui {

DesktopIntegration::DesktopIntegration(QWidget& owner)
    : QObject(&owner),
      PopupMenu1(new QMenu(&owner)),
      Goster1(addBuiltInEntry(*PopupMenu1, "Goster1", core::kShowCaption)),
      N2(addBuiltInEntry(*PopupMenu1, "N2", core::kSeparatorCaption)),
      Kapat1(addBuiltInEntry(*PopupMenu1, "Kapat1", core::kCloseCaption)),
      JvTrayIcon1(new QSystemTrayIcon(appIcon(), this)),
      desktop_(DesktopNotifications::create()) {
    setObjectName(QStringLiteral("DesktopIntegration"));
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setSeparatorsCollapsible(true);
    refreshAccessKeys(*PopupMenu1);
    JvTrayIcon1->setObjectName(QStringLiteral("JvTrayIcon1"));
    JvTrayIcon1->setContextMenu(PopupMenu1);
    connect(Goster1, &QAction::triggered, this, &DesktopIntegration::showRequested);
    connect(Kapat1, &QAction::triggered, this, &DesktopIntegration::closeRequested);
    connect(JvTrayIcon1, &QSystemTrayIcon::activated, this, &DesktopIntegration::iconActivated);
    // Where the desktop has a notification server, the messages are its own:
    // what Qt's tray reports of that server's messages may be another
    // program's.
    connect(JvTrayIcon1, &QSystemTrayIcon::messageClicked, this, [this] {
        if (!desktop_->available()) messageClicked();
    });
    connect(desktop_.get(), &DesktopNotifications::clicked, this,
            &DesktopIntegration::messageClicked);
}

DesktopIntegration::~DesktopIntegration() = default;

void DesktopIntegration::showIcon() {
    JvTrayIcon1->show();
}

void DesktopIntegration::tellWhereTheClientWent() {
    if (std::exchange(toldWhereItWent_, true)) return;
    notification_.reset();
    showMessage(fromCoreText(core::kAppTitle), fromCoreText(core::kStillRunningText), QIcon());
}

void DesktopIntegration::showMessage(const QString& title, const QString& text, const QIcon& icon) {
    if (desktop_->available()) {
        desktop_->show(title, text);
    } else {
        JvTrayIcon1->showMessage(title, text, icon);
    }
}

void DesktopIntegration::takeBackMessage() {
    if (desktop_->available()) {
        desktop_->takeBack();
    } else {
        // The tray shows one message at a time: an empty one ends it.
        JvTrayIcon1->showMessage(QString(), QString());
    }
}

void DesktopIntegration::iconActivated(QSystemTrayIcon::ActivationReason reason) {
    // A double click is two presses, each already reported on its own.
    if (reason == QSystemTrayIcon::DoubleClick) return;
    onceTheMenuIsDone(&DesktopIntegration::iconClicked);
}

void DesktopIntegration::onceTheMenuIsDone(void (DesktopIntegration::*clicked)()) {
    // After a right click the tray menu is open, and the window coming back
    // would close it: the click counts once the player is done with it.
    if (PopupMenu1->isVisible()) {
        connect(PopupMenu1, &QMenu::aboutToHide, this, clicked,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    emit(this->*clicked)();
}

void DesktopIntegration::showNotification(std::unique_ptr<QWebEngineNotification> notification) {
    QWebEngineNotification* shown = notification.get();
    // A page that closes it takes it back: its message goes if it is still the latest.
    connect(shown, &QWebEngineNotification::closed, this, [this, shown] {
        if (notification_.get() != shown) return;
        notification_.reset();
        takeBackMessage();
    });
    const QImage image = shown->icon();
    const QIcon icon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    JvTrayIcon1->show();
    showMessage(shown->title(), shown->message(), icon);
    shown->show();
    notification_ = std::move(notification);
}

void DesktopIntegration::messageClicked() {
    // A click on the icon while a message shows counts as one on the
    // message: a right click there has the tray menu open as well.
    onceTheMenuIsDone(&DesktopIntegration::notificationClicked);
    if (notification_) notification_->click();
}

}  // namespace zclient::ui
