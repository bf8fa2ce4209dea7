"""Hiding to the tray and coming back, and closing through the confirmation."""

import unittest

from harness import APP_TITLE, BASE, TRAY_SPOT, E2ECase, Reply, page, stays, wait_until

EXIT_TIMEOUT = 15.0


def url(name):
    return "%s/pages/%s.html" % (BASE, name)


PAGES = {
    "/pages/start.html": page("Salon"),
    "/pages/masa.html": page("Masa 1"),
    # A table that closes itself a few seconds after it opens.
    "/pages/kapanan.html": Reply(
        200, b"<!DOCTYPE html><html><head><title>Kapanan</title></head><body>"
             b"<script>setTimeout(() => window.close(), 4000);</script></body></html>",
        content_type="text/html"),
}

DESCRIPTOR = "".join(line + "\n" for line in [
    "Menu=Oyunlar",
    "MenuItem=Masa,Action=%s,Target=BLANK,Width=640,Height=420" % url("masa"),
    "MenuItem=Kapanan,Action=%s,Target=BLANK,Width=400,Height=300" % url("kapanan"),
    "AppWidth=1000",
    "AppHeight=700",
    "StartURL=" + url("start"),
])


class RunningClient(E2ECase):
    """A client on the screen with its start page loaded."""

    def setUp(self):
        super().setUp()
        self.start_on_page(DESCRIPTOR, PAGES, "Salon")

    def on_screen(self, window):
        return window.mapped() and window.in_client_list()

    def off_screen(self, window):
        return not window.mapped() and not window.in_client_list()

    def hide_to_tray(self):
        tray = self.client.tray_icon()
        self.client.choose(self.main, "z", "g")
        wait_until(lambda: self.off_screen(self.main), "the main window to leave the screen")
        return tray

    def confirm_box(self):
        box = self.client.message_box("Confirm")
        # Modal to the main window and on the screen while it asks.
        self.assertTrue(box.mapped())
        return box

    def assert_refused(self, box):
        wait_until(lambda: not box.mapped(), "the Confirm box to close")
        stays(lambda: self.client.running() and self.on_screen(self.main),
              "the client running with its window on the screen", 1.0)
        self.assertEqual(self.main.title(), "%s - Salon" % APP_TITLE)

    def assert_exits_cleanly(self):
        self.assertEqual(self.client.wait_exit(EXIT_TIMEOUT), 0)


class Tray(RunningClient):

    def test_hide_to_tray_and_back_with_a_click(self):
        self.client.choose(self.main, "o", "m")
        popup = wait_until(self.client.popups, "the pop-up window")[0]
        self.client.wait_title(popup, "%s - Masa 1" % APP_TITLE)

        tray = self.hide_to_tray()
        # The pop-up goes with the main window; the tray icon stays in icewm's tray.
        wait_until(lambda: self.off_screen(popup), "the pop-up to leave the screen")
        self.assertEqual(self.client.tray_icon(), tray)
        self.assertTrue(tray.mapped())
        self.assertTrue(self.client.running())

        tray.click(1, *TRAY_SPOT)
        wait_until(lambda: self.on_screen(self.main), "the main window back on the screen")
        wait_until(lambda: self.on_screen(popup), "the pop-up back on the screen")
        self.assertEqual(self.main.title(), "%s - Salon" % APP_TITLE)
        self.assertEqual(popup.title(), "%s - Masa 1" % APP_TITLE)
        self.client.wait_outer_size(self.main, (1000, 700))
        # Coming back starts nothing again: one descriptor request, one start page.
        self.assertEqual(len(self.server.descriptor_requests()), 1)
        self.assertEqual(len(self.server.requested("/pages/start.html")), 1)

    def test_a_popup_that_closes_itself_while_hidden_stays_closed(self):
        self.client.choose(self.main, "o", "k")
        popup = wait_until(self.client.popups, "the pop-up window")[0]
        self.client.wait_title(popup, "%s - Kapanan" % APP_TITLE)
        tray = self.hide_to_tray()
        wait_until(lambda: self.off_screen(popup), "the pop-up to leave the screen")
        # Its page closes it while the client is in the tray.
        stays(lambda: self.client.running(), "the client running in the tray", 6.0)

        tray.click(1, *TRAY_SPOT)
        wait_until(lambda: self.on_screen(self.main), "the main window back on the screen")
        stays(lambda: not self.client.popups() and not popup.mapped(),
              "the closed pop-up off the screen", 2.0)

    def test_tray_menu_shows_and_closes(self):
        tray = self.client.tray_icon()
        tray.click(3)
        menu = wait_until(self.client.open_menus, "the tray menu")
        self.display.key("g")  # "Goster": the window is shown already, nothing changes
        wait_until(lambda: not [m for m in menu if m.mapped()], "the tray menu to close")
        stays(lambda: self.on_screen(self.main) and not self.client.boxes(),
              "the main window on the screen and no box", 0.5)
        self.assertEqual(self.main.title(), "%s - Salon" % APP_TITLE)

        tray.click(3)
        wait_until(self.client.open_menus, "the tray menu again")
        self.display.key("k")  # "Kapat"
        box = self.confirm_box()
        box.send_keys("Escape")
        self.assert_refused(box)

        tray.click(3)
        wait_until(self.client.open_menus, "the tray menu a third time")
        self.display.key("k")
        self.confirm_box().send_keys("Return")
        self.assert_exits_cleanly()
        self.assertEqual(len(self.server.descriptor_requests()), 1)

    # The right button opens the tray menu; the window comes back once the
    # menu has closed, and "Kapat" there asks and closes even while hidden.
    def test_right_click_on_hidden_client_opens_the_tray_menu(self):
        tray = self.hide_to_tray()
        tray.click(3, *TRAY_SPOT)
        wait_until(self.client.open_menus, "the tray menu")
        self.display.key("Escape")
        wait_until(lambda: self.on_screen(self.main), "the main window back on the screen")

        tray = self.hide_to_tray()
        tray.click(3, *TRAY_SPOT)
        wait_until(self.client.open_menus, "the tray menu again")
        self.display.key("k")
        self.confirm_box().send_keys("Return")
        self.assert_exits_cleanly()


class Closing(RunningClient):

    def test_close_box_asks_and_only_ok_closes(self):
        refusals = [
            ("Escape", lambda box: box.send_keys("Escape")),
            ("the box's own close box", lambda box: box.close_box()),
        ]
        for name, refuse in refusals:
            with self.variant(name):
                self.main.close_box()
                box = self.confirm_box()
                refuse(box)
                self.assert_refused(box)

        self.main.close_box()
        self.confirm_box().send_keys("Return")
        self.assert_exits_cleanly()

    def test_kapat_in_the_zelvan_menu_asks_too(self):
        self.client.choose(self.main, "z", "k")
        box = self.confirm_box()
        box.send_keys("Escape")
        self.assert_refused(box)

        self.client.choose(self.main, "z", "k")
        self.confirm_box().send_keys("Return")
        self.assert_exits_cleanly()


if __name__ == "__main__":
    unittest.main()
