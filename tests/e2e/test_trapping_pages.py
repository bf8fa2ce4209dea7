"""Pages that try to keep the player: a loop of alert boxes, a page that asks
before it is left, a page in full screen. The close box, "Kapat" in the
menu and "Kapat" in the tray menu reach the close confirmation all the same,
and OK ends the program."""

import re
import unittest

from harness import APP_TITLE, BASE, E2ECase, Reply, wait_until

EXIT_TIMEOUT = 15.0
BOX_TITLE = "%s - 127.0.0.1" % APP_TITLE


def html(title, body):
    text = ("<!DOCTYPE html><html><head><title>%s</title></head>"
            "<body style='margin:0'>%s</body></html>" % (title, body))
    return Reply(200, text.encode(), content_type="text/html")


# The buttons' own colour, which says that the page is drawn where the player clicks.
GREEN = (46, 125, 50)
FILL = ("style='position:fixed;inset:0;width:100%;height:100%;border:0;"
        "background:#2e7d32'")
PAGES = {
    "/pages/alerts.html": html(
        "Tuzak", "<script>onload = () => { for (;;) alert('tekrar'); };</script>"),
    "/pages/leave.html": html(
        "Ayrilma", "<button %s onclick=\"document.title = 'Tiklandi'\">Masa</button>"
        "<script>onbeforeunload = (e) => { e.preventDefault(); e.returnValue = 'kal'; "
        "return 'kal'; };</script>" % FILL),
    "/pages/full.html": html(
        "Tam", "<button %s onclick='document.documentElement.requestFullscreen()'>"
        "Tam ekran</button>" % FILL),
}


def descriptor(page):
    return "AppWidth=1000,AppHeight=700\nStartURL=%s/pages/%s\n" % (BASE, page)


class TrappingPages(E2ECase):

    def confirm(self):
        box = self.client.message_box("Confirm")
        self.assertTrue(box.mapped())
        return box

    def page_boxes(self):
        return [w for w in self.client.boxes() if w.title(default="") == BOX_TITLE]

    def refuse(self, box):
        box.send_keys("Escape")
        wait_until(lambda: not box.mapped(), "the Confirm box to close")
        self.assertTrue(self.client.running())

    def ok_ends_the_program(self):
        self.confirm().send_keys("Return")
        self.assertEqual(self.client.wait_exit(EXIT_TIMEOUT), 0)

    def test_an_alert_loop_never_holds_the_close(self):
        self.start_on_page(descriptor("alerts.html"), PAGES, "Tuzak")
        wait_until(self.page_boxes, "the page's first box")

        self.main.close_box()
        self.refuse(self.confirm())
        wait_until(self.page_boxes, "the page's boxes, still coming")

        self.client.choose(self.main, "z", "k")
        self.refuse(self.confirm())

        tray = self.client.tray_icon()
        tray.click(3)
        wait_until(self.client.open_menus, "the tray menu")
        self.display.key("k")
        self.ok_ends_the_program()

    def test_a_page_that_asks_before_it_is_left_does_not_ask_at_the_close(self):
        self.start_on_page(descriptor("leave.html"), PAGES, "Ayrilma")
        # A page may ask only once the player has acted in it.
        self.main.activate()
        self.client.wait_drawn(self.main, (400, 300), GREEN)
        self.main.click(1, 400, 300)
        self.client.wait_title(self.main, "%s - Tiklandi" % APP_TITLE)

        self.main.close_box()
        box = self.confirm()
        self.assertEqual(self.page_boxes(), [])
        box.send_keys("Return")
        self.assertEqual(self.client.wait_exit(EXIT_TIMEOUT), 0)

    def test_a_full_screen_page_closes_from_its_close_box(self):
        self.start_on_page(descriptor("full.html"), PAGES, "Tam")
        self.main.activate()
        self.client.wait_drawn(self.main, (400, 300), GREEN)
        self.main.click(1, 400, 300)

        def full_screen():
            done = self.display.run("xprop", "-id", str(self.main.id), "_NET_WM_STATE",
                                    check=False)
            return bool(re.search(r"_NET_WM_STATE_FULLSCREEN", done.stdout))

        wait_until(full_screen, "the window in full screen")
        self.main.close_box()
        self.refuse(self.confirm())
        self.assertTrue(full_screen())
        self.main.close_box()
        self.ok_ends_the_program()


if __name__ == "__main__":
    unittest.main()
