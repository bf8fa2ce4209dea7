"""Starting the client again while it runs: the running one comes back and
the new start ends, having asked the server nothing and shown nothing."""

import glob
import os
import signal
import unittest

from harness import APP_TITLE, BASE, E2ECase, Reply, page, stays, wait_until

# A start that hands over is over long before this, even on a slow machine.
HANDOVER_EXIT = 20.0


def url(name):
    return "%s/pages/%s.html" % (BASE, name)


PAGES = {
    "/pages/start.html": page("Salon"),
    "/pages/masa.html": page("Masa 1"),
}

DESCRIPTOR = "".join(line + "\n" for line in [
    "Menu=Oyunlar",
    "MenuItem=Masa,Action=%s,Target=BLANK,Width=640,Height=420" % url("masa"),
    "AppWidth=1000",
    "AppHeight=700",
    "StartURL=" + url("start"),
])


class HandOverCase(E2ECase):

    def on_screen(self, window):
        return window.mapped() and window.in_client_list()

    def start_again(self, first, *args, launch_env=None, wrapper=()):
        """The player starts the client again: that start must end by itself."""
        again = self.start_client(*args, same_player=first, env=launch_env, wrapper=wrapper)
        status = again.wait_exit(HANDOVER_EXIT)
        self.log("the later start ended with %s" % status)
        self.assertEqual(status, 0)
        return again

    def sockets(self, client):
        return [p for p in glob.glob(os.path.join(client.runtime, "zclient-*"))
                if not p.endswith(".lock")]


class RunningClient(HandOverCase):

    def setUp(self):
        super().setUp()
        self.start_on_page(DESCRIPTOR, PAGES, "Salon")

    def startup_id_of(self, window):
        return window.display.run("xprop", "-id", str(window.id), "_NET_STARTUP_ID",
                                  check=False).stdout

    def test_start_again_brings_back_the_hidden_client(self):
        self.client.choose(self.main, "o", "m")
        popup = wait_until(self.client.popups, "the pop-up window")[0]
        self.client.wait_title(popup, "%s - Masa 1" % APP_TITLE)
        tray = self.client.tray_icon()
        self.client.choose(self.main, "z", "g")  # "Gizle!"
        wait_until(lambda: not self.main.mapped() and not popup.mapped(),
                   "the main window and its pop-up to leave the screen")

        # Started from the desktop's menu, with a launcher's startup id and a
        # client id of its own, which the running client does not take.
        startup_id = "e2e-launcher-%d_TIME%d" % (os.getpid(), self.display.server_time())
        self.start_again(self.client, "999", launch_env={"DESKTOP_STARTUP_ID": startup_id})

        wait_until(lambda: self.on_screen(self.main), "the main window back on the screen")
        wait_until(lambda: self.on_screen(popup), "the pop-up back with it")
        wait_until(lambda: self.display.active_window() == self.main.id,
                   "the main window to have the focus")
        self.assertIn('"%s"' % startup_id, self.startup_id_of(self.main))
        self.assertEqual(self.main.title(), "%s - Salon" % APP_TITLE)
        self.assertEqual(popup.title(), "%s - Masa 1" % APP_TITLE)
        self.assertEqual(self.display.tray_icons(), [tray])
        requests = self.server.descriptor_requests()
        self.assertEqual(len(requests), 1, requests)
        self.assertEqual(len(self.server.requested("/pages/start.html")), 1)

    def test_a_start_that_hands_over_starts_no_engine_and_asks_nothing(self):
        # Traced: every program the later start runs and everything it connects to.
        trace = os.path.join(self.outdir, "later-start.trace")
        self.display.run("xdotool", "windowminimize", str(self.main.id))
        self.start_again(self.client, wrapper=["strace", "-f", "-qq", "-e",
                                               "trace=execve,connect", "-o", trace])
        wait_until(lambda: self.on_screen(self.main), "the main window back on the screen")
        with open(trace) as f:
            calls = f.read().splitlines()
        execs = [c for c in calls if "execve(" in c]
        self.assertEqual(len(execs), 1, execs)  # itself: no engine process, nothing else
        connects = [c for c in calls if "connect(" in c]
        self.assertTrue(any(self.client.runtime in c for c in connects), connects)
        # Nothing on the network, and not even the X server: Qt never started.
        self.assertEqual([c for c in connects if "AF_INET" in c or ".X11-unix" in c], [])
        self.assertEqual(len(self.server.descriptor_requests()), 1)
        self.assertEqual(len(self.server.requested("/pages/start.html")), 1)

    def test_start_again_brings_back_a_minimized_or_covered_client(self):
        self.client.choose(self.main, "o", "m")
        popup = wait_until(self.client.popups, "the pop-up window")[0]
        self.client.wait_title(popup, "%s - Masa 1" % APP_TITLE)

        with self.variant("minimized"):
            self.display.run("xdotool", "windowminimize", str(self.main.id))
            wait_until(lambda: not self.main.mapped(), "the main window to be minimized")
            self.start_again(self.client)
            wait_until(lambda: self.on_screen(self.main), "the main window back on the screen")
            wait_until(lambda: self.display.active_window() == self.main.id,
                       "the main window to have the focus")

        with self.variant("behind its pop-up"):
            popup.activate()
            self.start_again(self.client)
            wait_until(lambda: self.display.active_window() == self.main.id,
                       "the main window to have the focus")
            self.assertTrue(self.on_screen(popup))

        self.assertEqual(len(self.server.descriptor_requests()), 1)
        self.assertEqual(len(self.display.tray_icons()), 1)
        self.assertTrue(self.client.running())


class StartingClient(HandOverCase):
    """A later start while the first is still starting ends quietly."""

    def test_start_again_while_the_first_shows_its_startup_error(self):
        self.serve(Reply(500, b"down for maintenance"))
        first = self.start_client()
        box = first.message_box("Error")
        self.start_again(first)
        stays(lambda: box.mapped() and first.boxes() == [box]
              and first.mapped_frame_windows() == [],
              "the Error box alone on the screen", 1.5)
        self.assertEqual(len(self.server.descriptor_requests()), 1)

        # The first start goes on. Its window is read with tolerant reads: in
        # its first moments it may leave the screen and come back.
        box.send_keys("Return")
        wait_until(lambda: [w for w in first.mapped_frame_windows()
                            if w.title(default="") == APP_TITLE],
                   "the first client's main window")

    def test_start_again_while_the_descriptor_request_waits(self):
        self.serve(DESCRIPTOR, PAGES)
        self.server.hold_descriptor()
        first = self.start_client()
        wait_until(self.server.descriptor_requests, "the descriptor request")
        self.start_again(first)
        self.assertEqual(first.mapped_frame_windows(), [])

        self.server.release_descriptor()
        main = first.main_window()
        first.wait_title(main, "%s - Salon" % APP_TITLE)
        first.wait_outer_size(main, (1000, 700))
        self.assertEqual(len(self.server.descriptor_requests()), 1)


class BrokenClient(HandOverCase):
    """A client that crashed or hangs never stops the player from playing."""

    def setUp(self):
        super().setUp()
        self.start_on_page(DESCRIPTOR, PAGES, "Salon")

    def test_socket_of_a_killed_client_is_taken_over(self):
        sockets = wait_until(lambda: self.sockets(self.client), "the client's socket")
        os.killpg(self.client.pid, signal.SIGKILL)
        self.client.wait_exit(HANDOVER_EXIT)
        self.assertEqual(self.sockets(self.client), sockets)  # left behind

        second = self.start_client(same_player=self.client)
        main = second.main_window()
        second.wait_title(main, "%s - Salon" % APP_TITLE)
        self.assertEqual(len(self.server.descriptor_requests()), 2)

        # The next start hands over to the client that took the socket over.
        self.start_again(second)
        self.assertTrue(self.on_screen(main))
        self.assertEqual(len(self.server.descriptor_requests()), 2)

    def test_hung_client_is_given_up(self):
        os.kill(self.client.pid, signal.SIGSTOP)
        second = self.start_client(same_player=self.client)
        main = second.main_window()
        second.wait_title(main, "%s - Salon" % APP_TITLE)
        self.assertEqual(len(self.server.descriptor_requests()), 2)
        self.assertTrue(second.running())


if __name__ == "__main__":
    unittest.main()
