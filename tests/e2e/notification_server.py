#!/usr/bin/python3
"""A freedesktop notification server (org.freedesktop.Notifications) on the
bus at DBUS_SESSION_BUS_ADDRESS, as a desktop runs one (GNOME Shell, KDE
Plasma, dunst, xfce4-notifyd): it shows nothing, keeps what it was asked,
and answers the tests as a player would.

Besides the server's own methods it has two for the tests, on the interface
org.zclient.Test: Calls() lists every call so far as a string, "Notify <id>
<summary> | <body> | <actions>" or "CloseNotification <id>", and Click(id)
answers a message as a click on it does (ActionInvoked with "default", then
NotificationClosed with reason 2, "dismissed by the user").

Prints "ready" once it owns its name. Runs until it is stopped. Needs
python3-dbus and python3-gi (Debian's own /usr/bin/python3 has both).
"""

import sys

import dbus
import dbus.service

import session_bus

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST = "org.zclient.Test"

# Why a message closed, as the specification numbers them.
EXPIRED, DISMISSED, CLOSED_BY_CALL = 1, 2, 3


class Server(dbus.service.Object):

    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.calls = []
        self.shown = set()
        self.last_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        if replaces_id and replaces_id in self.shown:
            message = int(replaces_id)
        else:
            self.last_id += 1
            message = self.last_id
        self.shown.add(message)
        self.calls.append("Notify %d %s | %s | %s" % (message, summary, body, ",".join(actions)))
        return dbus.UInt32(message)

    @dbus.service.method(NAME, in_signature="u")
    def CloseNotification(self, message):
        self.calls.append("CloseNotification %d" % message)
        if message in self.shown:
            self.shown.discard(message)
            self.NotificationClosed(message, CLOSED_BY_CALL)

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ("zclient-tests", "zclient", "1", "1.2")

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, message, action):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, message, reason):
        pass

    @dbus.service.method(TEST, out_signature="as")
    def Calls(self):
        return self.calls

    @dbus.service.method(TEST, in_signature="u")
    def Click(self, message):
        self.ActionInvoked(message, "default")
        self.shown.discard(message)
        self.NotificationClosed(message, DISMISSED)


def main():
    return session_bus.serve(Server, NAME)


if __name__ == "__main__":
    sys.exit(main())
