"""The client on a Wayland session: weston's headless back end, Qt's Wayland
platform (qt6-wayland), no X server at all.

Weston's scene graph (weston-debug, with the compositor started --debug)
tells which top-level windows are mapped, with their titles and app ids; the
descriptor server tells what the client asked for. Wayland clients cannot
place their own windows: the compositor does, so nothing here looks at
positions.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import (APP_TITLE, BASE, OUTPUT, START_TIMEOUT, TOOL_TIMEOUT, Client, HarnessError,
                     Log, Server, Reply, _kill, page, stays, wait_until)

APP_ID = os.environ.get("ZCLIENT_E2E_APP_ID", "")

PAGES = {
    "/pages/start.html": Reply(200, (
        "<!DOCTYPE html><html><head><title>Salon</title></head><body><h1>Salon</h1>"
        "<script>window.open('/pages/masa.html', 'masa', 'width=500,height=300');</script>"
        "</body></html>").encode(), content_type="text/html"),
    "/pages/masa.html": page("Masa 1"),
}
DESCRIPTOR = "".join(line + "\n" for line in [
    "Menu=Oyunlar",
    "MenuItem=Masa,Action=%s/pages/masa.html,Target=BLANK,Width=640,Height=420" % BASE,
    "StartURL=%s/pages/start.html" % BASE,
])

# A top-level window in weston's scene graph. Weston 10 (Debian 12) writes
#   View 3 (role xdg_toplevel, PID 9, surface ID 5, top-level window 'T' of id, 0x1):
# and weston 16 (Debian testing)
#   View 4-3-1 (role xdg_toplevel, PID 9, 'top-level window 'T' of id'):
TOPLEVEL = re.compile(r"View [\d-]+ \(role xdg_toplevel, PID (\d+), (?:surface ID \d+, )?'?"
                      r"top-level window '(.*?)'(?: of ([^\s']+))?'?(?:, 0x[0-9a-f]+)?\):")


class Weston:
    """A headless weston with its debug streams on, on a socket of its own."""

    TOOLS = ("weston", "weston-debug")

    def __init__(self, workdir, log):
        self.workdir = workdir
        self.log = log
        self.proc = None
        # The socket's path must stay short; the runtime folder is weston's own.
        self.runtime = tempfile.mkdtemp(prefix="zclient-wl-")
        os.chmod(self.runtime, 0o700)
        self.socket = os.path.join(self.runtime, "wayland-zclient")
        self._err = None

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "WAYLAND_SOCKET")}
        # An absolute path: the client keeps its own XDG_RUNTIME_DIR.
        env["WAYLAND_DISPLAY"] = self.socket
        if extra:
            env.update(extra)
        return env

    def start(self):
        missing = [tool for tool in self.TOOLS if not shutil.which(tool)]
        if missing:
            raise HarnessError("missing tools: %s (scripts/install-deps installs weston)"
                               % ", ".join(missing))
        self._err = open(os.path.join(self.workdir, "weston.log"), "w")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        self.proc = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=wayland-zclient", "--debug",
             "--width=1366", "--height=768", "--idle-time=0"],
            env=env, stdin=subprocess.DEVNULL, stdout=self._err, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.log("weston pid %d on %s" % (self.proc.pid, self.socket))

        def ready():
            if self.proc.poll() is not None:
                raise HarnessError("weston exited with %s (see weston.log)" % self.proc.returncode)
            return os.path.exists(self.socket) and self.scene_graph() is not None

        wait_until(ready, "weston and its debug streams", timeout=START_TIMEOUT, interval=0.2)
        return self

    def stop(self):
        _kill(self.proc, group=True)
        if self._err:
            self._err.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def scene_graph(self):
        try:
            done = subprocess.run(["weston-debug", "scene-graph"], env=self.env(),
                                  capture_output=True, text=True, timeout=TOOL_TIMEOUT,
                                  stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return None
        return done.stdout if "Weston scene graph" in done.stdout else None

    def toplevels(self, pid):
        """(title, app id) of every mapped top-level window of the process."""
        graph = self.scene_graph() or ""
        return [(title, app_id) for view_pid, title, app_id in TOPLEVEL.findall(graph)
                if int(view_pid) == pid]


class WaylandSession(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.outdir = os.path.join(OUTPUT, cls.__name__)
        shutil.rmtree(cls.outdir, ignore_errors=True)
        os.makedirs(cls.outdir)

    def setUp(self):
        self.workdir = os.path.join(self.outdir, self._testMethodName)
        os.makedirs(self.workdir)
        self.log = Log(os.path.join(self.workdir, "case.log"))
        self.addCleanup(self.log.close)
        self.weston = Weston(self.workdir, self.log)
        self.addCleanup(self.weston.stop)
        self.weston.start()
        self.server = Server(self.log, Reply(200, DESCRIPTOR), PAGES).start()
        self.addCleanup(self.server.stop)

    def start_client(self):
        client = Client(self.weston, self.workdir, self.log,
                        env={"QT_QPA_PLATFORM": "wayland", "DISPLAY": None})
        self.addCleanup(client.stop)
        return client

    def test_starts_natively_loads_its_start_page_and_keeps_running(self):
        client = self.start_client()
        caption = "%s - Salon" % APP_TITLE

        def main_window():
            self.assertTrue(client.running(), "the client exited (see client.stderr)")
            return [w for w in self.weston.toplevels(client.pid) if w[0] == caption]

        windows = wait_until(main_window, "a mapped window titled %r" % caption,
                             timeout=START_TIMEOUT)
        # Its app id is the desktop file name, which panels match it by.
        self.assertEqual(windows[0][1], APP_ID)
        requests = [r.path for r in self.server.all_requests()]
        self.assertEqual(requests[:2], ["/zclient/menu.php?id=-1&version=2", "/pages/start.html"])

        # The page's own pop-up is a window of its own.
        wait_until(lambda: ("%s - Masa 1" % APP_TITLE, APP_ID) in self.weston.toplevels(client.pid),
                   "the page's pop-up window")
        # The descriptor built its menus without a complaint: no box beside the two windows.
        stays(lambda: client.running() and len(self.weston.toplevels(client.pid)) == 2,
              "the client running with its two windows and no box", 3.0)

        with open(client.stderr_path) as err:
            stderr = err.read()
        for sign in ("xcb", "Could not load the Qt platform plugin", "Failed to create wl_display"):
            self.assertNotIn(sign, stderr)


if __name__ == "__main__":
    unittest.main()
