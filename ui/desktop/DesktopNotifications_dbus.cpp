#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <utility>

#include "ui/desktop/DesktopNotifications.h"

namespace zclient::ui {
namespace {

// The freedesktop notification server's name, object and interface.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

class DBusNotifications final : public DesktopNotifications {
    Q_OBJECT
public:
    bool available() override {
        if (!available_) {
            QDBusConnection bus = QDBusConnection::sessionBus();
            const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
            available_ = names && (names->isServiceRegistered(kService).value() ||
                                   names->activatableServiceNames().value().contains(kService));
            if (*available_) {
                bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                            SLOT(actionInvoked(uint, QString)));
                bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                            SLOT(notificationClosed(uint, uint)));
            }
        }
        return *available_;
    }

    void show(const QString& title, const QString& text) override {
        QDBusMessage notify =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        // The "default" action is what a click on the message invokes; a
        // message without it answers no click.
        notify << QGuiApplication::applicationDisplayName() << shown_ << QStringLiteral("zclient")
               << title << text << QStringList{QStringLiteral("default"), QString()}
               << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral(ZCLIENT_APP_ID)}}
               << qint32(-1);
        const quint64 asked = ++asked_;
        takenBack_ = false;
        auto* watcher =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, asked](QDBusPendingCallWatcher* call) {
                    call->deleteLater();
                    const QDBusPendingReply<uint> reply = *call;
                    if (reply.isError()) return;
                    // A message taken back, or replaced, before the server
                    // told its id goes now.
                    if (asked != asked_ || takenBack_) {
                        if (reply.value() != shown_) close(reply.value());
                        return;
                    }
                    shown_ = reply.value();
                });
    }

    void takeBack() override {
        takenBack_ = true;
        if (shown_ != 0) close(std::exchange(shown_, 0u));
    }

private slots:
    void actionInvoked(uint id, const QString& action) {
        if (id != 0 && id == shown_ && action == QLatin1String("default")) emit clicked();
    }
    void notificationClosed(uint id, uint /*reason*/) {
        if (id == shown_) shown_ = 0;
    }

private:
    void close(uint id) {
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                           QStringLiteral("CloseNotification"))
            << id);
    }

    std::optional<bool> available_;
    // The server's id of the last message while it shows, else 0.
    uint shown_ = 0;
    quint64 asked_ = 0;
    bool takenBack_ = false;
};

}  // namespace

std::unique_ptr<DesktopNotifications> DesktopNotifications::create() {
    return std::make_unique<DBusNotifications>();
}

}  // namespace zclient::ui

#include "DesktopNotifications_dbus.moc"
