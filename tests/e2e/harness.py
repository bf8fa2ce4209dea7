"""Harness for the end-to-end tests of the real client.

Each test script gets its own X server (Xvfb) with icewm on it, a window
manager with a system tray (xsession.py). Each case gets a fresh descriptor
and page server on 127.0.0.1 and a fresh client process with its own home
folder, driven the way a player drives it: keys through xdotool, clicks on the
tray icon, the window manager's close box. Every wait polls against a
deadline.

Environment (set by CTest):
  ZCLIENT_E2E_BINARY  the client built against http://127.0.0.1:<port>
  ZCLIENT_E2E_OUTPUT  folder for each case's log, stderr and screenshot
  ZCLIENT_E2E_PORT    the port the client was built for (18765)

Only the standard library is used.
"""

import contextlib
import functools
import http.server
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from xsession import (SCREEN, START_TIMEOUT, TOOL_TIMEOUT, WAIT_TIMEOUT, Display, Window,
                      XSessionError, wait_until)
from xsession import stop_process as _kill

# What the test scripts take from here.
__all__ = [
    "APP_TITLE", "BASE", "BINARY", "OUTPUT", "PORT", "SCREEN", "START_TIMEOUT", "TOOL_TIMEOUT",
    "WAIT_TIMEOUT", "Client", "Display", "E2ECase", "HarnessError", "Log", "Reply", "Request",
    "Server", "Window", "nothing_listens", "page", "stays", "wait_until",
]

BINARY = os.environ.get("ZCLIENT_E2E_BINARY", "")
OUTPUT = os.environ.get("ZCLIENT_E2E_OUTPUT") or os.path.join(
    tempfile.gettempdir(), "zclient-e2e-output")
PORT = int(os.environ.get("ZCLIENT_E2E_PORT", "18765"))
BASE = "http://127.0.0.1:%d" % PORT

APP_TITLE = "Zelvan Okey"

# A wait ran out or a tool failed: reported as the case's failure. The X
# session's own waits and tools raise the same.
HarnessError = XSessionError


# Where a click lands on the tray icon itself: the balloon of the tray's
# message after the first "Gizle!" covers the icon's top rows.
TRAY_SPOT = (12, 22)


def stays(predicate, what, duration, interval=0.1):
    """Checks that predicate holds the whole time; fails at the first lapse."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not predicate():
            raise HarnessError("%s stopped holding" % what)
        time.sleep(interval)


class Log:
    """A timestamped text log of one case, flushed line by line."""

    def __init__(self, path):
        self._file = open(path, "w", encoding="utf-8")
        self._start = time.monotonic()
        self._lock = threading.Lock()

    def __call__(self, text):
        with self._lock:
            if self._file.closed:
                return
            self._file.write("%8.3f %s\n" % (time.monotonic() - self._start, text))
            self._file.flush()

    def close(self):
        with self._lock:
            self._file.close()


# --------------------------------------------------------------------------
# Descriptor and page server


class Reply:
    def __init__(self, status=200, body=b"", content_type="text/plain", headers=None):
        self.status = status
        self.body = body if isinstance(body, bytes) else body.encode("latin-1")
        self.content_type = content_type
        self.headers = list(headers or [])


class Request:
    def __init__(self, handler):
        self.time = time.monotonic()
        self.requestline = handler.requestline
        self.method = handler.command
        self.path = handler.path
        self.headers = list(handler.headers.items())

    def header(self, name):
        values = [v for k, v in self.headers if k.lower() == name.lower()]
        return values[0] if len(values) == 1 else values or None

    def __repr__(self):
        return "<%s %r>" % (self.requestline, self.headers)


def page(title):
    """A small HTML page with the given <title>."""
    return Reply(200, ("<!DOCTYPE html><html><head><meta charset=\"latin-1\">"
                       "<title>%s</title></head><body><h1>%s</h1></body></html>"
                       % (title, title)).encode("latin-1"),
                 content_type="text/html; charset=iso-8859-1")


def nothing_listens():
    """True when no server answers on the client's port."""
    with socket.socket() as probe:
        probe.settimeout(2)
        return probe.connect_ex(("127.0.0.1", PORT)) != 0


class Server(http.server.ThreadingHTTPServer):
    """The descriptor server at BASE: it answers /zclient/menu.php with
    `descriptor`, the paths in `pages` with their replies, anything else with
    404, and records every request it receives."""

    daemon_threads = True
    allow_reuse_address = True
    DESCRIPTOR_PATH = "/zclient/menu.php"

    def __init__(self, log, descriptor=None, pages=None):
        self.log = log
        self.descriptor = descriptor if descriptor is not None else Reply(200, b"")
        self.pages = dict(pages or {})
        self.requests = []
        self._lock = threading.Lock()
        self._descriptor_gate = threading.Event()
        self._descriptor_gate.set()
        try:
            super().__init__(("127.0.0.1", PORT), _Handler)
        except OSError as error:
            raise HarnessError("cannot listen on 127.0.0.1:%d: %s" % (PORT, error))
        self._thread = threading.Thread(target=self.serve_forever, daemon=True)

    def start(self):
        self._thread.start()
        self.log("server listening on %s" % BASE)
        return self

    def stop(self):
        self.release_descriptor()
        self.shutdown()
        self.server_close()
        self._thread.join(timeout=5)

    def record(self, request):
        with self._lock:
            self.requests.append(request)
        self.log("request: %s" % request.requestline)
        for name, value in request.headers:
            self.log("    %s: %s" % (name, value))

    def hold_descriptor(self):
        """Makes the descriptor request wait until release_descriptor()."""
        self._descriptor_gate.clear()

    def release_descriptor(self):
        self._descriptor_gate.set()

    def wait_descriptor_gate(self):
        if not self._descriptor_gate.wait(WAIT_TIMEOUT):
            self.log("descriptor held too long: answering now")

    def reset(self):
        with self._lock:
            self.requests.clear()

    def all_requests(self):
        with self._lock:
            return list(self.requests)

    def descriptor_requests(self):
        return [r for r in self.all_requests()
                if r.path.split("?", 1)[0] == self.DESCRIPTOR_PATH]

    def page_requests(self):
        return [r for r in self.all_requests()
                if r.path.split("?", 1)[0] != self.DESCRIPTOR_PATH]

    def requested(self, path):
        return [r for r in self.all_requests() if r.path == path]


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        server = self.server
        server.record(Request(self))
        if self.path.split("?", 1)[0] == Server.DESCRIPTOR_PATH:
            server.wait_descriptor_gate()
            reply = server.descriptor
        else:
            reply = server.pages.get(self.path, Reply(404, b"not found"))
        self.send_response(reply.status)
        self.send_header("Content-Type", reply.content_type)
        self.send_header("Content-Length", str(len(reply.body)))
        for name, value in reply.headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(reply.body)

    # Any other method is recorded and answered the same way, so that a test
    # sees it in the request line.
    do_POST = do_PUT = do_DELETE = do_GET

    def log_message(self, fmt, *args):
        self.server.log("server: " + fmt % args)


# --------------------------------------------------------------------------
# The client


MAIN_TITLE = re.compile(r"^%s( - .*)?$" % re.escape(APP_TITLE), re.S)


class Client:
    """One run of the client under test, with a home folder of its own, or
    the home of `same_player` when it is that player starting it again."""

    # What a desktop hands a program it starts; a case gives them explicitly.
    LAUNCH_VARIABLES = ("DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN")

    def __init__(self, display, outdir, log, args=(), tag="client", env=None,
                 same_player=None, wrapper=()):
        if not BINARY or not os.access(BINARY, os.X_OK):
            raise HarnessError("ZCLIENT_E2E_BINARY does not name the client: %r" % BINARY)
        self.display = display
        self.log = log
        self.args = list(args)
        self.owner = same_player
        if same_player is None:
            self.home = tempfile.mkdtemp(prefix="home-", dir=outdir)
            # Short, as a runtime folder is: the client's socket lives there,
            # and a socket's path is limited to about a hundred bytes.
            self.runtime = tempfile.mkdtemp(prefix="zrt-")
            os.chmod(self.runtime, 0o700)
        else:
            self.home = same_player.home
            self.runtime = same_player.runtime
        extra = {
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "xcb",
        }
        # A case's own session: its bus, its platform, the launch variables
        # (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN); None removes a variable.
        extra.update(env or {})
        env = display.env({k: v for k, v in extra.items() if v is not None})
        for name in list(env):
            if ((name.lower().endswith("_proxy") or name.startswith("QT_")
                    or name.startswith("QTWEBENGINE_") or name in self.LAUNCH_VARIABLES)
                    and name not in extra or extra.get(name, "") is None):
                del env[name]
        if os.geteuid() == 0:
            # Chromium refuses its sandbox as root; the client never turns it
            # off by itself, so the harness does, for root only.
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        self.stdout_path = os.path.join(outdir, tag + ".stdout")
        self.stderr_path = os.path.join(outdir, tag + ".stderr")
        self._out = open(self.stdout_path, "w")
        self._err = open(self.stderr_path, "w")
        self.proc = subprocess.Popen(list(wrapper) + [BINARY] + self.args, env=env, cwd=self.home,
                                     stdin=subprocess.DEVNULL, stdout=self._out,
                                     stderr=self._err, start_new_session=True)
        self.pid = self.proc.pid
        self.log("client pid %d started with arguments %r%s" % (
            self.pid, self.args, " in pid %d's home" % same_player.pid if same_player else ""))
        self._main = None

    def stop(self):
        if self._out.closed:
            return
        if self.proc.poll() is None:
            self.log("stopping client pid %d" % self.pid)
            with contextlib.suppress(ProcessLookupError):
                os.kill(self.pid, signal.SIGCONT)  # in case a case stopped it
        _kill(self.proc, group=True)
        self.log("client exit status %s" % self.proc.returncode)
        self._out.close()
        self._err.close()
        if self.owner is None:
            shutil.rmtree(self.home, ignore_errors=True)
            shutil.rmtree(self.runtime, ignore_errors=True)

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("client pid %d still running after %.0f s"
                               % (self.pid, timeout))

    def _check_alive(self):
        if self.proc.poll() is not None:
            raise HarnessError("client exited early with status %s (see client.stderr)"
                               % self.proc.returncode)

    # -- its windows -------------------------------------------------------

    def windows(self, name=".*", visible=False):
        """The client's top-level windows whose title matches the regex
        (xdotool ignores case: callers compare exact titles themselves)."""
        self._check_alive()
        args = ["xdotool", "search", "--all", "--pid", str(self.pid)]
        if visible:
            args.append("--onlyvisible")
        done = self.display.run(*args, "--name", name, check=False)
        return [Window(self.display, int(w)) for w in done.stdout.split()]

    def _is_frame_window(self, window):
        """A window the window manager frames: not a menu, tray icon or box."""
        types = window.types()
        return ("_NET_WM_WINDOW_TYPE_NORMAL" in types
                and "_NET_WM_WINDOW_TYPE_DIALOG" not in types
                and not window.override_redirect())

    def main_window(self, timeout=START_TIMEOUT):
        """The main window, once it is on the screen."""
        if self._main is None:
            def find():
                framed = self.mapped_frame_windows()
                # Pop-up windows come later and get later ids.
                return min(framed, key=lambda w: w.id) if framed else None
            self._main = wait_until(find, "the main window", timeout=timeout)
            self.log("main window is 0x%x" % self._main.id)
        return self._main

    def mapped_frame_windows(self):
        return [w for w in self.windows(MAIN_TITLE.pattern, visible=True)
                if MAIN_TITLE.match(w.title(default="")) and self._is_frame_window(w)]

    def popups(self):
        """The pop-up browser windows on the screen."""
        main = self._main.id if self._main else None
        return [w for w in self.mapped_frame_windows() if w.id != main]

    def message_box(self, title, timeout=WAIT_TIMEOUT):
        """The message box on the screen with exactly this title."""
        def find():
            boxes = [w for w in self.windows("^%s$" % re.escape(title), visible=True)
                     if w.title(default="") == title
                     and "_NET_WM_WINDOW_TYPE_DIALOG" in w.types()]
            return boxes[0] if boxes else None
        box = wait_until(find, "a message box titled %r" % title, timeout=timeout)
        self.log("message box %r is 0x%x" % (title, box.id))
        return box

    def boxes(self):
        return [w for w in self.windows(visible=True)
                if "_NET_WM_WINDOW_TYPE_DIALOG" in w.types()]

    def open_menus(self):
        """Drop-down and context menus on the screen: the toolkit draws them
        in top-level windows that the window manager leaves alone."""
        return [w for w in self.windows(visible=True)
                if w.override_redirect() and w.parent() == "(root)"]

    def tray_icon(self, timeout=WAIT_TIMEOUT):
        """The client's icon as icewm's tray embeds it."""
        def find():
            for w in self.windows(visible=True):
                info = w._info()
                if (info and info["override"] and (info["width"], info["height"]) == (24, 24)
                        and w.parent() == "YXTrayEmbedder"):
                    return w
            return None
        return wait_until(find, "the tray icon in icewm's tray", timeout=timeout)

    def wait_title(self, window, title, timeout=WAIT_TIMEOUT):
        wait_until(lambda: window.title(default="") == title,
                   "%r to be titled %r" % (window, title), timeout=timeout)

    def wait_drawn(self, window, at, colour, timeout=WAIT_TIMEOUT):
        """Waits until the page shows `colour` (red, green, blue) on the screen
        around `at`, a point of the window: where the player is about to click,
        the page drawn. A title or a load says nothing of that, and the engine
        takes no input before its first frame."""
        x, y = at

        def drawn():
            seen = window.mean_colour(x - 4, y - 4, 8, 8)
            return seen is not None and all(abs(a - b) <= 6 for a, b in zip(seen, colour))
        wait_until(drawn, "the page drawn in %r at %r, in %r" % (window, at, colour),
                   timeout=timeout)

    def wait_outer_size(self, window, size, timeout=WAIT_TIMEOUT):
        """Waits for the frame's size; returns the frame's (x, y, w, h)."""
        def check():
            geometry = window.outer_geometry()
            return geometry if geometry and geometry[2:] == tuple(size) else None
        try:
            return wait_until(check, "%r to have outer size %r" % (window, size),
                              timeout=timeout)
        except HarnessError:
            raise HarnessError("outer geometry of %r is %r, wanted size %r"
                               % (window, window.outer_geometry(), size))

    def choose(self, window, menu_key, item_key):
        """Opens a menu of the menu bar with Alt+key and chooses an entry by key."""
        window.activate()
        before = self.open_menus()
        for attempt in range(2):
            self.display.key("alt+" + menu_key)
            try:
                menu = wait_until(lambda: [m for m in self.open_menus() if m not in before],
                                  "the menu of Alt+%s to open" % menu_key, timeout=5)
                break
            except HarnessError:
                if attempt:
                    raise
                window.activate()
        self.log("menu Alt+%s opened: %r" % (menu_key, menu))
        self.display.key(item_key)
        # The entry may bring a window of its own over the desktop (the
        # tray's message after "Gizle!"): it is the menus that must go.
        wait_until(lambda: not [m for m in self.open_menus() if m in menu],
                   "the menu to close after choosing %r" % item_key)


# --------------------------------------------------------------------------
# Test case base


_displays = {}
# What the cases and the harness run on the display besides its own tools.
TOOLS = ("xdotool", "xwininfo", "wmctrl", "import")


def _script_display(module):
    """The one X display of a test script, started by its first class and
    stopped when the script's last case is done."""
    if module not in _displays:
        script_dir = OUTPUT
        os.makedirs(script_dir, exist_ok=True)
        log = Log(os.path.join(script_dir, "display.log"))
        log("script %s" % os.path.basename(getattr(sys.modules[module], "__file__", "?")))
        # A script may ask for a screen of its own size (SCREEN_SIZE = (w, h))
        # and a window manager set up its own way (WM_PREFERENCES, icewm's).
        script = sys.modules[module]
        display = Display(script_dir, log, getattr(script, "SCREEN_SIZE", SCREEN), tools=TOOLS,
                          wm_preferences=getattr(script, "WM_PREFERENCES", ""))

        def stop():
            display.stop()
            log.close()
            _displays.pop(module, None)

        unittest.addModuleCleanup(stop)
        display.start()
        _displays[module] = (display, script_dir)
    return _displays[module]


def _saving_artifacts(method):
    @functools.wraps(method)
    def run(self, *args, **kwargs):
        try:
            return method(self, *args, **kwargs)
        except unittest.SkipTest:
            raise
        except BaseException as error:
            self.save_failure("failure", error)
            raise
    return run


class E2ECase(unittest.TestCase):
    """One X display per test script; one server and one client per case."""

    display = None

    @classmethod
    def setUpClass(cls):
        cls.display, cls.script_dir = _script_display(cls.__module__)
        cls.class_dir = os.path.join(cls.script_dir, cls.__name__)
        shutil.rmtree(cls.class_dir, ignore_errors=True)
        os.makedirs(cls.class_dir)

    def setUp(self):
        self.outdir = os.path.join(self.class_dir, self._testMethodName)
        shutil.rmtree(self.outdir, ignore_errors=True)
        os.makedirs(self.outdir)
        self.log = Log(os.path.join(self.outdir, "case.log"))
        self.log("case %s" % self.id())
        self.server = None
        self.clients = []
        # Registered first, so it runs last and even when setUp fails later.
        self.addCleanup(self._finish_case)

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        for name, value in list(vars(cls).items()):
            if (name.startswith("test") or name == "setUp") and callable(value):
                setattr(cls, name, _saving_artifacts(value))

    def save_failure(self, tag, error):
        """Keeps the screen as the failure left it, next to the case's log."""
        if not hasattr(self, "log"):
            return  # failed before the case had a folder
        shot = os.path.join(self.outdir, tag + ".png")
        self.log("FAILED: %s: %s" % (type(error).__name__, error))
        self.log("screenshot %s" % shot)
        try:
            self.display.screenshot(shot)
        except HarnessError as problem:
            self.log("no screenshot: %s" % problem)

    @contextlib.contextmanager
    def variant(self, name):
        """A subtest that stops its own clients and keeps its own screenshot."""
        with self.subTest(name):
            started = len(self.clients)
            self.log("variant %r" % name)
            try:
                yield
            except unittest.SkipTest:
                raise
            except BaseException as error:
                self.save_failure("failure-" + re.sub(r"[^A-Za-z0-9]+", "-", name), error)
                raise
            finally:
                # Later ones first: a client started again shares its home.
                for client in reversed(self.clients[started:]):
                    client.stop()

    def _finish_case(self):
        try:
            for client in reversed(self.clients):
                client.stop()
            if self.server:
                self.server.stop()
        finally:
            self.log("case done")
            self.log.close()

    # -- helpers for the cases ---------------------------------------------

    def serve(self, descriptor, pages=None):
        """Starts the descriptor server with this reply (bytes, str or Reply)."""
        if not isinstance(descriptor, Reply):
            descriptor = Reply(200, descriptor)
        self.server = Server(self.log, descriptor, pages).start()
        return self.server

    def start_client(self, *args, env=None, same_player=None, wrapper=()):
        """Starts a client; with same_player, as that client's player starting
        it again (the same home and runtime folder); env adds to or (None)
        removes from its environment, e.g. the desktop's DESKTOP_STARTUP_ID;
        wrapper runs it under another program, e.g. a tracer."""
        tag = "client" if not self.clients else "client-%d" % (len(self.clients) + 1)
        client = Client(self.display, self.outdir, self.log, args, tag, env, same_player,
                        wrapper)
        self.clients.append(client)
        return client

    def start_on_page(self, descriptor, pages, title):
        """Serves the descriptor, starts a client and waits for its start page,
        titled `title`: the client and its main window are self.client and self.main."""
        self.serve(descriptor, pages)
        self.client = self.start_client()
        self.main = self.client.main_window()
        self.client.wait_title(self.main, "%s - %s" % (APP_TITLE, title))
