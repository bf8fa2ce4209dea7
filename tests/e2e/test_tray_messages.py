"""What the tray says to a player waiting there: the first "Gizle!" of a
start tells where the client went, and a notification of the game's own
site comes as the tray's message, which a click answers by bringing the
window back. There is one tray icon, the client's, all along."""

import os
import unittest

from harness import APP_TITLE, BASE, TRAY_SPOT, E2ECase, Reply, stays, wait_until

GREEN = (46, 125, 50)

# The lobby asks permission for notifications as it loads, then asks the server
# every 300 ms whether a seat is free; once it is, it says so in a
# notification, and a click on it is a seat taken. Should someone else take
# the seat first, the page takes its notification back.
LOBBY = Reply(
    200, b"<!DOCTYPE html><html><head><title>Salon</title></head>"
         b"<body style='margin:0;background:#2e7d32'><script>"
         b"Notification.requestPermission().then(p => { document.title = 'Salon ' + p; });"
         b"const poll = setInterval(async () => {"
         b"  const seat = await fetch('/pages/seat').then(r => r.ok).catch(() => false);"
         b"  if (!seat) return;"
         b"  clearInterval(poll);"
         b"  const n = new Notification('Masa 3', {body: 'Yeriniz hazir'});"
         b"  n.onclick = () => { document.title = 'Oturdu'; };"
         b"  const taken = setInterval(async () => {"
         b"    const gone = await fetch('/pages/taken').then(r => r.ok).catch(() => false);"
         b"    if (gone) { clearInterval(taken); n.close(); }"
         b"  }, 300);"
         b"}, 300);"
         b"</script></body></html>",
    content_type="text/html")

DESCRIPTOR = "AppWidth=900,AppHeight=650\nStartURL=%s/pages/salon.html\n" % BASE


class TrayMessages(E2ECase):

    def setUp(self):
        super().setUp()
        self.start_on_page(DESCRIPTOR, {"/pages/salon.html": LOBBY}, "Salon granted")
        self.client.wait_drawn(self.main, (100, 100), GREEN)

    def on_screen(self):
        return self.main.mapped() and self.main.in_client_list()

    def hide(self):
        self.client.choose(self.main, "z", "g")
        wait_until(lambda: not self.main.mapped(), "the main window to leave the screen")

    def messages(self):
        """The tray's messages on the screen: balloons, windows of the
        client's own over the desktop of the tooltip kind."""
        return [w for w in self.client.open_menus()
                if "_NET_WM_WINDOW_TYPE_TOOLTIP" in w.types()]

    def message(self):
        shown = self.messages()
        return shown[0] if len(shown) == 1 else None

    def click_message(self, message):
        """Clicks the message on its side away from the tray icon, below its
        title row and close button: a click that lands on the icon brings the
        window back by itself, whatever the message does."""
        icon = self.display.tray_icons()[0]._info()
        box = message._info()
        icon_x = icon["x"] + icon["width"] // 2
        x = 20 if abs(box["x"] + 20 - icon_x) > abs(box["x"] + box["width"] - 20 - icon_x) \
            else box["width"] - 20
        y = box["height"] * 2 // 3
        on_icon = (icon["x"] <= box["x"] + x < icon["x"] + icon["width"]
                   and icon["y"] <= box["y"] + y < icon["y"] + icon["height"])
        self.assertFalse(on_icon, "the point %r of the message is over the tray icon %r"
                         % ((x, y), icon))
        message.click(1, x, y)

    def hide_past_the_first_message(self):
        """Hidden with no message up: the first hide's is clicked away first."""
        self.hide()
        first = wait_until(self.message, "the tray's message after the first \"Gizle!\"")
        self.click_message(first)
        wait_until(self.on_screen, "the main window back on the screen")
        self.hide()

    def assert_one_tray_icon(self):
        self.assertEqual(len(self.display.tray_icons()), 1)

    def test_the_first_hide_says_where_the_client_went_and_only_the_first(self):
        self.hide()
        message = wait_until(self.message, "the tray's message after the first \"Gizle!\"")
        self.display.screenshot(os.path.join(self.outdir, "first-hide-message.png"))
        self.assert_one_tray_icon()
        # A click on the message brings the window back, as the icon would.
        self.click_message(message)
        wait_until(self.on_screen, "the main window back on the screen")

        self.hide()
        stays(lambda: not self.messages(), "no message after the second \"Gizle!\"", 2.0)
        self.display.tray_icons()[0].click(1, *TRAY_SPOT)
        wait_until(self.on_screen, "the main window back on the screen")

    def test_a_notification_of_the_game_comes_at_the_tray_and_a_click_answers_it(self):
        self.hide_past_the_first_message()

        # A seat comes free while the client waits in the tray.
        self.server.pages["/pages/seat"] = Reply(200, b"free")
        message = wait_until(self.message, "the notification at the tray")
        self.display.screenshot(os.path.join(self.outdir, "notification-at-the-tray.png"))
        self.assert_one_tray_icon()
        self.click_message(message)
        wait_until(self.on_screen, "the main window back on the screen")
        self.client.wait_title(self.main, "%s - Oturdu" % APP_TITLE)
        self.assert_one_tray_icon()

    def test_a_notification_the_page_takes_back_leaves_the_tray(self):
        self.hide_past_the_first_message()

        self.server.pages["/pages/seat"] = Reply(200, b"free")
        wait_until(self.message, "the notification at the tray")
        self.server.pages["/pages/taken"] = Reply(200, b"taken")
        wait_until(lambda: not self.messages(), "the notification gone from the tray",
                   timeout=5)
        # Still hidden: only a click brings the window back.
        self.assertFalse(self.main.mapped())


if __name__ == "__main__":
    unittest.main()
