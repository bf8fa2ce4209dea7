#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QWebEngineNotification;

namespace zclient::ui {

class TForm1;

// The client's place on the desktop beside its window: the tray icon and
// its menu, and the window hidden there and brought back. The player's
// window comes back as the player left it: its size, place and maximized
// state are the window system's to keep, and nothing here sets them.
class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    explicit DesktopIntegration(QMainWindow& window);
    ~DesktopIntegration() override;

    // The icon in the tray, with the program's icon and its menu.
    void showIcon();
    // "Gizle!": the window and the pop-ups on the screen go to the tray; with
    // no tray to bring them back from, the window goes to the taskbar.
    void hide(const std::vector<TForm1*>& popups);
    // Back on the screen and in front, from the tray or the taskbar.
    void restore();
    // A click on the icon brings the window back.
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    // A page's notification, as the tray's own message; a click on it brings
    // the window back and tells the page. A window on the screen but not in
    // front asks for the player's attention too.
    void showNotification(std::unique_ptr<QWebEngineNotification> notification);
    bool isHiddenToTray() const { return hiddenToTray_; }

    QMenu* const PopupMenu1;
    QAction* Goster1;
    QAction* N2;
    QAction* Kapat1;
    QSystemTrayIcon* const JvTrayIcon1;

private:
    void messageClicked();
    void restoreOnceTheMenuIsDone();

    QMainWindow& window_;
    bool hiddenToTray_ = false;
    QPoint placeLeft_;  // the window itself, frame excluded
    std::vector<QPointer<TForm1>> hiddenWithMain_;
    bool toldWhereItWent_ = false;
    QMetaObject::Connection restoreAfterMenu_;
    // The page's notification the tray shows now, if its message is the latest.
    std::unique_ptr<QWebEngineNotification> notification_;
};

}  // namespace zclient::ui
