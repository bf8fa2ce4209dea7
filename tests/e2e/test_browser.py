"""What a game's page may ask of its window, under a real window manager:
full screen on the page's request, and back on Esc."""

import re
import unittest

from harness import BASE, E2ECase, Reply, wait_until

FULL_SCREEN_PAGE = (
    "<!DOCTYPE html><html><head><title>Masa</title></head><body style='margin:0'>"
    "<button style='position:fixed;inset:0;width:100%;height:100%' "
    "onclick='document.documentElement.requestFullscreen()'>Tam ekran</button>"
    "</body></html>")
FULL_SCREEN_REPLY = Reply(200, FULL_SCREEN_PAGE.encode(), content_type="text/html")

DESCRIPTOR = "AppWidth=1000,AppHeight=700\nStartURL=%s/pages/masa.html\n" % BASE


class FullScreen(E2ECase):

    def setUp(self):
        super().setUp()
        self.start_on_page(DESCRIPTOR, {"/pages/masa.html": FULL_SCREEN_REPLY}, "Masa")
        self.client.wait_outer_size(self.main, (1000, 700))

    def full_screen(self):
        done = self.display.run("xprop", "-id", str(self.main.id), "_NET_WM_STATE", check=False)
        return bool(re.search(r"_NET_WM_STATE_FULLSCREEN", done.stdout))

    def test_the_page_fills_the_screen_until_esc(self):
        self.main.activate()
        self.main.click(1, 400, 300)
        wait_until(self.full_screen, "the window in full screen")
        wait_until(lambda: self.main._info() and
                   (self.main._info()["width"], self.main._info()["height"]) == (1600, 1000),
                   "the page alone on the whole screen")

        self.main.send_keys("Escape")
        wait_until(lambda: not self.full_screen(), "the window out of full screen")
        self.client.wait_outer_size(self.main, (1000, 700))


if __name__ == "__main__":
    unittest.main()
