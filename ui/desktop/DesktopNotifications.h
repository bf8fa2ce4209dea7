#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace zclient::ui {

// The desktop's own notification server, where the session has one: a
// message shown there can be taken back, and a click on it comes back here.
// Qt's tray sends its messages to such a server too, but as messages that no
// click answers and that cannot be taken back. Each platform has a file of
// its own: DesktopNotifications_dbus.cpp (Linux desktops: the freedesktop
// notification server on the session bus), DesktopNotifications_none.cpp
// (elsewhere: the tray's own message is all there is).
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<DesktopNotifications> create();

    // Whether the desktop has a notification server; asked of the desktop
    // the first time, not at the start.
    virtual bool available() = 0;
    // Shows a message in place of the last one.
    virtual void show(const QString& title, const QString& text) = 0;
    // Takes the last message back.
    virtual void takeBack() = 0;

signals:
    // A click on the last message.
    void clicked();
};

}  // namespace zclient::ui
