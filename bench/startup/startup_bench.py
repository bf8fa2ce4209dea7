#!/usr/bin/env python3
"""Start-up and memory benchmark of the client, the bare engine and Chromium.

Runs, on a virtual X server of its own (Xvfb, 1600x1000x24) with icewm:

  client         zclient_bench: the real client, built to ask the descriptor
                 server on 127.0.0.1:18766, which this script runs;
  bare           bench_bare_engine: one QWebEngineView opening the start
                 page, on the engine's default (off-the-record) profile;
  bare, on disk  the same view on a named profile on disk, as the client's
                 is: the floor the client is held to;
  chromium       Debian's Chromium in app mode (--app=URL).

Every window is 1000x700, frame included. After one unmeasured warm-up round
(--warmup), each mode (--modes) runs --runs rounds; a round starts every
program once, in an order that rotates from round to round:

  first   a first start on an empty profile (fresh HOME and XDG folders);
  second  a second start on the same profile: each program is started once,
          unmeasured, on a fresh HOME, stopped, and measured on its next start;
  link    the second start through a link of 100 ms round trip: a TCP proxy
          on 127.0.0.1:18766 in front of the server (moved to 18767) delays
          every chunk either way by half the round trip and every new
          connection by a whole one (its handshake). The descriptor, the
          pages and the load reports all cross it.

Each start measures:

  drawn      what the player waits for: the wall-clock time from starting
             the process until the start page is drawn on the screen. An
             8x8 box in the middle of the screen, which every program's
             window covers with its page (icewm places each at the top
             left), is read from the X server every 5 ms (GetImage on the
             root window) until the start page's own background, #1d5e3a,
             fills it. Nothing else has that colour: the desktop is black,
             and the box must show something else before the program starts;
  load       the wall-clock time from starting the process to the start
             page's `load` event reaching the server (the page reports it
             itself): a figure beside the drawn time, judged by no target.
             With both, a timeline: when the server got the descriptor
             request and wrote its reply, when the engine's zygote, GPU and
             first renderer processes appeared in the tree, when the window
             manager listed the window, when the server got the start page
             request; the steps the program itself told on its UI thread
             (bench/start_marks.cpp, in both programs' benchmark builds:
             main(), the window system loaded, the page given to the view,
             the window shown and exposed, the load started and finished);
             and the CPU time the process tree had used by the load.
             Through the link the server's times are half a round trip or
             more after the program's own;
  PSS        the summed proportional set size of the whole process tree (the
             program and every helper process it started) once the page has
             loaded and --settle seconds have passed, by kind of process;
  own pages  the distinct physical pages of the same tree. PSS shares a page
             among all processes on the machine that map it, so it reads low
             while another engine runs (a test, another client); own pages do
             not, and equal the PSS of the tree on an otherwise quiet machine.

and, for the client only:

  pop-ups       (first start) the memory added by each of 1, 5 and 20 pop-up
                windows opened through the descriptor's BLANK entry (Alt+O, P:
                the "Oyun" menu and its "Pencere" item) and closed again with
                the window manager's close (wmctrl -c) once their page had
                loaded, counted from before the first one;
  long session  (once, after the modes) a long day condensed: 200 navigations
                in the main window (Alt+O, G starts a chain of pages, each
                going on to the next), then 100 pop-ups opened and closed; the
                tree's memory before, after the navigations and after the
                pop-ups, each of the last two read once the memory has stopped
                falling (no fall over 1 MiB in 10 s, a minute at most: closed
                windows give their memory back over some seconds);
  soak          (with --soak MINUTES, after the rest; --soak-only: alone) an
                evening of play condensed, on an X server of its own whose
                icewm has its tray. The start page holds a game table over a
                WebSocket to this script's server (startupbench/websocket.py),
                which pushes a move every second with its number and send time;
                the page answers each one, reconnects when its socket is lost
                (and says so), and reports every tick of a 250 ms timer. Each
                cycle (--soak-visible 40 s shown, --soak-hidden 80 s hidden)
                the server has the page open a pop-up (window.open) that closes
                itself (window.close) 3 s after its load, the tree's memory is
                read, the client is hidden with "Gizle!" (Alt+Z, G) and brought
                back by a left click on its tray icon. It prints the moves
                unanswered or answered later than 2 s, the connections lost,
                the timer's rate in the tray against shown, and the tree's
                memory every cycle with its growth from the first to the last.

It prints, for each mode, every run's figures, the medians with the timeline,
the ratios of the client to the others against their targets (the drawn
time and the memory; the load event for reference) and the PSS of each kind
of process; then the long session, a summary of all modes and the soak.

    startup_bench.py [--build-dir DIR] [--runs N] [--modes first,second,link]
                     [--settle S] [--no-chromium] [--no-popups] [--no-session]
                     [--other-client PATH] [--soak MINUTES [--soak-only]
                     [--soak-visible S] [--soak-hidden S]]

--other-client adds another build's zclient_bench as one more candidate, so
that a change's before and after alternate within the same run.

Python 3 standard library only; needs Xvfb, icewm, xdotool, wmctrl and the
x11-utils (and chromium unless --no-chromium or --soak-only). Everything it
starts is stopped by process id when it ends, also on Ctrl+C. Its parts are
in startupbench/ beside it; the X session is the end-to-end tests' own
(tests/e2e/xsession.py).
"""

import argparse
import contextlib
import importlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from startupbench.network import Network, Recorder
from startupbench.processes import (ProcessWatch, TreeMemory, cpu_seconds, process_tree,
                                    settled_memory, stop_tree)
from startupbench.report import (fmt_mib, fmt_s, print_mode, print_session, print_soak,
                                 print_summary)
from startupbench.screen import DrawnWatch, ScreenBox, wait_clear
from startupbench.settings import (AHEAD, BARE_INNER, BASE, DRAWN_BOX, DRAWN_POLL, ITEM_KEY,
                                   MENU_KEY, MODES, NAVIGATE_KEY, PAGE_BACKGROUND, PAGE_TOLERANCE,
                                   POPUP_COUNTS, SCREEN, SESSION_NAVIGATIONS, SESSION_POPUPS,
                                   SETTLE_LIMIT, SETTLE_QUIET, SETTLE_STEP, SOAK_HIDDEN,
                                   SOAK_VISIBLE, START_TITLE, WINDOW, WINDOW_MANAGER, BenchError,
                                   log)
from startupbench.soak import Soak

REPO = Path(__file__).resolve().parents[2]
# The X session is the end-to-end tests' own.
sys.path.append(str(REPO / "tests" / "e2e"))
xsession = importlib.import_module("xsession")


class Subject:
    """A program under measurement: how to start it for a given start page."""

    def __init__(self, name, label, command):
        self.name = name
        self.label = label
        self.command = command  # start-page URL, profile dir -> argv


def fresh_env(base_env, home):
    env = dict(base_env)
    env["HOME"] = str(home)
    for var, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                     ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state"),
                     ("XDG_RUNTIME_DIR", "runtime")):
        path = home / sub
        path.mkdir(parents=True, exist_ok=True)
        env[var] = str(path)
    os.chmod(home / "runtime", 0o700)
    return env


MARK = re.compile(rb"^zclient-mark (\d+\.\d+) (\S+)$", re.MULTILINE)


def read_marks(log_path, t0):
    """The steps the program told on its way to the start page, each the first
    time, in seconds from its start (both clocks are the monotonic one)."""
    marks = {}
    for seconds, step in MARK.findall(log_path.read_bytes()):
        marks.setdefault(step.decode(), float(seconds) - t0)
    return marks


class Measurement:
    def __init__(self):
        self.drawn = None            # seconds, process start to the start page on the screen
        self.drawn_error = None      # why the page was not seen drawn
        self.drawn_poll = None       # seconds between the screen's reads, on average
        self.startup = None          # seconds, process start to page load reported
        self.first_request = None    # seconds, process start to the start page requested
        # whether the start page's request went out on a connection already
        # open (its engine's preconnect, or one kept alive), spared the handshake
        self.start_ahead = None
        self.descriptor = None       # seconds, process start to the descriptor request (client)
        self.page_load = None        # seconds, the page's own performance.now() at load
        self.window = None           # seconds, process start to its window on the screen
        self.cpu = None              # seconds of CPU the tree used until the load was reported
        self.memory = None           # TreeMemory with the page shown
        self.popups = {}             # count -> (PSS, own pages) bytes added per pop-up
        self.popup_memory = None     # TreeMemory after the last pop-up count
        self.popup_error = None      # why the pop-ups could not be measured
        # seconds, process start to the descriptor's reply written
        self.descriptor_answered = None
        # kind of process -> seconds from process start to its appearance
        self.processes = {}
        # step -> seconds from process start, as the program told it (start_marks.cpp)
        self.marks = {}
        # (TreeMemory before, after the navigations, after the pop-ups) of the long session
        self.session = None
        # (seconds waited, whether it settled) of the last two of those readings
        self.session_settle = []


class Bench:
    def __init__(self, args, display, server, workdir, box=None):
        self.args = args
        self.display = display
        self.server = server
        self.workdir = workdir
        self.box = box  # the ScreenBox the start page is watched for on
        self.serial = 0

    def new_home(self):
        self.serial += 1
        home = self.workdir / f"home-{self.serial}"
        home.mkdir()
        return home

    def measure(self, subject, with_popups=False, home=None, session=False, soak=None):
        """One start of the program. With `home` it runs on that folder, left
        as the program leaves it (a second start); otherwise on a new one.
        With `soak` its start page is the soak's game table. Without the
        long session or the soak, and with a screen box, it also waits for
        the start page drawn on the screen."""
        own_home = home is None
        if own_home:
            home = self.new_home()
        self.serial += 1
        token = f"{subject.name}-{self.serial}"
        self.server.token = token
        self.server.table = soak.bind(token) if soak else None
        env = fresh_env(self.display.env(), home)
        url = f"{BASE}/start/{token}"
        argv = subject.command(url, home)
        log_path = self.workdir / f"{token}.log"
        out = open(log_path, "wb")
        proc = None
        m = Measurement()
        rec = self.server.recorder
        watch = None
        drawn = None
        box = self.box if not (session or soak) else None
        try:
            if box and not wait_clear(box, PAGE_BACKGROUND, PAGE_TOLERANCE, 5.0):
                # Seen there, it would count as this program's page at once.
                raise BenchError(f"{subject.label}: the box at {box.x},{box.y} shows the start "
                                 "page's colour before the program starts: another window "
                                 "or the desktop has it")
            # The runs before this one wrote and deleted profiles: their pages
            # go to the disk now, not during this start (a first start writes
            # its own profile, and read slow after another's).
            os.sync()
            t0 = time.monotonic()
            proc = subprocess.Popen(argv, env=env, stdout=out, stderr=out,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
            watch = ProcessWatch(proc.pid, t0)
            if box:
                drawn = DrawnWatch(box, PAGE_BACKGROUND, PAGE_TOLERANCE, DRAWN_POLL)

            def alive():
                return proc.poll() is None

            loaded = rec.wait(("loaded", token), t0 + self.args.timeout, alive)
            watch.stop()
            m.processes = dict(watch.first)
            if loaded is None:
                why = ("exited" if proc.poll() is not None
                       else f"did not load it in {self.args.timeout} s")
                raise BenchError(f"{subject.label}: the start page was not reported loaded: "
                                 f"the program {why} (log: {log_path})")
            m.startup = loaded[0] - t0
            with contextlib.suppress(TypeError, ValueError):
                m.page_load = float(loaded[1]) / 1000
            req = rec.get(("start-requested", token))
            m.first_request = req[0] - t0 if req else None
            conn = rec.get(("start-connection", token))
            if conn:
                earlier_requests, open_for = conn[1]
                m.start_ahead = earlier_requests > 0 or open_for > AHEAD
            desc = rec.get(("descriptor", token))
            m.descriptor = desc[0] - t0 if desc else None
            answered = rec.get(("descriptor-answered", token))
            m.descriptor_answered = answered[0] - t0 if answered else None
            m.cpu = cpu_seconds(process_tree(proc.pid))
            if drawn:
                # A window held back until its page loaded draws it after the load.
                at = drawn.wait(t0 + self.args.timeout, alive)
                if at is not None:
                    m.drawn = at - t0
                    m.drawn_poll = drawn.mean_interval()
                else:
                    m.drawn_error = self.not_drawn(subject, proc, drawn)
                    log(f"  {m.drawn_error}")
            # Read once the page is drawn: a window held back for its page is
            # listed only after the load.
            shown = self.display.windows_since(t0)
            m.window = shown - t0 if shown else None

            time.sleep(self.args.settle)
            m.memory = TreeMemory(proc.pid)
            m.marks = read_marks(log_path, t0)
            if with_popups:
                try:
                    self.popups(proc, token, m, log_path)
                except BenchError as e:
                    # The start-up figures stand; the pop-up ones of this run are left out.
                    log(f"  pop-ups failed: {e}")
                    m.popup_error = str(e)
            if session:
                self.long_session(proc, token, m, log_path)
            if soak:
                soak.run(self, proc, log_path)
            return m
        finally:
            if watch:
                watch.stop()
            if drawn:
                drawn.stop()
            stop_tree(proc)
            self.server.table = None
            out.close()
            if own_home and not self.args.keep:
                shutil.rmtree(home, ignore_errors=True)

    def not_drawn(self, subject, proc, drawn):
        """Why the start page was not seen on the screen, with what was there."""
        box = self.box
        if drawn.error:
            return f"{subject.label}: the screen could not be read: {drawn.error}"
        why = "the program exited" if proc.poll() is not None else \
            f"not in {self.args.timeout:g} s"
        try:
            seen = "#%02x%02x%02x" % box.mean()
        except BenchError:
            seen = "unreadable"
        windows = []
        for wid, _, title in self.display.wm_windows(proc.pid):
            geometry = xsession.Window(self.display, int(wid, 16)).outer_geometry()
            windows.append(f"{title!r} at {geometry}" if geometry else repr(title))
        return (f"{subject.label}: the start page was not seen drawn ({why}): the "
                f"{box.width}x{box.height} box at {box.x},{box.y} shows {seen} (mean), not "
                "#%02x%02x%02x; " % PAGE_BACKGROUND
                + (f"its windows: {'; '.join(windows)}" if windows else "no window listed"))

    def long_session(self, proc, token, m, log_path):
        """Navigations in the main window, then pop-ups opened and closed."""
        rec = self.server.recorder

        def alive():
            return proc.poll() is None

        main_wid = self.main_window(proc)
        before = m.memory
        log(f"  long session: {SESSION_NAVIGATIONS} navigations in the main window")
        for _ in range(3):
            self.display.output("xdotool", "windowactivate", "--sync", main_wid, timeout=5)
            self.display.output("xdotool", "key", "--clearmodifiers", "alt+" + MENU_KEY)
            time.sleep(0.3)
            self.display.output("xdotool", "key", "--clearmodifiers", NAVIGATE_KEY)
            if rec.wait(("nav-started", token), time.monotonic() + 5, alive) or \
                    rec.get(("navigated", token)):
                break
            self.display.output("xdotool", "key", "Escape", "Escape")
            time.sleep(0.3)
        else:
            raise BenchError(f"Alt+{MENU_KEY.upper()}, {NAVIGATE_KEY.upper()} "
                             "started no navigation")
        if rec.wait(("navigated", token), time.monotonic() + 10 * self.args.timeout, alive) is None:
            raise BenchError(f"the {SESSION_NAVIGATIONS} navigations did not end (log: {log_path})")
        navigated = self.settled(proc, m)
        log(f"  long session: {SESSION_POPUPS} pop-ups opened and closed")
        for n in range(1, SESSION_POPUPS + 1):
            wid = self.open_popup(proc, token, main_wid, n, log_path)
            self.close_window(wid)
        m.session = (before, navigated, self.settled(proc, m))

    def settled(self, proc, m):
        """The tree's memory once it stops falling (the closed windows' memory
        goes back over some seconds), at least --settle seconds on."""
        time.sleep(self.args.settle)
        mem, waited, settled = settled_memory(proc.pid, SETTLE_QUIET, SETTLE_LIMIT, SETTLE_STEP)
        m.session_settle.append((self.args.settle + waited, settled))
        log(f"  long session: memory {'settled' if settled else 'still falling'} after "
            f"{self.args.settle + waited:.0f} s")
        return mem

    def main_window(self, proc):
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            for wid, _, title in self.display.wm_windows(proc.pid):
                if START_TITLE in title:
                    return wid
            time.sleep(0.1)
        raise BenchError("the client's main window (caption with the start page's title) "
                         "is not among the window manager's windows")

    def open_popup(self, proc, token, main_wid, n, log_path):
        """Chooses Oyun > Pencere; returns the pop-up's window id once its page loaded."""
        rec = self.server.recorder

        def alive():
            return proc.poll() is None

        for _ in range(3):
            self.display.output("xdotool", "windowactivate", "--sync", main_wid, timeout=5)
            self.display.output("xdotool", "key", "--clearmodifiers", "alt+" + MENU_KEY)
            time.sleep(0.3)
            self.display.output("xdotool", "key", "--clearmodifiers", ITEM_KEY)
            if rec.wait(("popup-requested", token, n), time.monotonic() + 5, alive):
                break
            if not alive():
                raise BenchError(f"the client exited while opening pop-up {n} (log: {log_path})")
            # The menu may be open without the item chosen: close it and try again.
            self.display.output("xdotool", "key", "Escape", "Escape")
            time.sleep(0.3)
        else:
            raise BenchError(f"Alt+{MENU_KEY.upper()}, {ITEM_KEY.upper()} opened no pop-up window "
                             f"(is the access key of \"Oyun\" or \"Pencere\" another letter?)")
        loaded = rec.wait(("popup-loaded", token, n), time.monotonic() + self.args.timeout, alive)
        if loaded is None:
            raise BenchError(f"pop-up {n} did not report its page loaded (log: {log_path})")
        if rec.popups_served(token) != n:
            # A late answer to an earlier try: one window more than counted.
            raise BenchError(f"{rec.popups_served(token)} pop-up pages were asked for, not {n}")
        wanted = re.compile(rf"\bPencere {n}\b")
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            for wid, _, title in self.display.wm_windows(proc.pid):
                if wanted.search(title):
                    return wid
            time.sleep(0.05)
        raise BenchError(f"no window captioned with \"Pencere {n}\" appeared")

    def close_window(self, wid):
        self.display.output("wmctrl", "-i", "-c", wid)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if all(w != wid for w, _, _ in self.display.wm_windows()):
                return
            time.sleep(0.05)
        raise BenchError(f"window {wid} was still listed 15 s after the window manager "
                         "closed it")

    def popups(self, proc, token, m, log_path):
        main_wid = self.main_window(proc)
        before = TreeMemory(proc.pid)
        opened = 0
        for count in POPUP_COUNTS:
            while opened < count:
                opened += 1
                wid = self.open_popup(proc, token, main_wid, opened, log_path)
                self.close_window(wid)
            time.sleep(self.args.settle)
            after = TreeMemory(proc.pid)
            own = (None if after.own is None or before.own is None
                   else (after.own - before.own) / count)
            m.popups[count] = ((after.pss - before.pss) / count, own)
            m.popup_memory = after


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", type=Path, default=REPO / "build" / "default",
                        help="the build holding bench/zclient_bench and bench/bench_bare_engine")
    parser.add_argument("--runs", type=int, default=5,
                        help="measured runs of each mode (default 5)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="unmeasured runs first, to fill the file cache (default 1)")
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds to wait after a load or a close before reading PSS "
                             "(default 2)")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds a program may take to load its start page (default 60)")
    parser.add_argument("--modes", default=",".join(MODES),
                        help=f"the modes to measure, of {','.join(MODES)} (default all)")
    parser.add_argument("--other-client", type=Path,
                        help="another build's zclient_bench, measured beside this one's "
                             "(a change's before and after)")
    parser.add_argument("--chromium", default="chromium",
                        help="the Chromium program (default chromium)")
    parser.add_argument("--no-chromium", action="store_true", help="leave Chromium out")
    parser.add_argument("--no-popups", dest="popups", action="store_false",
                        help="skip the pop-up measurement of the first start")
    parser.add_argument("--no-session", dest="session", action="store_false",
                        help="skip the long session")
    parser.add_argument("--soak", type=float, metavar="MINUTES",
                        help="also run the soak, an evening of play condensed, for MINUTES "
                             "(after the modes and the long session)")
    parser.add_argument("--soak-only", action="store_true",
                        help="with --soak: run only the soak (no modes, warm-up or long session)")
    parser.add_argument("--soak-visible", type=float, default=SOAK_VISIBLE,
                        help=f"seconds shown in each soak cycle (default {SOAK_VISIBLE:g})")
    parser.add_argument("--soak-hidden", type=float, default=SOAK_HIDDEN,
                        help=f"seconds in the tray in each soak cycle (default {SOAK_HIDDEN:g})")
    parser.add_argument("--keep", action="store_true",
                        help="keep the work folder (logs, profiles)")
    args = parser.parse_args()
    if args.runs < 1 or args.warmup < 0:
        parser.error("--runs must be at least 1 and --warmup at least 0")
    modes = [m for m in args.modes.split(",") if m]
    if not modes or any(m not in MODES for m in modes):
        parser.error(f"--modes takes some of {','.join(MODES)}")
    if args.soak is not None and (args.soak <= 0 or args.soak_visible < 10
                                  or args.soak_hidden < 10):
        parser.error("--soak takes minutes above 0; a cycle's phases are 10 s or more")
    if args.soak_only:
        if args.soak is None:
            parser.error("--soak-only needs --soak MINUTES")
        modes, args.warmup, args.session = [], 0, False

    client = args.build_dir / "bench" / "zclient_bench"
    bare = args.build_dir / "bench" / "bench_bare_engine"
    need = [("Xvfb", "xvfb"), ("icewm", "icewm"), ("xdotool", "xdotool"), ("wmctrl", "wmctrl"),
            ("xprop", "x11-utils")]
    if not args.no_chromium and not args.soak_only:
        need.append((args.chromium, "chromium"))
    if args.soak is not None:
        need.append(("xwininfo", "x11-utils"))
    for program, package in need:
        if not shutil.which(program):
            log(f"{program} is missing (Debian package {package}; scripts/install-deps --bench)")
            return 2
    for program in (client,) if args.soak_only else (client, bare):
        if not os.access(program, os.X_OK):
            log(f"{program} is missing: build the targets zclient_bench and bench_bare_engine "
                "first")
            return 2

    root = os.geteuid() == 0
    base_env = {k: v for k, v in os.environ.items()
                if not k.startswith(("QT_", "QTWEBENGINE_", "XDG_", "DBUS_", "WAYLAND_"))}
    base_env["QT_QPA_PLATFORM"] = "xcb"
    if root:
        log("running as root: QTWEBENGINE_DISABLE_SANDBOX=1 for the client and the bare engine, "
            "--no-sandbox for Chromium (Chromium refuses its sandbox as root)")
        base_env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"

    def chromium_cmd(url, home):
        cmd = [args.chromium, f"--app={url}", f"--user-data-dir={home / 'chromium-profile'}",
               "--no-first-run", "--no-default-browser-check", "--disable-sync",
               f"--window-size={WINDOW[0]},{WINDOW[1]}"]
        return cmd + (["--no-sandbox"] if root else [])

    size = f"{BARE_INNER[0]}x{BARE_INNER[1]}"
    subjects = [
        Subject("client", "client", lambda url, home: [str(client)]),
        Subject("bare", "bare", lambda url, home: [str(bare), "--size", size, url]),
        Subject("bare-disk", "bare, on disk",
                lambda url, home: [str(bare), "--profile", "bench", "--size", size, url]),
    ]
    if args.other_client:
        if not os.access(args.other_client, os.X_OK):
            log(f"{args.other_client} is not a program")
            return 2
        subjects.append(Subject("other-client", "other client",
                                lambda url, home: [str(args.other_client)]))
    if not args.no_chromium:
        subjects.append(Subject("chromium", "chromium", chromium_cmd))

    def stop(signum, frame):
        raise KeyboardInterrupt

    # Also SIGINT: a shell starts a background job with it ignored.
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    workdir = Path(tempfile.mkdtemp(prefix="zclient-startup-bench-"))
    display = network = box = None
    results = {mode: {s.name: [] for s in subjects} for mode in modes}
    session = None
    soak = None
    status = 0
    load_before = os.getloadavg()[0]
    other_engines = 0
    try:
        network = Network(Recorder())
        network.use(slow=False)
        if modes:
            # Ready once the window manager is: the programs measured do not need its tray up.
            display = xsession.Display(workdir, screen=SCREEN, environ=base_env,
                                       wm=WINDOW_MANAGER, tray=False, watch_list=True)
            display.start()
            box = ScreenBox(display.name, *DRAWN_BOX)
            log(f"display {display.name} ({SCREEN[0]}x{SCREEN[1]}x24) with {WINDOW_MANAGER}; "
                f"server on {BASE}; work folder {workdir}")
        bench = Bench(args, display, network, workdir, box)
        for i in range(args.warmup):
            for s in subjects:
                log(f"warm-up {i + 1}/{args.warmup}: {s.label}")
                try:
                    bench.measure(s)
                except BenchError as e:
                    log(f"warm-up failed: {e}")
        load_before = os.getloadavg()[0]
        for mode in modes:
            network.use(slow=mode == "link")
            for i in range(args.runs):
                # A rotating order, so that none of them always goes first.
                order = subjects[i % len(subjects):] + subjects[:i % len(subjects)]
                for s in order:
                    with_popups = s.name == "client" and args.popups and mode == "first"
                    log(f"{mode} {i + 1}/{args.runs}: {s.label}"
                        + (" (and pop-ups)" if with_popups else ""))
                    home = None
                    try:
                        if mode != "first":
                            # The first start makes the profile the measured one finds.
                            home = bench.new_home()
                            bench.measure(s, home=home)
                        m = bench.measure(s, with_popups, home=home)
                        if m.drawn is None:
                            status = 1
                        log(f"  drawn {fmt_s(m.drawn)}, load event {fmt_s(m.startup)}, "
                            f"PSS {fmt_mib(m.memory.pss)}, own pages {fmt_mib(m.memory.own)}"
                            + "".join(f"; {c} pop-ups {fmt_mib(v[0])} / {fmt_mib(v[1])} each"
                                      for c, v in m.popups.items()))
                        other_engines = max(other_engines, m.memory.other_engines)
                    except BenchError as e:
                        log(f"  failed: {e}")
                        m = None
                        status = 1
                    finally:
                        if home and not args.keep:
                            shutil.rmtree(home, ignore_errors=True)
                    results[mode][s.name].append(m)
        if args.session:
            network.use(slow=False)
            log("long session (client)")
            try:
                session = bench.measure(subjects[0], session=True)
            except BenchError as e:
                log(f"  long session failed: {e}")
                status = 1
        if args.soak is not None:
            if box:
                box.close()
                box = bench.box = None
            if display:
                display.stop()
                display = None
            network.use(slow=False)
            # A display of its own, whose tray the client hides to.
            folder = workdir / "soak-display"
            folder.mkdir()
            display = bench.display = xsession.Display(
                folder, screen=SCREEN, environ=base_env, wm=WINDOW_MANAGER, tray=True)
            display.start()
            log(f"soak ({args.soak:g} min): display {display.name} with {WINDOW_MANAGER} and "
                f"its tray; server on {BASE}; work folder {workdir}")
            soak = Soak(args.soak, args.soak_visible, args.soak_hidden, xsession.Window)
            try:
                bench.measure(subjects[0], soak=soak)
            except BenchError as e:
                log(f"  soak failed: {e}")
                soak.error = str(e)
                status = 1
        loads = (load_before, os.getloadavg()[0])
    except (BenchError, xsession.XSessionError) as e:
        log(str(e))
        return 1
    except KeyboardInterrupt:
        log("interrupted")
        return 130
    finally:
        if box:
            box.close()
        if display:
            display.stop()
        if network:
            network.close()
        if args.keep:
            log(f"work folder kept: {workdir}")
        else:
            shutil.rmtree(workdir, ignore_errors=True)

    medians = {mode: print_mode(mode, subjects, results[mode], args) for mode in modes}
    if args.session:
        print_session(session)
    if modes:
        print_summary(subjects, medians, loads, other_engines)
    if soak:
        print_soak(soak, loads)
    return status


if __name__ == "__main__":
    sys.exit(main())
