"""The player's own window comes back as the player left it: the size, the
maximized state and the place the player gave it after the start survive
"Gizle!" and a click on the tray icon, and a minimize and a restore. The
server's size is only where the window starts."""

import collections
import re
import unittest

from harness import APP_TITLE, BASE, TRAY_SPOT, E2ECase, HarnessError, Reply, stays, wait_until

# The page's own colour: seen in the window, the page is drawn there.
GREEN = (46, 125, 50)
PAGE = Reply(200, b"<!DOCTYPE html><html><head><title>Salon</title></head>"
                  b"<body style='margin:0;background:#2e7d32'></body></html>",
             content_type="text/html")
PAGES = {"/pages/salon.html": PAGE}

# The server's size, frame included, far from the player's own.
SERVER_SIZE = (800, 600)
DESCRIPTOR = "AppWidth=%d,AppHeight=%d\nStartURL=%s/pages/salon.html\n" % (SERVER_SIZE + (BASE,))

# What the player makes of the window, the window itself without its frame:
# its size, and the corner it is dragged to.
PLAYER_SIZE = (1100, 760)
PLAYER_PLACE = (260, 140)

# A point of the page that every size here shows: the page is drawn there
# once the window is back.
ANY_SIZE_POINT = (100, 100)

# Long enough for a resize the client makes after the window is back to show.
HOLD = 1.0

# What the window manager says of the main window: the frame's (x, y, w, h),
# the window's own (x, y, w, h) inside it, and whether it is maximized.
Reading = collections.namedtuple("Reading", "outer inner maximized")


def read(window):
    """The window as it is on the screen now, or None while it is not."""
    info = window._info()
    outer = window.outer_geometry()
    if not info or not info["mapped"] or outer is None:
        return None
    state = wm_state(window)
    return Reading(outer, (info["x"], info["y"], info["width"], info["height"]),
                   {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= state)


def wm_state(window):
    done = window.display.run("xprop", "-id", str(window.id), "_NET_WM_STATE", check=False)
    return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", done.stdout))


def wm(window, *args):
    """Asks the window manager to do to the window what the player would."""
    window.display.run("wmctrl", "-i", "-r", "0x%x" % window.id, *args)


# -- what the player does to the window after the start, each waiting for the
# window manager to have done it; and what of the window must survive.

def resized(case, window):
    wm(window, "-e", "0,-1,-1,%d,%d" % PLAYER_SIZE)
    wait_until(lambda: window.inner_size() == PLAYER_SIZE, "the player's size %r" % (PLAYER_SIZE,))


def maximized(case, window):
    wm(window, "-b", "add,maximized_vert,maximized_horz")
    ax, _, aw, _ = wait_until(case.display.work_area, "the window manager's work area")

    def across():
        now = read(window)
        return (now and now.maximized
                and now.outer[0] <= ax and now.outer[0] + now.outer[2] >= ax + aw)
    wait_until(across, "the window maximized across the work area")


def moved(case, window):
    # The client's window asks for static gravity: the corner is the window's
    # own, inside its frame.
    wm(window, "-e", "0,%d,%d,-1,-1" % PLAYER_PLACE)

    def there():
        now = read(window)
        return now and now.inner[:2] == PLAYER_PLACE
    wait_until(there, "the window at the player's place %r" % (PLAYER_PLACE,))


ARRANGEMENTS = [
    # name, what the player does, what must come back as it was
    ("the player's size", resized, lambda r: r.inner[2:]),
    ("maximized", maximized, lambda r: (r.maximized, r.outer)),
    ("the player's place", moved, lambda r: r.outer[:2]),
]


class WindowKept(E2ECase):

    def setUp(self):
        super().setUp()
        self.serve(DESCRIPTOR, PAGES)

    def start(self):
        """A client on its start page, drawn at the server's size."""
        self.client = self.start_client()
        main = self.client.main_window()
        self.client.wait_title(main, "%s - Salon" % APP_TITLE)
        self.client.wait_drawn(main, ANY_SIZE_POINT, GREEN)
        self.client.wait_outer_size(main, SERVER_SIZE)
        return main

    def wait_drawn_to_the_corner(self, window):
        """The page drawn near the window's far corner, above the status bar:
        it fills the window at the size it has now."""
        width, height = window.inner_size()
        self.client.wait_drawn(window, (width - 30, height - 45), GREEN)

    def check_kept(self, away_and_back):
        for name, arrange, kept in ARRANGEMENTS:
            with self.variant(name):
                main = self.start()
                arrange(self, main)
                self.wait_drawn_to_the_corner(main)
                before = read(main)
                self.log("before: %r" % (before,))

                away_and_back(main)
                self.client.wait_drawn(main, ANY_SIZE_POINT, GREEN)

                def as_left():
                    now = read(main)
                    return now is not None and kept(now) == kept(before)
                try:
                    wait_until(as_left, "the window back as the player left it")
                    stays(as_left, "the window as the player left it", HOLD)
                except HarnessError as error:
                    raise HarnessError("%s: back on the screen as %r; the player left it as %r"
                                       % (error, read(main), before))
                finally:
                    self.log("after: %r" % (read(main),))
                self.wait_drawn_to_the_corner(main)

    def to_the_tray_and_back(self, main):
        tray = self.client.tray_icon()
        self.client.choose(main, "z", "g")  # "Gizle!"
        wait_until(lambda: not main.mapped() and not main.in_client_list(),
                   "the window off the screen and the taskbar")
        tray.click(1, *TRAY_SPOT)
        wait_until(lambda: main.mapped() and main.in_client_list(),
                   "the window back on the screen")

    def test_hidden_to_the_tray_and_back(self):
        self.check_kept(self.to_the_tray_and_back)

    def test_the_players_size_stays_when_the_window_moves(self):
        """Once on the screen the size is the player's: a move after the
        player's resize keeps it."""
        main = self.start()
        resized(self, main)
        moved(self, main)
        stays(lambda: main.inner_size() == PLAYER_SIZE, "the player's size after a move", HOLD)
        self.wait_drawn_to_the_corner(main)

    def test_unmaximized_as_the_player_left_it(self):
        """Maximized and un-maximized again, the window has the size and place
        the player gave it before."""
        main = self.start()
        resized(self, main)
        moved(self, main)
        self.wait_drawn_to_the_corner(main)
        before = read(main)
        maximized(self, main)
        self.wait_drawn_to_the_corner(main)
        wm(main, "-b", "remove,maximized_vert,maximized_horz")
        wait_until(lambda: read(main) == before,
                   "the window as the player left it, %r" % (before,))
        self.wait_drawn_to_the_corner(main)

    def test_minimized_and_restored(self):
        def away_and_back(main):
            self.display.run("xdotool", "windowminimize", str(main.id))
            wait_until(lambda: not main.mapped() and "_NET_WM_STATE_HIDDEN" in wm_state(main),
                       "the window minimized")
            # What the window's button on the taskbar does.
            self.display.run("wmctrl", "-i", "-a", "0x%x" % main.id)
            wait_until(main.mapped, "the window back on the screen")
        self.check_kept(away_and_back)


if __name__ == "__main__":
    unittest.main()
