"""What a game's page may ask of its window, under a real window manager:
full screen on the page's request, and back on Esc."""

import os
import re
import stat
import unittest

from harness import BASE, E2ECase, Reply, stays, wait_until

# The pages' own colours, which say that they are drawn where the player clicks.
GREEN = (46, 125, 50)
BLUE = (21, 101, 192)

FULL_SCREEN_PAGE = (
    "<!DOCTYPE html><html><head><title>Masa</title></head><body style='margin:0'>"
    "<button style='position:fixed;inset:0;width:100%;height:100%;border:0;"
    "background:#2e7d32' "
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
        self.client.wait_drawn(self.main, (400, 300), GREEN)
        self.main.click(1, 400, 300)
        wait_until(self.full_screen, "the window in full screen")
        wait_until(lambda: self.main.inner_size() == (1600, 1000),
                   "the page alone on the whole screen")

        self.main.send_keys("Escape")
        wait_until(lambda: not self.full_screen(), "the window out of full screen")
        self.client.wait_outer_size(self.main, (1000, 700))


LINK_PAGE = (
    "<!DOCTYPE html><html><head><title>Davet</title></head><body style='margin:0'>"
    "<a href='zelvan-masa:7' style='position:fixed;left:0;top:0;width:50%;height:100%;"
    "background:#2e7d32'>Masa</a>"
    "<div style='position:fixed;right:0;top:0;width:50%;height:100%;background:#1565c0' "
    "onclick=\"setTimeout("
    "() => location.href = 'zelvan-masa:script', 1000)\">Bekle</div></body></html>")

# Stands in for the desktop's opener, xdg-open: records what it was asked to open.
XDG_OPEN = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened\"\n"


class OtherPrograms(E2ECase):
    """Addresses of other programs reach the desktop only when the player says yes."""

    def setUp(self):
        super().setUp()
        self.bin = os.path.join(self.outdir, "bin")
        os.makedirs(self.bin)
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write(XDG_OPEN)
        os.chmod(opener, stat.S_IRWXU)
        self.serve(DESCRIPTOR, {"/pages/masa.html": Reply(200, LINK_PAGE.encode(),
                                                          content_type="text/html")})
        self.client = self.start_client(
            env={"PATH": self.bin + os.pathsep + os.environ.get("PATH", "")})
        self.main = self.client.main_window()
        self.client.wait_title(self.main, "Zelvan Okey - Davet")
        self.client.wait_outer_size(self.main, (1000, 700))

    def opened(self):
        try:
            with open(os.path.join(self.bin, "opened")) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def test_a_clicked_link_asks_and_opens_on_yes(self):
        self.main.activate()
        self.client.wait_drawn(self.main, (200, 300), GREEN)
        self.main.click(1, 200, 300)
        box = self.client.message_box("Zelvan Okey")
        stays(lambda: not self.opened(), "nothing opened while the box asks", 1.0)
        box.send_keys("alt+y")
        wait_until(lambda: self.opened() == ["zelvan-masa:7"], "the desktop's opener to run")

    def test_a_script_after_a_click_asks_and_no_is_the_default(self):
        self.main.activate()
        self.client.wait_drawn(self.main, (800, 300), BLUE)
        self.main.click(1, 800, 300)
        box = self.client.message_box("Zelvan Okey")
        box.send_keys("Return")
        wait_until(lambda: not box.mapped(), "the box to close")
        stays(lambda: not self.opened() and self.client.running(), "nothing opened", 2.0)
        self.assertEqual(self.main.title(), "Zelvan Okey - Davet")


if __name__ == "__main__":
    unittest.main()
