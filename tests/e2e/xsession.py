"""An X session of its own for the programs under test: Xvfb on a free
display number with a window manager on it (icewm, with its system tray),
and the X tools that ask it about its windows or drive it as a player would.

The end-to-end tests (harness.py) and the start-up benchmark
(bench/startup/startup_bench.py) both run their programs on one. Every wait
polls against a deadline. Only the standard library is used; the X tools are
Debian's (scripts/install-deps installs them).
"""

import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import subprocess
import threading
import time

SCREEN = (1600, 1000)

# Generous deadlines: a slow machine makes a case slower, never flaky.
START_TIMEOUT = 30.0
WAIT_TIMEOUT = 20.0
TOOL_TIMEOUT = 15.0
POLL = 0.05


class XSessionError(AssertionError):
    """A wait ran out or a tool failed. An AssertionError, so that a test
    reports it as its case's failure."""


def wait_until(predicate, what, timeout=WAIT_TIMEOUT, interval=POLL):
    """Polls predicate until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = predicate()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise XSessionError("timed out after %.1f s waiting for %s (last: %r)"
                                % (timeout, what, last))
        time.sleep(interval)


def stop_process(proc, grace=3.0, group=False):
    """Ends a process that we started: TERM, then KILL after grace."""
    if proc is None:
        return
    if proc.poll() is None:
        try:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=grace)
        except ProcessLookupError:
            pass
    if group:
        # The process led a session of its own (start_new_session): helpers it
        # left behind carry its PID as their group id.
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass


def _quiet(text):
    pass


class _Xlib:
    """The one query xprop cannot make: who owns a selection."""

    def __init__(self):
        name = ctypes.util.find_library("X11")
        if not name:
            raise XSessionError("libX11 not found")
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetSelectionOwner.restype = ctypes.c_ulong
        lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._lib = lib

    def selection_owner(self, display, selection):
        lib = self._lib
        dpy = lib.XOpenDisplay(display.encode())
        if not dpy:
            return 0
        try:
            atom = lib.XInternAtom(dpy, selection.encode(), 0)
            return lib.XGetSelectionOwner(dpy, atom)
        finally:
            lib.XCloseDisplay(dpy)


class Display:
    """Xvfb on a free display number with a window manager on it.

    workdir     folder for the X server's and the window manager's logs and
                the window manager's home;
    log         called with a line of text for each step (none by default);
    screen      (width, height) of the screen, 24 bits deep;
    environ     the environment the programs on the display start from
                (os.environ by default); DISPLAY names this display;
    wm          the window manager; start() waits until it is up;
    tray        whether start() also waits for the window manager's system
                tray (icewm has one);
    tools       the further X tools the caller will use, checked by start();
    watch_list  whether to note each time a window joins the window manager's
                list, for windows_since();
    wm_preferences  lines of icewm's preferences file, for a window manager
                set up otherwise than by default.
    """

    def __init__(self, workdir, log=None, screen=SCREEN, *, environ=None, wm="icewm",
                 tray=True, tools=(), watch_list=False, wm_preferences=""):
        self.workdir = workdir
        self.log = log or _quiet
        self.screen = screen
        self.environ = os.environ if environ is None else environ
        self.wm_command = wm
        self.tray = tray
        self.tools = ("Xvfb", wm, "xprop") + tuple(tools)
        self.watch_list = watch_list
        self.wm_preferences = wm_preferences
        self.name = None
        self.xvfb = None
        self.wm = None
        self.spy = None
        self._xvfb_err = None
        self._wm_err = None
        # Monotonic times at which a window joined the window manager's list.
        self._appeared = []
        self._appeared_lock = threading.Lock()
        self._spy_thread = None

    def env(self, extra=None):
        env = {k: v for k, v in self.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
        env["DISPLAY"] = self.name
        if extra:
            env.update(extra)
        return env

    def start(self):
        missing = [tool for tool in self.tools if not shutil.which(tool)]
        if missing:
            raise XSessionError("missing tools: %s (scripts/install-deps installs them)"
                                % ", ".join(missing))
        read_fd, write_fd = os.pipe()
        self._xvfb_err = open(os.path.join(self.workdir, "xvfb.log"), "w")
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                 "%dx%dx24" % self.screen, "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
                stdout=self._xvfb_err, stderr=subprocess.STDOUT, start_new_session=True)
        finally:
            os.close(write_fd)
        try:
            number = b""
            deadline = time.monotonic() + START_TIMEOUT
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([read_fd], [], [], max(left, 0))
                if not ready:
                    raise XSessionError("Xvfb did not report its display number")
                chunk = os.read(read_fd, 16)
                if not chunk:
                    raise XSessionError("Xvfb exited before reporting its display "
                                        "(see xvfb.log)")
                number += chunk
        finally:
            os.close(read_fd)
        self.name = ":" + number.decode().strip()
        self.log("Xvfb pid %d on %s" % (self.xvfb.pid, self.name))

        wm = self.wm_command
        home = os.path.join(self.workdir, "wm-home")
        os.makedirs(os.path.join(home, ".icewm"), exist_ok=True)
        preferences = os.path.join(home, ".icewm", "preferences")
        if self.wm_preferences:
            with open(preferences, "w") as written:
                written.write(self.wm_preferences)
        elif os.path.exists(preferences):
            os.remove(preferences)  # a former run's: the defaults here
        self._wm_err = open(os.path.join(self.workdir, wm + ".log"), "w")
        self.wm = subprocess.Popen(
            [wm], env=self.env({"HOME": home}), stdin=subprocess.DEVNULL,
            stdout=self._wm_err, stderr=subprocess.STDOUT, start_new_session=True)
        self.log("%s pid %d" % (wm, self.wm.pid))
        xlib = _Xlib() if self.tray else None

        def ready():
            if self.wm.poll() is not None:
                raise XSessionError("%s exited with %s (see %s.log)"
                                    % (wm, self.wm.returncode, wm))
            check = self.xprop_root("_NET_SUPPORTING_WM_CHECK")
            if "window id" not in check:
                return False
            return xlib is None or xlib.selection_owner(self.name, "_NET_SYSTEM_TRAY_S0") != 0

        with_tray = " and its tray" if self.tray else ""
        wait_until(ready, wm + with_tray, timeout=START_TIMEOUT)
        self.log("%s is up%s" % (wm, " with a tray" if self.tray else ""))
        if self.watch_list:
            self._watch_list()
        return self

    def stop(self):
        stop_process(self.spy, group=True)
        if self._spy_thread:
            self._spy_thread.join(5)
            self.spy.stdout.close()
        stop_process(self.wm, group=True)
        stop_process(self.xvfb, group=True)
        for f in (self._wm_err, self._xvfb_err):
            if f:
                f.close()

    # -- the window manager's list, as it changes ------------------------

    def _watch_list(self):
        self.spy = subprocess.Popen(
            ["stdbuf", "-oL", "xprop", "-root", "-spy", "_NET_CLIENT_LIST"], env=self.env(),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, start_new_session=True)
        self._spy_thread = threading.Thread(target=self._read_list, daemon=True)
        self._spy_thread.start()

    def _read_list(self):
        listed = set()
        for line in self.spy.stdout:
            now = time.monotonic()
            # X reuses window ids once their program has gone: what counts is
            # joining the list.
            current = {int(wid, 16) for wid in re.findall(r"0x[0-9a-f]+", line)}
            with self._appeared_lock:
                self._appeared.extend(now for _ in current - listed)
            listed = current

    def windows_since(self, t0):
        """The monotonic time at which the first window listed after t0
        appeared, or None (always None unless started with watch_list)."""
        with self._appeared_lock:
            times = [t for t in self._appeared if t >= t0]
        return min(times) if times else None

    # -- tools -------------------------------------------------------------

    def run(self, *args, check=True, timeout=TOOL_TIMEOUT):
        try:
            done = subprocess.run(list(args), env=self.env(), capture_output=True,
                                  text=True, timeout=timeout, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            raise XSessionError("%s did not finish in %.0f s" % (args[0], timeout))
        if check and done.returncode != 0:
            raise XSessionError("%s failed (%d): %s" % (" ".join(args), done.returncode,
                                                        done.stderr.strip()))
        return done

    def output(self, *args, timeout=TOOL_TIMEOUT):
        """What a tool printed, or None when it failed or did not finish in time."""
        try:
            done = self.run(*args, check=False, timeout=timeout)
        except XSessionError:
            return None
        return done.stdout if done.returncode == 0 else None

    def xprop_root(self, prop):
        return self.run("xprop", "-root", prop, check=False).stdout

    def client_list(self):
        """The windows the window manager lists (its taskbar shows these)."""
        text = self.xprop_root("_NET_CLIENT_LIST")
        return {int(h, 16) for h in re.findall(r"0x[0-9a-fA-F]+", text)}

    def wm_windows(self, pid=None):
        """[(id, pid, title)] of the windows the window manager lists, of the
        process `pid` only when given; the id as wmctrl writes it."""
        found = []
        for line in (self.output("wmctrl", "-lp") or "").splitlines():
            fields = line.split(None, 4)
            if len(fields) < 4:
                continue
            wid = fields[0]
            wpid = int(fields[2]) if fields[2].lstrip("-").isdigit() else -1
            title = fields[4] if len(fields) == 5 else ""
            if pid is None or wpid == pid:
                found.append((wid, wpid, title))
        return found

    def work_area(self):
        """(x, y, width, height) the window manager leaves to windows."""
        found = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.xprop_root("_NET_WORKAREA"))
        return tuple(int(n) for n in found.groups()) if found else None

    def active_window(self):
        text = self.xprop_root("_NET_ACTIVE_WINDOW")
        found = re.search(r"0x[0-9a-fA-F]+", text)
        return int(found.group(0), 16) if found else 0

    def tray_icons(self):
        """Every icon in icewm's tray, whichever process it belongs to."""
        done = self.run("xwininfo", "-root", "-tree", check=False)
        icons = []
        embedder = child = None  # indentation of an embedder and of its children
        for line in done.stdout.splitlines():
            found = re.match(r"(\s*)(0x[0-9a-f]+) (.*)", line)
            if not found:
                continue
            depth = len(found.group(1))
            if embedder is not None and depth <= embedder:
                embedder = child = None
            if '"YXTrayEmbedder"' in found.group(3):
                embedder = depth
            elif embedder is not None and child in (None, depth):
                child = depth
                icons.append(Window(self, int(found.group(2), 16)))
        return [w for w in icons if w.mapped()]

    @staticmethod
    def server_time():
        """The X server's clock now, as a launcher stamps a startup id:
        Xvfb counts milliseconds of the monotonic clock."""
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def screenshot(self, path):
        self.run("import", "-window", "root", path, check=False, timeout=30)

    def key(self, *keys):
        self.run("xdotool", "key", "--clearmodifiers", *keys)

    def frames(self):
        """A FrameWatch of this display, from now on."""
        return FrameWatch(self)


class FrameWatch:
    """The windows the window manager takes into a frame of its own from now
    on, in order: each is a window the player sees appear. A native window the
    window system recreates (unmapped and mapped again) appears again, under
    a new id. A context manager; the
    tray takes its icons in the same way."""

    _MARK = "_ZCLIENT_FRAME_WATCH"
    _REPARENT = re.compile(r"event (0x[0-9a-f]+), window (0x[0-9a-f]+), parent (0x[0-9a-f]+)")

    def __init__(self, display):
        self._display = display
        self._framed = []
        self._lock = threading.Lock()
        self._listening = threading.Event()
        self._xev = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event", "property"],
            env=display.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        # xev listens once it reports a change of the root's that comes after it.
        deadline = time.monotonic() + TOOL_TIMEOUT
        while not self._listening.wait(POLL):
            if time.monotonic() >= deadline or self._xev.poll() is not None:
                self.close()
                raise XSessionError("xev did not start watching the root window")
            # A failed mark is tried again: the deadline above ends it, with xev.
            display.run("xprop", "-root", "-f", self._MARK, "8s", "-set", self._MARK, "1",
                        check=False)

    def _read(self):
        reparenting = False
        for line in self._xev.stdout:
            if self._MARK in line:
                self._listening.set()
            elif "Notify event" in line:
                reparenting = line.startswith("ReparentNotify")
            elif reparenting and (found := self._REPARENT.search(line)):
                root, window, parent = (int(v, 16) for v in found.groups())
                if parent != root:  # back to the root is the frame's end
                    with self._lock:
                        self._framed.append(window)

    def windows(self):
        """The ids of the windows framed so far, icons in the tray left out."""
        with self._lock:
            framed = list(self._framed)
        icons = {icon.id for icon in self._display.tray_icons()}
        return [window for window in framed if window not in icons]

    def close(self):
        stop_process(self._xev, group=True)
        self._thread.join(5)
        self._xev.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Window:
    """What the X server and the window manager say about one window."""

    def __init__(self, display, wid):
        self.display = display
        self.id = wid

    def __repr__(self):
        return "<window 0x%x %r>" % (self.id, self.title(default="?"))

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return self.id

    def title(self, default=None):
        done = self.display.run("xdotool", "getwindowname", str(self.id), check=False)
        if done.returncode != 0:
            if default is not None:
                return default
            raise XSessionError("window 0x%x is gone" % self.id)
        return done.stdout.rstrip("\n")

    def _info(self):
        done = self.display.run("xwininfo", "-id", str(self.id), check=False)
        if done.returncode != 0:
            return None
        text = done.stdout

        def number(label):
            return int(re.search(label + r":\s+(-?\d+)", text).group(1))

        return {
            "x": number("Absolute upper-left X"),
            "y": number("Absolute upper-left Y"),
            "width": number("Width"),
            "height": number("Height"),
            "mapped": "IsViewable" in text,
            "override": "Override Redirect State: yes" in text,
        }

    def props(self):
        done = self.display.run("xprop", "-id", str(self.id), "_NET_WM_WINDOW_TYPE",
                                "_NET_FRAME_EXTENTS", "WM_TRANSIENT_FOR", check=False)
        return done.stdout if done.returncode == 0 else ""

    def types(self):
        found = re.search(r"_NET_WM_WINDOW_TYPE\(ATOM\) = (.*)", self.props())
        return [t.strip() for t in found.group(1).split(",")] if found else []

    def mapped(self):
        info = self._info()
        return bool(info and info["mapped"])

    def inner_size(self):
        """(width, height) of the window itself, frame excluded."""
        info = self._info()
        return (info["width"], info["height"]) if info else None

    def mean_colour(self, x, y, width, height):
        """The mean (red, green, blue), 0-255, of a rectangle of the window as
        the X server shows it, or None when it cannot be read."""
        done = self.display.run(
            "convert", "x:%d" % self.id, "-crop", "%dx%d+%d+%d" % (width, height, x, y),
            "+repage", "-scale", "1x1!", "-format",
            "%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]", "info:",
            check=False, timeout=30)
        found = re.fullmatch(r"(\d+) (\d+) (\d+)\s*", done.stdout)
        return tuple(int(n) for n in found.groups()) if found else None

    def override_redirect(self):
        info = self._info()
        return bool(info and info["override"])

    def frame_extents(self):
        found = re.search(r"_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+)",
                          self.props())
        return tuple(int(n) for n in found.groups()) if found else None

    def outer_geometry(self):
        """(x, y, width, height) of the frame: the window plus icewm's border."""
        info = self._info()
        extents = self.frame_extents()
        if not info or not info["mapped"] or extents is None:
            return None
        left, right, top, bottom = extents
        return (info["x"] - left, info["y"] - top,
                info["width"] + left + right, info["height"] + top + bottom)

    def parent(self):
        """The parent's name, or "(root)" for a top-level window."""
        text = self.display.run("xwininfo", "-tree", "-id", str(self.id),
                                check=False).stdout
        found = re.search(r'Parent window id: 0x[0-9a-f]+ (.*)', text)
        if not found:
            return ""
        if "(the root window)" in found.group(1):
            return "(root)"
        name = re.match(r'"(.*)"', found.group(1))
        return name.group(1) if name else ""

    def in_client_list(self):
        return self.id in self.display.client_list()

    def activate(self):
        """Brings the window to the front with the keyboard focus on it."""
        def active():
            if self.display.active_window() == self.id:
                return True
            self.display.run("xdotool", "windowactivate", str(self.id), check=False)
            return False

        wait_until(active, "%r to become the active window" % self)
        # The toolkit takes the focus a moment after the window manager says so.
        time.sleep(0.15)

    def send_keys(self, *keys):
        self.activate()
        self.display.key(*keys)

    def close_box(self):
        """What the window manager's close box does."""
        self.display.run("wmctrl", "-i", "-c", "0x%x" % self.id)

    def click(self, button=1, x=8, y=8):
        self.display.run("xdotool", "mousemove", "--window", str(self.id), str(x), str(y),
                         "click", str(button))
