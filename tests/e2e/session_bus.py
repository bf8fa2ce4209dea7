"""What the tests' own D-Bus services share: one object put on the session
bus at DBUS_SESSION_BUS_ADDRESS under a well-known name, served until the
process is stopped. Needs python3-dbus and python3-gi (Debian's own
/usr/bin/python3 has both)."""

import signal

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


def serve(make_object, bus_name):
    """Makes the object with make_object(bus), takes bus_name, prints "ready"
    once the name is owned and runs until SIGTERM or SIGINT."""
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    served = make_object(bus)
    name = dbus.service.BusName(bus_name, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signum, loop.quit)
    print("ready", flush=True)
    loop.run()
    del name, served
    return 0
