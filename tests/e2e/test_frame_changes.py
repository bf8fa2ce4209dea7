"""A window manager that frames a window otherwise once it is maximized, as
icewm does with HideBordersMaximized (no borders around a maximized
window): the server's size is only where the window starts, and once the
player has sized the window, a frame that changes gives it no other size."""

import unittest

from harness import E2ECase, stays, wait_until
from test_window_kept import (ANY_SIZE_POINT, DESCRIPTOR, GREEN, HOLD, PAGES, PLAYER_SIZE,
                              SERVER_SIZE, maximized, read, resized, wm)

WM_PREFERENCES = "HideBordersMaximized=1\n"


class FrameChanges(E2ECase):

    def test_the_players_size_stays_through_a_maximize(self):
        self.serve(DESCRIPTOR, PAGES)
        self.client = self.start_client()
        main = self.client.main_window()
        self.client.wait_drawn(main, ANY_SIZE_POINT, GREEN)
        self.client.wait_outer_size(main, SERVER_SIZE)
        framed = main.frame_extents()
        resized(self, main)

        maximized(self, main)
        wait_until(lambda: main.frame_extents() != framed,
                   "the maximized window framed otherwise (frame %r)" % (framed,))
        stays(lambda: read(main).maximized, "the window maximized", HOLD)
        wm(main, "-b", "remove,maximized_vert,maximized_horz")
        wait_until(lambda: main.frame_extents() == framed, "the frame as before the maximize")
        wait_until(lambda: main.inner_size() == PLAYER_SIZE, "the player's size again")
        stays(lambda: main.inner_size() == PLAYER_SIZE, "the player's size", HOLD)


if __name__ == "__main__":
    unittest.main()
