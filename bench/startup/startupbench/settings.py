"""What a run of the start-up benchmark is: its addresses, its screen and
window sizes, the client's menu keys, the counts and the modes; and how it
tells of its progress and its failures."""

import sys

HOST = "127.0.0.1"
PORT = 18766  # the address zclient_bench is built to ask
BASE = f"http://{HOST}:{PORT}"
# Through the slow link the server moves here and the link's proxy takes PORT,
# so that every address of the run, descriptor and pages, crosses the link.
BEHIND_LINK_PORT = 18767
LINK_RTT = 0.100  # seconds
# A connection whose first request came this long after it opened was
# opened ahead of it.
AHEAD = 0.020
# The virtual X server's screen (24 bits deep) and the window manager on it.
SCREEN = (1600, 1000)
WINDOW_MANAGER = "icewm"
MIB = 1024 * 1024

# What the client shows for the server's descriptor (network.descriptor_for):
# the menu bar holds the built-in "Zelvan" (Z) and "Oyun", which gets O;
# "Oyun" holds "Gezinti" (G) and "Pencere" (P), each the first free letter of
# its caption.
MENU_KEY = "o"
ITEM_KEY = "p"
NAVIGATE_KEY = "g"
# The built-in "Zelvan" menu and its "Gizle!", which hides the client to the tray.
MENU_ZELVAN = "z"
MENU_HIDE = "g"

POPUP_COUNTS = (1, 5, 20)
# The long session, condensed: navigations in the main window, and pop-ups
# opened and closed.
SESSION_NAVIGATIONS = 200
SESSION_POPUPS = 100
# The long session reads its memory once it has stopped falling: no fall
# of more than SETTLE_STEP over SETTLE_QUIET seconds, waiting SETTLE_LIMIT at most.
SETTLE_QUIET = 10.0
SETTLE_LIMIT = 60.0
SETTLE_STEP = 1 << 20

# The soak's cycle: seconds shown, then seconds hidden in the tray.
SOAK_VISIBLE = 40.0
SOAK_HIDDEN = 80.0

# The start page's title, which the programs' captions show.
START_TITLE = "Baslangic"
# The start page's own background (its body's), which nothing else on the
# screen has: the desktop is black and every window is gone before the next
# program starts. Once it fills a box in the middle of the screen, which
# every program's window covers where its page shows, the player sees the
# page. The box is read every DRAWN_POLL seconds.
PAGE_BACKGROUND = (0x1D, 0x5E, 0x3A)
PAGE_TOLERANCE = 2  # per channel, 0-255
DRAWN_BOX = (SCREEN[0] // 2 - 4, SCREEN[1] // 2 - 4, 8, 8)  # x, y, width, height
DRAWN_POLL = 0.005

# Every window is 1000x700, frame included: the descriptor gives the client
# that outer size; the bare engine's view is given its inner size, less
# icewm's frame (5+5 by 24+5); Chromium draws its own frame and is given
# the size with --window-size.
WINDOW = (1000, 700)
ICEWM_FRAME = (10, 29)
CLIENT_OUTER = WINDOW
BARE_INNER = (WINDOW[0] - ICEWM_FRAME[0], WINDOW[1] - ICEWM_FRAME[1])

MODES = {
    "first": "first start, empty profile, loopback",
    "second": "second start, same profile, loopback",
    "link": f"second start, same profile, through a link of {LINK_RTT * 1000:.0f} ms round trip",
}


def log(text):
    print(f"startup-bench: {text}", file=sys.stderr, flush=True)


class BenchError(Exception):
    """A run could not be measured: a program did not start, load or answer."""
