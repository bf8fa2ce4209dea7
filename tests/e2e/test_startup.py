"""Start of the real client: the descriptor request it sends, the caption and
size the descriptor gives its window, and the boxes it shows when the server
or the descriptor fails."""

import re
import subprocess
import threading
import unittest

from harness import (APP_TITLE, BASE, PORT, E2ECase, Reply, XSessionError, nothing_listens,
                     page, stays, wait_until)


def url(name):
    return "%s/pages/%s.html" % (BASE, name)


START = "/pages/start.html"
START_TITLE = "Zelvan Salonu"


def lines(*text):
    return "".join(line + "\n" for line in text)


class DescriptorRequest(E2ECase):
    """What the descriptor server receives from the client."""

    def test_request_without_arguments(self):
        server = self.serve(lines("StartURL=" + url("start")), {START: page(START_TITLE)})
        client = self.start_client()
        main = client.main_window()
        client.wait_title(main, "%s - %s" % (APP_TITLE, START_TITLE))

        requests = server.descriptor_requests()
        self.assertEqual(len(requests), 1, requests)
        request = requests[0]
        self.assertEqual(request.requestline, "GET /zclient/menu.php?id=-1&version=2 HTTP/1.1")
        self.assertEqual(request.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)")
        self.assertEqual(request.header("Accept"), "text/html, */*")
        self.assertEqual(request.header("Host"), "127.0.0.1:%d" % PORT)
        for secret in ("Authorization", "Proxy-Authorization", "Cookie"):
            self.assertIsNone(request.header(secret), secret)
        # The descriptor comes first: the start page is asked for only after it.
        self.assertIs(server.all_requests()[0], request)
        self.assertEqual(len(server.requested(START)), 1)

    def test_first_argument_is_the_id(self):
        # Qt is given none of the player's arguments: had it taken
        # "-platform offscreen", no window would show on this display and the
        # id would be -1.
        cases = [
            (["abc", "def"], "abc"),
            (["-platform", "offscreen"], "-platform"),
            (["-style", "Windows", "-reverse"], "-style"),
        ]
        server = self.serve(lines("StartURL=" + url("start")), {START: page(START_TITLE)})
        for args, client_id in cases:
            with self.variant(" ".join(args)):
                server.reset()
                client = self.start_client(*args)
                main = client.main_window()
                client.wait_title(main, "%s - %s" % (APP_TITLE, START_TITLE))
                self.assertEqual(
                    [r.requestline for r in server.descriptor_requests()],
                    ["GET /zclient/menu.php?id=%s&version=2 HTTP/1.1" % client_id])


class Caption(E2ECase):

    def test_caption_and_outer_size_from_descriptor(self):
        self.serve(lines("AppWidth=1000", "AppHeight=700", "StartURL=" + url("start")),
                   {START: page(START_TITLE)})
        client = self.start_client()
        main = client.main_window()
        client.wait_title(main, "%s - %s" % (APP_TITLE, START_TITLE))
        client.wait_outer_size(main, (1000, 700))
        self.assertTrue(main.in_client_list())
        self.assertEqual(client.popups(), [])


class Drawn(E2ECase):
    """What the player sees of the window, read off the screen: the page and
    the window's own bars drawn, not only loaded (a window composed wrongly
    loads its page all the same and shows nothing but black)."""

    PAGE_COLOUR = (46, 139, 87)

    def test_page_menu_bar_and_status_bar_are_drawn(self):
        body = ("<!DOCTYPE html><html><head><title>%s</title></head>"
                "<body style=\"background: rgb(%d, %d, %d)\"></body></html>"
                % ((START_TITLE,) + self.PAGE_COLOUR))
        self.serve(lines("StartURL=" + url("start")),
                   {START: Reply(200, body.encode(), content_type="text/html")})
        client = self.start_client()
        main = client.main_window()
        client.wait_title(main, "%s - %s" % (APP_TITLE, START_TITLE))
        width, height = main.inner_size()

        def close(colour, wanted):
            return colour is not None and all(abs(a - b) <= 8 for a, b in zip(colour, wanted))

        # The page's middle, once the engine has put its first frame up.
        seen = []

        def page_drawn():
            seen.append(main.mean_colour(width // 4, height // 3, width // 2, height // 3))
            return close(seen[-1], self.PAGE_COLOUR)

        try:
            wait_until(page_drawn, "the page drawn in the window's middle")
        except XSessionError:
            self.fail("the page is not drawn: the window's middle shows %s" % (seen[-1],))
        # The bars: a strip of each, right of their texts, in the window's own colour.
        for what, y in (("menu bar", 3), ("status bar", height - 12)):
            colour = main.mean_colour(width // 2, y, width // 4, 8)
            self.assertIsNotNone(colour, what)
            self.assertGreater(sum(colour), 3 * 150, "%s drawn dark: %s" % (what, colour))
            self.assertFalse(close(colour, self.PAGE_COLOUR), "%s covered by the page" % what)


class ReadAtItsSize(E2ECase):
    """The start page loads before the window is on the screen, but at the
    size it has there: a page that measures itself as it is read fits the
    window."""

    def test_start_page_is_read_at_the_window_size(self):
        body = ("<!DOCTYPE html><html><head><title>-</title></head><body><script>"
                "document.title = innerWidth + 'x' + innerHeight;"
                "</script></body></html>")
        self.serve(lines("AppWidth=900", "AppHeight=640", "StartURL=" + url("start")),
                   {START: Reply(200, body.encode(), content_type="text/html")})
        client = self.start_client()
        main = client.main_window()
        client.wait_outer_size(main, (900, 640))
        read_at = wait_until(
            lambda: (m := re.search(r" - (\d+)x(\d+)$", main.title() or "")) and m,
            "the start page's size in the caption")
        width, height = main.inner_size()
        # The page has the window's whole width, and its height less the two bars.
        self.assertEqual(int(read_at.group(1)), width)
        self.assertLess(int(read_at.group(2)), height)
        self.assertGreater(int(read_at.group(2)), height - 60)


class TurkishDescriptor(E2ECase):
    """A descriptor in Windows-1254, as the server writes it for Turkish Windows."""

    def test_captions_and_addresses_keep_their_letters(self):
        # "Yardım" with "Çıkış" to /sayfa/çıkış.html; the start page /sayfa/başla.html.
        descriptor = (b"Menu=Yard\xfdm\nMenuItem=\xc7\xfdk\xfd\xfe,Action=" + BASE.encode()
                      + b"/sayfa/\xe7\xfdk\xfd\xfe.html\nStartURL=" + BASE.encode()
                      + b"/sayfa/ba\xfela.html\n")
        start = "/sayfa/ba%C5%9Fla.html"
        exit_page = "/sayfa/%C3%A7%C4%B1k%C4%B1%C5%9F.html"
        self.start_on_page(Reply(200, descriptor), {start: page("Basla"),
                                                    exit_page: page("Cikis")}, "Basla")
        # The menu was found and built by its decoded caption: Alt+Y opens it,
        # and the entry's key is its first ASCII letter, "k" (Çı&kış).
        self.client.choose(self.main, "y", "k")
        self.client.wait_title(self.main, "%s - Cikis" % APP_TITLE)
        self.assertEqual([r.path for r in self.server.page_requests()
                          if r.path.startswith("/sayfa/")], [start, exit_page])


class StartupFailures(E2ECase):
    """A server that is down or answers wrongly: the connection error box,
    then the main window with nothing of the reply used."""

    # A body that would change the window if it were applied.
    BODY = lines("AppWidth=777", "AppHeight=555", "StartURL=" + url("start"))

    def check_connection_error(self, client, server=None):
        box = client.message_box("Error")
        with self.display.frames() as framed:
            # Its text cannot be read from outside the process (it is drawn, not
            # a window property): its title and that Return dismisses it are checked.
            box.send_keys("Return")
            wait_until(lambda: not box.mapped(), "the Error box to close")
            main = client.main_window()
            self.assertEqual(main.title(), APP_TITLE)
            stays(lambda: main.title() == APP_TITLE and not client.boxes(),
                  "the plain caption and no further box", 1.5)
            # Its empty page does not have its native window recreated once it is shown.
            self.assertEqual([hex(w) for w in framed.windows()], [hex(main.id)])
        geometry = wait_until(main.outer_geometry, "the main window's frame")
        self.assertNotEqual(geometry[2], 777, geometry)
        self.assertNotEqual(geometry[3], 555, geometry)
        if server is not None:
            self.assertEqual(len(server.descriptor_requests()), 1)
            self.assertEqual(server.page_requests(), [])

    def test_server_down(self):
        self.assertTrue(nothing_listens(), "something else listens on port %d" % PORT)
        client = self.start_client()
        self.check_connection_error(client)
        self.assertTrue(client.running())

    def test_bad_replies(self):
        cases = [
            ("not found", Reply(404, self.BODY)),
            ("redirect", Reply(302, self.BODY, headers=[("Location", url("start"))])),
            ("300 without a Location", Reply(300, self.BODY)),
            ("304 without a Location", Reply(304)),
            ("200 with a Location header",
             Reply(200, self.BODY, headers=[("Location", url("start"))])),
        ]
        server = self.serve(Reply(200, b""), {START: page(START_TITLE)})
        for name, reply in cases:
            with self.variant(name):
                server.reset()
                server.descriptor = reply
                client = self.start_client()
                self.check_connection_error(client, server)

    def test_empty_descriptor_is_no_error(self):
        server = self.serve(Reply(200, b""))
        client = self.start_client()
        main = client.main_window()
        stays(lambda: not client.boxes(), "no message box", 1.5)
        self.assertEqual(len(server.descriptor_requests()), 1)
        self.assertEqual(server.page_requests(), [])
        self.assertTrue(main.title().startswith(APP_TITLE))


class BadDescriptor(E2ECase):
    """A descriptor that fails: "Update GUI error.", then the start page
    opens all the same, with what came before the failure applied."""

    def test_update_gui_error_then_start_page(self):
        after_failure = ["Menu=Oyunlar", "MenuItem=Lobi,Action=%s,Target=SELF" % url("lobi"),
                         "AppHeight=650"]
        cases = [
            ("item before any menu",
             lines("AppWidth=900", "StartURL=" + url("start"), "MenuItem=X", *after_failure)),
            ("integer that does not convert",
             lines("StartURL=" + url("start"), "AppWidth=900", "AppWidth=abc",
                   *after_failure)),
        ]
        server = self.serve(b"", {START: page(START_TITLE)})
        for name, descriptor in cases:
            with self.variant(name):
                server.reset()
                server.descriptor = Reply(200, descriptor)
                client = self.start_client()
                # The tray icon and the main window are titled "Zelvan Okey"
                # too; the box is the one of the dialog kind.
                box = client.message_box(APP_TITLE)
                self.assertEqual(server.page_requests(), [])
                box.send_keys("Return")
                wait_until(lambda: not box.mapped(), "the box to close")

                main = client.main_window()
                client.wait_title(main, "%s - %s" % (APP_TITLE, START_TITLE))
                self.assertEqual(len(server.requested(START)), 1)
                geometry = wait_until(
                    lambda: (g := main.outer_geometry()) and g[2] == 900 and g,
                    "the outer width set before the failure")
                self.assertNotEqual(geometry[3], 650, geometry)
                self.assertEqual(client.boxes(), [])
                # "Menu=Oyunlar" came after the failure: there is no such menu.
                main.send_keys("alt+o")
                stays(lambda: not client.open_menus(), "no menu opened by Alt+O", 1.0)
                main.send_keys("Escape")
                self.assertEqual(len(server.descriptor_requests()), 1)


class BoxesBeforeWindow(E2ECase):
    """The start-up boxes come before the main window appears on the screen."""

    def assert_box_alone(self, client, title):
        box = client.message_box(title)
        stays(lambda: box.mapped() and client.mapped_frame_windows() == [],
              "the %r box alone on the screen" % title, 1.0)

    # The start-up sequence is over before the main window first appears, so
    # its boxes stand alone on the screen.
    def test_connection_error_box_before_main_window(self):
        self.assert_box_alone(self.start_client(), "Error")

    def test_update_gui_error_box_before_main_window(self):
        self.serve(lines("StartURL=" + url("start"), "MenuItem=X"), {START: page(START_TITLE)})
        self.assert_box_alone(self.start_client(), APP_TITLE)

    def test_no_window_while_the_request_waits(self):
        # The reply is held back: until it comes the window is not on the
        # screen; then it appears with the size the descriptor gave.
        server = self.serve(lines("AppWidth=1000", "AppHeight=700", "StartURL=" + url("start")),
                            {START: page(START_TITLE)})
        server.hold_descriptor()
        client = self.start_client()
        wait_until(server.descriptor_requests, "the descriptor request")
        stays(lambda: client.mapped_frame_windows() == [], "no window on the screen", 1.5)
        server.release_descriptor()
        main = client.main_window()
        client.wait_outer_size(main, (1000, 700))
        client.wait_title(main, "%s - %s" % (APP_TITLE, START_TITLE))


class RootEvents:
    """The structure events of the root window's children (the window
    manager's frames among them), as xev reports them."""

    def __init__(self, display):
        self.display = display
        self.proc = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event", "property"],
            env=display.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.lock = threading.Lock()
        self.events = []
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

        # Listening once a property change of the root window comes back.
        def heard():
            display.run("xprop", "-root", "-f", "_ZCLIENT_E2E_MARK", "8s", "-set",
                        "_ZCLIENT_E2E_MARK", "1")
            return self.named("PropertyNotify")
        wait_until(heard, "xev to listen to the root window")

    def _read(self):
        block = []
        for line in self.proc.stdout:
            if line.strip():
                block.append(line)
                continue
            if block:
                with self.lock:
                    self.events.append(" ".join(block))
                block = []

    def named(self, kind):
        with self.lock:
            return [e for e in self.events if e.startswith(kind + " event")]

    def sizes(self, window):
        """(the size `window` had when it was first mapped, the sizes it was
        given after that), from its create and configure events."""
        # The event's own window follows the window it was reported to.
        own = re.compile(r"(event|parent) 0x[0-9a-f]+, window 0x%x," % window)
        at_map, after, last = None, [], None
        with self.lock:
            events = list(self.events)
        for event in events:
            if not own.search(event):
                continue
            size = re.search(r"width (\d+), height (\d+)", event)
            size = size and (int(size.group(1)), int(size.group(2)))
            if event.startswith("MapNotify event") and at_map is None:
                at_map = last
            elif event.startswith(("CreateNotify event", "ConfigureNotify event")):
                last = size
                if at_map is not None:
                    after.append(size)
        return at_map, after

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()


def top_frame(display, window):
    """The root window's child that holds `window`: its window manager frame."""
    current = window
    while True:
        text = display.run("xwininfo", "-tree", "-id", str(current)).stdout
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)( \(the root window\))?", text)
        if parent.group(2):
            return current
        current = int(parent.group(1), 16)


class SizedOnce(E2ECase):
    """The window manager tells the frame before the main window is mapped:
    the window appears at the descriptor's outer size and is not resized."""

    def test_frame_mapped_at_the_descriptor_size(self):
        self.serve(lines("AppWidth=1000", "AppHeight=700", "StartURL=" + url("start")),
                   {START: page(START_TITLE)})
        events = RootEvents(self.display)
        self.addCleanup(events.close)
        client = self.start_client()
        main = client.main_window()
        client.wait_outer_size(main, (1000, 700))
        client.wait_title(main, "%s - %s" % (APP_TITLE, START_TITLE))
        frame = top_frame(self.display, main.id)
        at_map, after = wait_until(
            lambda: (found := events.sizes(frame))[0] and found,
            "the map of the main window's frame 0x%x" % frame)
        self.assertEqual(at_map, (1000, 700))
        self.assertEqual([size for size in after if size != (1000, 700)], [])

    def test_the_players_size_outlasts_a_new_frame(self):
        # Once the window is up, its size is the player's: a frame the window
        # manager changes later (here it drops the title bar) does not bring
        # the descriptor's size back.
        self.serve(lines("AppWidth=1000", "AppHeight=700", "StartURL=" + url("start")),
                   {START: page(START_TITLE)})
        client = self.start_client()
        main = client.main_window()
        client.wait_outer_size(main, (1000, 700))
        client.wait_title(main, "%s - %s" % (APP_TITLE, START_TITLE))
        framed = main.frame_extents()

        self.display.run("xdotool", "windowsize", str(main.id), "800", "500")
        wait_until(lambda: main.inner_size() == (800, 500), "the player's size")
        self.display.run("icesh", "-window", "0x%x" % main.id, "motif", "decor", "Border")
        wait_until(lambda: main.frame_extents() not in (None, framed), "a frame without a title")
        stays(lambda: main.inner_size() == (800, 500), "the player's size", 1.5)


if __name__ == "__main__":
    unittest.main()
