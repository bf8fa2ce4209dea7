"""Window sizes on a laptop's screen: what the server asks is kept where it
fits the work area, reduced to it where it does not, and never breaks."""

import unittest

from harness import BASE, E2ECase, page, wait_until

SCREEN_SIZE = (1366, 768)

PAGES = {
    "/start.html": page("Salon"),
    "/masa.html": page("Masa"),
}
START = "StartURL=%s/start.html" % BASE


class Sizes(E2ECase):

    def setUp(self):
        super().setUp()
        self.area = wait_until(self.display.work_area, "the window manager's work area")
        self.log("work area %r" % (self.area,))

    def inside(self, geometry):
        x, y, w, h = geometry
        ax, ay, aw, ah = self.area
        return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah

    def start(self, descriptor):
        """A client on its start page; the variant's end stops it and its server."""
        self.serve(descriptor, PAGES)
        self.client = self.start_client()
        main = self.client.main_window()
        self.client.wait_title(main, "Zelvan Okey - Salon")
        return main

    def end(self):
        self.client.stop()
        self.server.stop()

    def wait_size(self, window, size):
        """Waits for an exact outer size (None: small but there); returns the frame."""
        if size is not None:
            return self.client.wait_outer_size(window, size)

        def small():
            geometry = window.outer_geometry()
            return geometry if geometry and 0 < geometry[2] <= 400 and 0 < geometry[3] <= 200 \
                else None
        return wait_until(small, "%r to be a small window" % window)

    def test_the_main_window(self):
        _, _, aw, ah = self.area
        share = (aw * 3 // 4, ah * 3 // 4)
        cases = [
            ("no size from the server", "", share),
            ("only a width", "AppWidth=900", (900, share[1])),
            ("only a height", "AppHeight=500", (share[0], 500)),
            ("a size that fits", "AppWidth=1000,AppHeight=700", (1000, 700)),
            ("taller than the screen", "AppWidth=1100,AppHeight=800", (1100, ah)),
            ("larger than the screen", "AppWidth=$7FFFFFFF,AppHeight=99999", (aw, ah)),
            ("zero", "AppWidth=0,AppHeight=0", None),
            ("negative", "AppWidth=-5,AppHeight=-100", None),
            ("$80000000", "AppWidth=$80000000,AppHeight=-2147483648", None),
        ]
        for name, keys, size in cases:
            with self.variant(name):
                try:
                    main = self.start("%s\n%s\n" % (keys, START))
                    geometry = self.wait_size(main, size)
                    self.assertTrue(self.inside(geometry),
                                    "%r outside the work area %r" % (geometry, self.area))
                finally:
                    self.end()

    def test_a_menu_popup(self):
        _, _, aw, ah = self.area
        cases = [
            ("a size that fits, at its place", "Width=520,Height=420", (520, 420), (194, 132)),
            ("too wide to stay at its place", "Width=1300,Height=420", (1300, 420), None),
            ("larger than the screen", "Width=1500,Height=900", (aw, ah), None),
            ("the largest value", "Width=$7FFFFFFF,Height=$7FFFFFFF", (aw, ah), None),
            ("no size: 0 x 0", "", None, None),
            ("negative", "Width=-1,Height=-1", None, None),
            ("$80000000", "Width=-2147483648,Height=$80000000", None, None),
        ]
        for name, keys, size, corner in cases:
            with self.variant(name):
                item = "MenuItem=Masa,Action=%s/masa.html,Target=BLANK" % BASE
                if keys:
                    item += "," + keys
                try:
                    main = self.start("Menu=Oyun\n%s\nAppWidth=800,AppHeight=600\n%s\n"
                                      % (item, START))
                    self.client.choose(main, "o", "m")
                    popup = wait_until(self.client.popups, "the pop-up window")[0]
                    geometry = self.wait_size(popup, size)
                    if corner:
                        self.assertEqual(geometry[:2], corner)
                    self.assertTrue(self.inside(geometry),
                                    "%r outside the work area %r" % (geometry, self.area))
                finally:
                    self.end()


if __name__ == "__main__":
    unittest.main()
