"""The client among the desktop's own parts: its window class and desktop
file name as the installed desktop entry names them, and its tray icon
through StatusNotifierItem over D-Bus, the way KDE Plasma, GNOME's
AppIndicator extension and most Wayland panels show tray icons.

The D-Bus cases run a private session bus (dbus-daemon) with a watcher host
of their own (sni_watcher.py) and drive the icon and its exported menu as a
panel does; where the desktop has a notification server, one of their own
(notification_server.py) takes the tray's messages and clicks them. Run
with Debian's /usr/bin/python3, which has python3-dbus.
"""

import os
import re
import select
import subprocess
import tempfile
import unittest

from harness import (APP_TITLE, BASE, E2ECase, HarnessError, START_TIMEOUT, Reply, _kill, page,
                     stays, wait_until)
from test_tray_messages import DESCRIPTOR as LOBBY_DESCRIPTOR, LOBBY

try:
    import dbus
except ImportError:  # reported by the cases that need it
    dbus = None

HERE = os.path.dirname(os.path.abspath(__file__))
# What the first "Gizle!" says, as the player reads it.
STILL_RUNNING = ("Zelvan Okey burada calismaya devam ediyor. "
                 "Geri getirmek icin simgeye tiklayin.")
DESKTOP_ENTRY = os.environ.get("ZCLIENT_E2E_DESKTOP_ENTRY", "")
EXIT_TIMEOUT = 15.0

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
DBUSMENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"
NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_TEST = "org.zclient.Test"

PAGES = {"/pages/start.html": page("Salon")}
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
DESCRIPTOR = "Menu=Oyunlar\nStartURL=%s/pages/start.html\n" % BASE


def desktop_entry():
    """The keys of the desktop entry's main group."""
    if not DESKTOP_ENTRY or not os.path.exists(DESKTOP_ENTRY):
        raise HarnessError("ZCLIENT_E2E_DESKTOP_ENTRY does not name the desktop entry: %r"
                           % DESKTOP_ENTRY)
    keys = {}
    with open(DESKTOP_ENTRY, encoding="utf-8") as entry:
        group = None
        for line in entry:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key] = value
    return keys


class WindowClass(E2ECase):
    """What panels and docks match the window to its desktop entry by."""

    # Qt's X11 windows carry no desktop file name of their own: X11 panels
    # match by class. (On Wayland the desktop file name is the app id.)
    def test_window_class_matches_the_desktop_entry(self):
        entry = desktop_entry()
        self.serve(DESCRIPTOR, PAGES)
        client = self.start_client()
        main = client.main_window()
        client.wait_title(main, "%s - Salon" % APP_TITLE)

        text = self.display.run("xprop", "-id", str(main.id), "WM_CLASS").stdout
        self.log("window properties:\n" + text)
        found = re.search(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', text)
        self.assertTrue(found, text)
        self.assertEqual(found.group(2), entry["StartupWMClass"])

    # Docks, window lists and the Alt+Tab switcher draw the window's icon from
    # the X server's copy: every size the client has, whatever it keeps.
    def test_window_icon_holds_every_size(self):
        self.serve(DESCRIPTOR, PAGES)
        client = self.start_client()
        main = client.main_window()
        client.wait_title(main, "%s - Salon" % APP_TITLE)
        # xprop reads only the start of a long property unless told more.
        text = self.display.run("xprop", "-len", "4000000", "-id", str(main.id),
                                "_NET_WM_ICON").stdout
        sizes = [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", text)]
        self.assertEqual(sizes, [(size, size) for size in ICON_SIZES], text[:200])


class PrivateBus:
    """A session bus of the case's own with the watcher host on it and, with
    notifications, the desktop's notification server (notification_server.py)."""

    def __init__(self, workdir, log, notifications=False):
        self.log = log
        self.workdir = workdir
        self.notifications = notifications
        self.daemon = None
        self.watcher = None
        self.server = None
        self.address = None
        self.bus = None
        self._watcher_out = None
        self._server_out = None

    def start(self):
        if dbus is None:
            raise HarnessError("python3-dbus is missing: run this with Debian's /usr/bin/python3 "
                               "(scripts/install-deps installs python3-dbus)")
        config = os.path.join(self.workdir, "session.conf")
        with open(config, "w") as conf:
            conf.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                       "Configuration 1.0//EN\"\n \"http://www.freedesktop.org/standards/dbus/"
                       "1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                       "<listen>unix:tmpdir=%s</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop="
                       "\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                       "</busconfig>\n" % tempfile.gettempdir())
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, start_new_session=True)
        ready, _, _ = select.select([self.daemon.stdout], [], [], START_TIMEOUT)
        self.address = self.daemon.stdout.readline().strip() if ready else ""
        if not self.address:
            raise HarnessError("dbus-daemon did not report its address")
        self.log("private bus at %s (pid %d)" % (self.address, self.daemon.pid))

        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self._watcher_out = open(os.path.join(self.workdir, "watcher.log"), "w+")
        self.watcher = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "sni_watcher.py")], env=env,
            stdin=subprocess.DEVNULL, stdout=self._watcher_out, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.bus = dbus.bus.BusConnection(self.address)
        wait_until(lambda: self._watcher_alive() and self.bus.name_has_owner(WATCHER),
                   "the watcher to own %s" % WATCHER, timeout=START_TIMEOUT)
        self.log("watcher pid %d owns %s" % (self.watcher.pid, WATCHER))
        if self.notifications:
            self._server_out = open(os.path.join(self.workdir, "notifications.log"), "w")
            self.server = subprocess.Popen(
                ["/usr/bin/python3", os.path.join(HERE, "notification_server.py")], env=env,
                stdin=subprocess.DEVNULL, stdout=self._server_out, stderr=subprocess.STDOUT,
                start_new_session=True)
            wait_until(lambda: (self.server.poll() is None
                                and self.bus.name_has_owner(NOTIFICATIONS)),
                       "the notification server to own %s" % NOTIFICATIONS, timeout=START_TIMEOUT)
        return self

    def _watcher_alive(self):
        if self.watcher.poll() is not None:
            self._watcher_out.seek(0)
            raise HarnessError("the watcher exited with %s: %s"
                               % (self.watcher.returncode, self._watcher_out.read()))
        return True

    def stop(self):
        if self.bus is not None:
            self.bus.close()
            self.bus = None
        _kill(self.server, group=True)
        _kill(self.watcher, group=True)
        _kill(self.daemon, group=True)
        for stream in (self.daemon and self.daemon.stdout, self._watcher_out, self._server_out):
            if stream:
                stream.close()

    def items(self):
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        return [str(i) for i in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                            dbus_interface=PROPERTIES)]

    def proxy(self, service, path):
        return self.bus.get_object(service, path, introspect=False)


def split_item(item):
    """(bus name, object path) of a registered item."""
    if "/" in item:
        name, path = item.split("/", 1)
        return name, "/" + path
    return item, "/StatusNotifierItem"


def visible_entries(layout):
    """The entries of a GetLayout tree's top level as (id, kind, label):
    kind "separator" or "item", the label with its access-key marks removed."""
    _, (_, _, children) = layout
    entries = []
    for child in children:
        entry_id, props, _ = child
        if not props.get("visible", True):
            continue
        kind = "separator" if props.get("type", "standard") == "separator" else "item"
        label = re.sub(r"_(.)", r"\1", str(props.get("label", "")))
        entries.append((int(entry_id), kind, label))
    return entries


class TrayOnBus(E2ECase):
    """A client on a private session bus whose panel speaks StatusNotifierItem."""

    def start_on_bus(self, descriptor, pages=PAGES, notifications=False):
        self.bus = PrivateBus(self.outdir, self.log, notifications)
        self.addCleanup(self.bus.stop)
        self.bus.start()
        self.serve(descriptor, pages)
        self.client = self.start_client(env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})

    def attach_tray(self):
        items = wait_until(self.bus.items, "the tray icon to register with the watcher")
        self.assertEqual(len(items), 1, items)
        self.log("registered item: %s" % items[0])
        name, path = split_item(items[0])
        self.item = self.bus.proxy(name, path)
        menu_path = self.item.Get(ITEM, "Menu", dbus_interface=PROPERTIES)
        self.menu = self.bus.proxy(name, menu_path)

    def on_screen(self):
        return self.main.mapped() and self.main.in_client_list()

    def off_screen(self):
        return not self.main.mapped() and not self.main.in_client_list()

    def entries(self):
        return visible_entries(self.menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                                   dbus_interface=DBUSMENU))

    def click_entry(self, label):
        entry = [e for e in self.entries() if e[2] == label]
        self.assertEqual(len(entry), 1, self.entries())
        self.menu.Event(dbus.Int32(entry[0][0]), "clicked", dbus.Int32(0, variant_level=1),
                        dbus.UInt32(0), dbus_interface=DBUSMENU)

    def hide_with_gizle(self):
        self.client.choose(self.main, "z", "g")
        wait_until(self.off_screen, "the main window to leave the screen")
        stays(self.client.running, "the client running while hidden", 0.5)

    def confirm_box(self):
        box = self.client.message_box("Confirm")
        self.assertTrue(box.mapped())
        return box


class StatusNotifierTray(TrayOnBus):
    """The client's tray icon on a panel that speaks StatusNotifierItem."""

    def setUp(self):
        super().setUp()
        self.start_on_bus(DESCRIPTOR)
        self.main = self.client.main_window()
        self.client.wait_title(self.main, "%s - Salon" % APP_TITLE)
        self.attach_tray()

    def test_icon_registers_over_dbus_with_the_tray_menu(self):
        self.assertEqual([(kind, label) for _, kind, label in self.entries()],
                         [("item", "Goster"), ("separator", ""), ("item", "Kapat")])
        self.assertEqual(self.item.Get(ITEM, "Status", dbus_interface=PROPERTIES), "Active")
        # The panel draws the pixmaps the item hands it, read from the icon
        # as it asks: the tile, not an empty square.
        pixmaps = self.item.Get(ITEM, "IconPixmap", dbus_interface=PROPERTIES)
        self.log("tray icon pixmaps: %s" % [(int(w), int(h)) for w, h, _ in pixmaps])
        self.assertTrue(pixmaps)
        for width, height, argb in pixmaps:
            self.assertEqual(len(argb), width * height * 4)
            self.assertTrue(any(argb[0::4]), "an icon of %d x %d with no pixel drawn"
                            % (width, height))
        # The panel draws it: nothing of the client sits in icewm's own tray.
        with self.assertRaises(HarnessError):
            self.client.tray_icon(timeout=1.0)

    def test_activate_and_goster_restore_a_hidden_client(self):
        restorers = [
            ("Activate on the icon", lambda: self.item.Activate(dbus.Int32(0), dbus.Int32(0),
                                                                dbus_interface=ITEM)),
            ("Goster in the exported menu", lambda: self.click_entry("Goster")),
        ]
        for name, restore in restorers:
            with self.variant(name):
                self.hide_with_gizle()
                restore()
                wait_until(self.on_screen, "the main window back on the screen")
                self.assertEqual(self.main.title(), "%s - Salon" % APP_TITLE)
        # Coming back starts nothing again.
        self.assertEqual(len(self.server.descriptor_requests()), 1)

    def test_kapat_in_the_exported_menu_asks_before_closing(self):
        self.click_entry("Kapat")
        box = self.confirm_box()
        box.send_keys("Escape")
        wait_until(lambda: not box.mapped(), "the Confirm box to close")
        stays(lambda: self.client.running() and self.on_screen(),
              "the client running with its window on the screen", 1.0)

        self.hide_with_gizle()
        self.click_entry("Kapat")
        self.confirm_box().send_keys("Return")
        self.assertEqual(self.client.wait_exit(EXIT_TIMEOUT), 0)


class DesktopNotifications(TrayOnBus):
    """The tray's messages on a desktop with a notification server: the
    first hide's and the game's own, each answering a click and taken back
    when the page takes its notification back."""

    def setUp(self):
        super().setUp()
        self.start_on_bus(LOBBY_DESCRIPTOR, {"/pages/salon.html": LOBBY}, notifications=True)
        self.main = self.client.main_window()
        self.client.wait_title(self.main, "%s - Salon granted" % APP_TITLE)
        self.attach_tray()
        self.notifications = self.bus.proxy(NOTIFICATIONS, "/org/freedesktop/Notifications")

    def calls(self):
        return [str(c) for c in self.notifications.Calls(dbus_interface=NOTIFICATIONS_TEST)]

    def wait_message(self, summary, body):
        """The id of the message the client gave the server, clickable."""
        wanted = re.compile(r"Notify (\d+) %s \| %s \| default,$"
                            % (re.escape(summary), re.escape(body)))

        def shown():
            found = [wanted.match(c) for c in self.calls()]
            return [int(f.group(1)) for f in found if f]
        return wait_until(shown, "the message %r at the server (calls: %r)"
                          % (summary, self.calls()))[-1]

    def click(self, message):
        self.notifications.Click(dbus.UInt32(message), dbus_interface=NOTIFICATIONS_TEST)

    def hide_past_the_first_message(self):
        self.hide_with_gizle()
        self.click(self.wait_message(APP_TITLE, STILL_RUNNING))
        wait_until(self.on_screen, "the main window back on the screen")
        self.hide_with_gizle()

    def test_the_first_hide_says_where_the_client_went_and_only_the_first(self):
        self.hide_with_gizle()
        self.click(self.wait_message(APP_TITLE, STILL_RUNNING))
        wait_until(self.on_screen, "the main window back on the screen")

        told = self.calls()
        self.hide_with_gizle()
        stays(lambda: self.calls() == told, "no message after the second \"Gizle!\"", 2.0)

    def test_a_notification_of_the_game_comes_to_the_desktop_and_a_click_answers_it(self):
        self.hide_past_the_first_message()
        self.server.pages["/pages/seat"] = Reply(200, b"free")
        self.click(self.wait_message("Masa 3", "Yeriniz hazir"))
        wait_until(self.on_screen, "the main window back on the screen")
        self.client.wait_title(self.main, "%s - Oturdu" % APP_TITLE)

    def test_a_notification_the_page_takes_back_leaves_the_desktop(self):
        self.hide_past_the_first_message()
        self.server.pages["/pages/seat"] = Reply(200, b"free")
        seat = self.wait_message("Masa 3", "Yeriniz hazir")
        before = len(self.calls())
        self.server.pages["/pages/taken"] = Reply(200, b"taken")
        wait_until(lambda: "CloseNotification %d" % seat in self.calls(),
                   "the notification taken back from the server (calls: %r)" % (self.calls(),))
        # Taken back, and nothing shown in its place.
        stays(lambda: not [c for c in self.calls()[before:] if c.startswith("Notify")],
              "no other message", 1.0)
        self.assertTrue(self.off_screen())


class TrayDuringStartUp(TrayOnBus):
    """The panel's menu stays usable while a start-up box is up: a close
    confirmed there ends the program, box and all."""

    def test_kapat_during_a_start_up_box_ends_the_program(self):
        cases = [
            ("the connection error", Reply(404, b"yok"), "Error"),
            ("Update GUI error.", "MenuItem=X\n", APP_TITLE),
        ]
        for name, descriptor, title in cases:
            with self.variant(name):
                self.start_on_bus(descriptor)
                self.client.message_box(title)
                self.attach_tray()
                self.click_entry("Kapat")
                self.confirm_box().send_keys("Return")
                self.assertEqual(self.client.wait_exit(EXIT_TIMEOUT), 0)
                self.server.stop()
                self.bus.stop()


if __name__ == "__main__":
    unittest.main()
