#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

class QAction;
class QMenu;
class QWebEngineNotification;
class QWidget;

namespace zclient::ui {

class DesktopNotifications;

// The client's icon in the tray, with its menu and its messages. It knows no
// window: what the player asks of it there, it emits, and the window acts.
class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    // The icon's menu belongs to `owner`, as the tray itself does.
    explicit DesktopIntegration(QWidget& owner);
    ~DesktopIntegration() override;

    // The icon in the tray, with the program's icon and its menu.
    void showIcon();
    // The first time in a start that the client goes to the tray, the player
    // learns where it went: a new tray icon may sit where nobody looks.
    void tellWhereTheClientWent();
    // A page's notification, as a message of the tray's (of the desktop's
    // notification server, where it has one); a click on it tells the page,
    // and a page that closes it takes the message back.
    void showNotification(std::unique_ptr<QWebEngineNotification> notification);

signals:
    // "Goster" chosen in the icon's menu.
    void showRequested();
    // "Kapat" chosen in the icon's menu.
    void closeRequested();
    // A click on the icon, once the menu a right click opens is done with.
    void iconClicked();
    // A click on one of the tray's messages.
    void notificationClicked();

private:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    // The desktop's own notification server where it has one, else the tray's message.
    void showMessage(const QString& title, const QString& text, const QIcon& icon);
    void takeBackMessage();
    void messageClicked();
    // Emits `clicked` now, or once the icon's menu has closed if it is open:
    // the window coming back would close it under the player's pointer.
    void onceTheMenuIsDone(void (DesktopIntegration::*clicked)());

    QMenu* const PopupMenu1;
    QAction* const Goster1;
    QAction* const N2;
    QAction* const Kapat1;
    QSystemTrayIcon* const JvTrayIcon1;
    const std::unique_ptr<DesktopNotifications> desktop_;
    bool toldWhereItWent_ = false;
    // The page's notification the tray shows now, if its message is the latest.
    std::unique_ptr<QWebEngineNotification> notification_;
};

}  // namespace zclient::ui
