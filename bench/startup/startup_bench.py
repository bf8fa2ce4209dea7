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

  start-up   the wall-clock time from starting the process to the start
             page's `load` event reaching the server (the page reports it
             itself), with a timeline: when the server got the descriptor
             request and wrote its reply, when the engine's zygote, GPU and
             first renderer processes appeared in the tree, when the window
             manager listed the window, when the server got the start page
             request; and the CPU time the process tree had used by then.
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
                tree's memory before and after.

It prints, for each mode, every run's figures, the medians with the timeline,
the ratios of the client to the others against their targets and the PSS of
each kind of process; then the long session and a summary of all modes.

    startup_bench.py [--build-dir DIR] [--runs N] [--modes first,second,link]
                     [--settle S] [--no-chromium] [--no-popups] [--no-session]
                     [--other-client PATH]

--other-client adds another build's zclient_bench as one more candidate, so
that a change's before and after alternate within the same run.

Python 3 standard library only; needs Xvfb, icewm, xdotool and wmctrl (and
chromium unless --no-chromium). Everything it starts is stopped by process id
when it ends, also on Ctrl+C.
"""

import argparse
import contextlib
import http.server
import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

HOST = "127.0.0.1"
PORT = 18766  # the address zclient_bench is built to ask
BASE = f"http://{HOST}:{PORT}"
# Through the slow link the server moves here and the link's proxy takes PORT,
# so that every address of the run, descriptor and pages, crosses the link.
BEHIND_LINK_PORT = 18767
SCREEN = "1600x1000x24"
MIB = 1024 * 1024

# What the client shows for the descriptor below: the menu bar holds the
# built-in "Zelvan" (Z) and "Oyun", which gets O; "Oyun" holds "Gezinti" (G)
# and "Pencere" (P), each the first free letter of its caption.
MENU_KEY = "o"
ITEM_KEY = "p"
NAVIGATE_KEY = "g"

# The targets, as ratios of the client's figure to the other program's.
TARGETS = {
    ("startup", "other-client"): 1.0,
    ("pss", "other-client"): 1.0,
    ("startup", "bare-disk"): 1.05,
    ("pss", "bare-disk"): 1.05,
    ("startup", "bare"): 1.05,
    ("pss", "bare"): 1.05,
    ("startup", "chromium"): 0.75,
    ("pss", "chromium"): 0.80,
}
POPUP_TARGET_MIB = 5.0
POPUP_COUNTS = (1, 5, 20)
# The long session, condensed: navigations in the main window, pop-ups opened
# and closed, and how much the tree may grow over it.
SESSION_NAVIGATIONS = 200
SESSION_POPUPS = 100
SESSION_TARGET_BYTES = 30 * 1000 * 1000
LINK_RTT = 0.100  # seconds

START_TITLE = "Baslangic"


def log(text):
    print(f"startup-bench: {text}", file=sys.stderr, flush=True)


class BenchError(Exception):
    """A run could not be measured: a program did not start, load or answer."""


# --------------------------------------------------------------------------
# The loopback server: descriptor, start page, pop-up pages and their reports.

START_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>
 body {{ font-family: sans-serif; background: #1d5e3a; color: #f4f1e8; margin: 0; }}
 header {{ padding: 12px 20px; background: #133f27; font-size: 20px; }}
 .rack {{ display: flex; gap: 6px; padding: 24px; flex-wrap: wrap; }}
 .tile {{ width: 38px; height: 56px; border-radius: 5px; background: #f6f0dc; color: #222;
          display: flex; align-items: center; justify-content: center; font-size: 22px;
          box-shadow: 0 2px 3px rgba(0,0,0,.4); }}
 .r {{ color: #b3261e; }} .b {{ color: #1d4fa0; }} .k {{ color: #222; }} .y {{ color: #c98a00; }}
</style></head>
<body><header>Zelvan Okey: salon</header>
<div class="rack" id="rack"></div>
<script>
 const colours = ["r", "b", "k", "y"];
 const rack = document.getElementById("rack");
 for (let i = 0; i < 14; i++) {{
   const t = document.createElement("div");
   t.className = "tile " + colours[i % 4];
   t.textContent = String(1 + (i * 5) % 13);
   rack.appendChild(t);
 }}
 window.addEventListener("load", () => {{
   fetch("{report}?t=" + performance.now(), {{cache: "no-store"}});
 }});
</script></body></html>
"""

POPUP_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Pencere {n}</title></head>
<body style="font-family: sans-serif">
<h1>Pencere {n}</h1><p id="clock">0</p>
<script>
 let ticks = 0;
 setInterval(() => {{ document.getElementById("clock").textContent = String(++ticks); }}, 250);
 window.addEventListener("load", () => {{
   fetch("{report}?t=" + performance.now(), {{cache: "no-store"}});
 }});
</script></body></html>
"""


# One page of the navigation chain: on load it goes on to the next, in the
# same window, until the last one reports the chain done.
NAV_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Gezinti {n}</title></head>
<body style="font-family: sans-serif"><h1>Gezinti {n}</h1>
<script>
 const next = "{next}";
 window.addEventListener("load", () => {{ if (next) setTimeout(() => location.href = next, 20); }});
</script></body></html>
"""


class Recorder:
    """What the server saw, keyed by event, with the monotonic time it arrived."""

    def __init__(self):
        self._cond = threading.Condition()
        self._events = {}
        self._popup_counts = {}

    def record(self, key, value=None):
        with self._cond:
            self._events.setdefault(key, (time.monotonic(), value))
            self._cond.notify_all()

    def next_popup(self, token):
        with self._cond:
            n = self._popup_counts.get(token, 0) + 1
            self._popup_counts[token] = n
            return n

    def popups_served(self, token):
        with self._cond:
            return self._popup_counts.get(token, 0)

    def get(self, key):
        with self._cond:
            return self._events.get(key)

    def wait(self, key, deadline, alive=lambda: True):
        """The (time, value) of `key`, waiting until the monotonic `deadline`.

        None when the deadline passes or `alive()` turns false first.
        """
        with self._cond:
            while key not in self._events:
                left = deadline - time.monotonic()
                if left <= 0 or not alive():
                    return None
                self._cond.wait(min(left, 0.2))
            return self._events[key]


# Every window is 1000x700, frame included: the descriptor gives the client
# that outer size; the bare engine's view is given its inner size, less
# icewm's frame (5+5 by 24+5); Chromium draws its own frame and is given
# the size with --window-size.
WINDOW = (1000, 700)
ICEWM_FRAME = (10, 29)
CLIENT_OUTER = WINDOW
BARE_INNER = (WINDOW[0] - ICEWM_FRAME[0], WINDOW[1] - ICEWM_FRAME[1])


def descriptor_for(token):
    # Values are cut at "=" and pieces at ",": the addresses carry neither.
    return (
        f"AppWidth={CLIENT_OUTER[0]},AppHeight={CLIENT_OUTER[1]}\n"
        "Menu=Oyun\n"
        f"MenuItem=Pencere,Target=BLANK,Width=480,Height=360,Action={BASE}/popup/{token}\n"
        f"MenuItem=Gezinti,Target=SELF,Action={BASE}/nav/{token}/1\n"
        f"StartURL={BASE}/start/{token}\n"
    )


def make_handler(recorder, current_token):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):  # quiet: the benchmark prints its own figures
            pass

        def reply(self, status, body=b"", content_type="text/plain; charset=utf-8"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urlsplit(self.path)
            parts = [p for p in url.path.split("/") if p]
            query = parse_qs(url.query)
            t = query.get("t", [None])[0]
            if url.path == "/zclient/menu.php":
                token = current_token()
                recorder.record(("descriptor", token))
                self.reply(200, descriptor_for(token).encode("ascii"))
                recorder.record(("descriptor-answered", token))
            elif len(parts) == 2 and parts[0] == "start":
                recorder.record(("start-requested", parts[1]))
                page = START_PAGE.format(title=START_TITLE, report=f"/loaded/{parts[1]}")
                self.reply(200, page.encode("utf-8"), "text/html; charset=utf-8")
            elif len(parts) == 2 and parts[0] == "loaded":
                recorder.record(("loaded", parts[1]), t)
                self.reply(204)
            elif len(parts) == 2 and parts[0] == "popup":
                n = recorder.next_popup(parts[1])
                recorder.record(("popup-requested", parts[1], n))
                page = POPUP_PAGE.format(n=n, report=f"/popup-loaded/{parts[1]}/{n}")
                self.reply(200, page.encode("utf-8"), "text/html; charset=utf-8")
            elif len(parts) == 3 and parts[0] == "nav" and parts[2].isdigit():
                n = int(parts[2])
                recorder.record(("nav-started", parts[1]))
                # The last page stays: the chain is done once it is asked for.
                if n >= SESSION_NAVIGATIONS:
                    recorder.record(("navigated", parts[1]))
                nxt = f"/nav/{parts[1]}/{n + 1}" if n < SESSION_NAVIGATIONS else ""
                page = NAV_PAGE.format(n=n, next=nxt)
                self.reply(200, page.encode("utf-8"), "text/html; charset=utf-8")
            elif len(parts) == 3 and parts[0] == "popup-loaded" and parts[2].isdigit():
                recorder.record(("popup-loaded", parts[1], int(parts[2])), t)
                self.reply(204)
            else:
                self.reply(404, b"not found\n")

    return Handler


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A program stopped by the benchmark drops its open connections.
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)


class BenchServer:
    def __init__(self, recorder, port=PORT):
        self.recorder = recorder
        self.token = "none"
        handler = make_handler(self.recorder, lambda: self.token)
        try:
            self.httpd = QuietServer((HOST, port), handler)
        except OSError as e:
            raise BenchError(f"cannot listen on {HOST}:{port} ({e}): is another benchmark running?")
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class SlowLink:
    """A TCP proxy on HOST:listen_port to HOST:target_port that acts as a link
    with the round-trip time `rtt`: every chunk, either way, arrives half a
    round trip after it was sent, and a new connection carries nothing for a
    whole round trip (its handshake). Order within a direction is kept."""

    def __init__(self, listen_port, target_port, rtt):
        import asyncio
        self._asyncio = asyncio
        self.half = rtt / 2
        self.rtt = rtt
        self.target_port = target_port
        self.loop = asyncio.new_event_loop()
        self.connections = 0
        started = threading.Event()
        failure = []

        async def start():
            try:
                self.server = await asyncio.start_server(self._connection, HOST, listen_port,
                                                         reuse_address=True)
            except OSError as e:
                failure.append(e)
            started.set()

        def run():
            asyncio.set_event_loop(self.loop)
            self.loop.run_until_complete(start())
            if not failure:
                self.loop.run_forever()

        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()
        started.wait(10)
        if failure or not started.is_set():
            raise BenchError(f"the slow link cannot listen on {HOST}:{listen_port} ({failure})")

    async def _pipe(self, reader, writer, open_at, broken):
        asyncio = self._asyncio
        queue = asyncio.Queue()

        async def deliver():
            while True:
                due, data = await queue.get()
                await asyncio.sleep(max(0.0, due - self.loop.time()))
                if data is None:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()

        sender = asyncio.ensure_future(deliver())
        try:
            while True:
                data = await reader.read(65536)
                queue.put_nowait((max(self.loop.time(), open_at) + self.half, data or None))
                if not data:
                    break
            await sender
        except (ConnectionError, OSError):
            sender.cancel()
            broken()

    async def _connection(self, client_reader, client_writer):
        asyncio = self._asyncio
        self.connections += 1
        # Nothing crosses before the handshake's round trip is over.
        open_at = self.loop.time() + self.rtt
        try:
            server_reader, server_writer = await asyncio.open_connection(HOST, self.target_port)
        except OSError:
            client_writer.close()
            return
        def broken():
            # One side went away: so does the other, as over a real link.
            for w in (client_writer, server_writer):
                with contextlib.suppress(Exception):
                    w.close()

        try:
            await asyncio.gather(self._pipe(client_reader, server_writer, open_at, broken),
                                 self._pipe(server_reader, client_writer, open_at, broken))
        except (ConnectionError, OSError):
            pass
        finally:
            for w in (client_writer, server_writer):
                with contextlib.suppress(Exception):
                    w.close()

    def close(self):
        asyncio = self._asyncio

        async def stop():
            # Connections still open (a program's keep-alive ones) end here.
            self.server.close()
            tasks = [t for t in asyncio.all_tasks() if t is not asyncio.current_task()]
            for task in tasks:
                task.cancel()
            await asyncio.gather(*tasks, return_exceptions=True)
            self.loop.stop()

        with contextlib.suppress(Exception):
            asyncio.run_coroutine_threadsafe(stop(), self.loop).result(10)
        self.thread.join(10)


class Network:
    """The way from the programs to the server: the loopback interface, or
    the slow link in between."""

    def __init__(self, recorder):
        self.recorder = recorder
        self.server = None
        self.link = None
        self.mode = None

    def use(self, slow):
        if self.mode == slow:
            return
        self.close()
        if slow:
            self.server = BenchServer(self.recorder, BEHIND_LINK_PORT)
            self.link = SlowLink(PORT, BEHIND_LINK_PORT, LINK_RTT)
        else:
            self.server = BenchServer(self.recorder, PORT)
        self.mode = slow

    @property
    def token(self):
        return self.server.token

    @token.setter
    def token(self, value):
        self.server.token = value

    def close(self):
        if self.link:
            self.link.close()
            self.link = None
        if self.server:
            self.server.close()
            self.server = None
        self.mode = None


# --------------------------------------------------------------------------
# Processes: the tree of a program, its memory, and stopping it.


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read().decode("latin-1")
    except OSError:
        return None
    return data[data.rfind(")") + 2:].split()


def read_stat(pid):
    """(ppid, session) of a process, or None when it is gone."""
    fields = stat_fields(pid)
    return (int(fields[1]), int(fields[3])) if fields else None


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    """The CPU time (user and system) that the processes and their reaped children used."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat", "rb") as f:
                data = f.read().decode("latin-1")
        except OSError:
            continue
        fields = data[data.rfind(")") + 2:].split()
        total += sum(int(v) for v in fields[11:15])
    return total / CLOCK_TICKS


def process_tree(root):
    """The root and every live descendant, and anything else in its session.

    Each program is started in a session of its own, so a helper that leaves
    the tree by double-forking is still found.
    """
    children = {}
    sessions = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        stat = read_stat(int(entry))
        if stat:
            children.setdefault(stat[0], []).append(int(entry))
            sessions[int(entry)] = stat[1]
    if root not in sessions:
        return []
    found, todo = set(), [root]
    while todo:
        pid = todo.pop()
        if pid in found:
            continue
        found.add(pid)
        todo.extend(children.get(pid, []))
    found.update(pid for pid, sid in sessions.items() if sid == root)
    return sorted(found)


def pss_bytes(pid):
    """The process's PSS in bytes, or None when it is gone."""
    for name in ("smaps_rollup", "smaps"):
        try:
            with open(f"/proc/{pid}/{name}") as f:
                total = sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            return total * 1024
        except FileNotFoundError:
            if not os.path.exists(f"/proc/{pid}"):
                return None
        except (OSError, ValueError, IndexError):
            return None
    return None


def command_line(pid):
    """The process's arguments; [] when it is gone."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            raw = f.read().decode("utf-8", "replace")
    except OSError:
        return []
    args = [a for a in raw.split("\0") if a]
    # Chromium rewrites its process title into one string, spaces and all.
    if len(args) == 1 and " --" in args[0]:
        args = args[0].split(" ")
    return args


def process_type(args):
    """(Chromium's --type, --utility-sub-type) of an argument list."""
    kind = sub = None
    for a in args:
        if a.startswith("--type="):
            kind = a[len("--type="):]
        elif a.startswith("--utility-sub-type="):
            sub = a[len("--utility-sub-type="):].split(".")[-1]
    return kind, sub


def process_kind(pid, root, parent_args):
    """What a process of the tree is: browser (main), renderer, gpu, utility:<what>, zygote..."""
    args = command_line(pid)
    kind, sub = process_type(args)
    if kind == "zygote" and process_type(parent_args)[0] == "zygote":
        # Qt WebEngine's renderers keep the title of the zygote that forked them.
        return "renderer"
    if kind == "gpu-process":
        return "gpu"
    if kind == "utility":
        return "utility:" + (sub or "?")
    if kind:
        return kind
    if pid == root:
        return "browser (main)"
    return "other:" + Path(args[0]).name if args else "other"


PAGE = os.sysconf("SC_PAGE_SIZE")
PFN_MASK = (1 << 55) - 1


def resident_ranges(pid):
    """The [start, end) address ranges of the process that hold resident pages."""
    ranges = []
    current = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            first = line.split(None, 1)[0]
            if "-" in first and not first.endswith(":"):
                start, end = first.split("-")
                current = (int(start, 16), int(end, 16))
            elif first == "Rss:" and current and int(line.split()[1]) > 0:
                ranges.append(current)
    return ranges


def own_pages(pids):
    """The number of distinct physical pages that the processes map, or None.

    PSS shares a page among every process on the machine that maps it, so a
    tree's PSS shrinks while some other program maps the same libraries (the
    engine of another client, a test): this count does not. On a machine
    where nothing else maps them, it equals the tree's summed PSS. Needs the
    page frame numbers of /proc/<pid>/pagemap, which only root can read.
    """
    frames = set()
    for pid in pids:
        try:
            ranges = resident_ranges(pid)
            fd = os.open(f"/proc/{pid}/pagemap", os.O_RDONLY)
        except OSError:
            continue
        try:
            for start, end in ranges:
                data = os.pread(fd, (end - start) // PAGE * 8, start // PAGE * 8)
                for (entry,) in struct.iter_unpack("<Q", data):
                    if entry >> 63:  # present in memory
                        frames.add(entry & PFN_MASK)
        except OSError:
            continue
        finally:
            os.close(fd)
    if frames == {0} or (not frames and pids):
        return None  # frame numbers hidden: not root
    return len(frames)


class TreeMemory:
    def __init__(self, root):
        pids = process_tree(root)
        self.pss = 0        # bytes, summed PSS of the tree
        self.kinds = {}     # kind of process -> [count, PSS bytes]
        for pid in pids:
            pss = pss_bytes(pid)
            if pss is None:
                continue
            self.pss += pss
            stat = read_stat(pid)
            parent_args = command_line(stat[0]) if stat else []
            entry = self.kinds.setdefault(process_kind(pid, root, parent_args), [0, 0])
            entry[0] += 1
            entry[1] += pss
        pages = own_pages(pids)
        self.own = None if pages is None else pages * PAGE  # bytes, each page counted once
        outside = set(pids)
        self.other_engines = sum(1 for pid in all_pids() if pid not in outside and is_engine(pid))


def all_pids():
    return [int(e) for e in os.listdir("/proc") if e.isdigit()]


def is_engine(pid):
    """Whether a process is a browser engine's: Qt WebEngine or Chromium."""
    args = command_line(pid)
    return bool(args) and ("QtWebEngineProcess" in args[0] or args[0].endswith("/chromium"))


def children(pid):
    """The children of a process, from every one of its threads."""
    found = []
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found.extend(int(c) for c in f.read().split())
        except OSError:
            continue
    return found


class ProcessWatch:
    """When each kind of process (zygote, renderer, gpu...) first appeared in
    a program's tree, polled every few tens of milliseconds from its start."""

    def __init__(self, root, t0, interval=0.03):
        self.root = root
        self.t0 = t0
        self.first = {}  # kind -> seconds after t0
        self._stop = threading.Event()
        self._known = set()
        self._interval = interval
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            now = time.monotonic()
            todo, seen = [self.root], set()
            while todo:
                pid = todo.pop()
                if pid in seen:
                    continue
                seen.add(pid)
                kids = children(pid)
                todo.extend(kids)
                if pid not in self._known and pid != self.root:
                    stat = read_stat(pid)
                    parent_args = command_line(stat[0]) if stat else []
                    args = command_line(pid)
                    if args == parent_args and process_type(args)[0] != "zygote":
                        continue  # forked, not yet started as what it will be
                    self._known.add(pid)
                    kind = process_kind(pid, self.root, parent_args)
                    self.first.setdefault(kind, now - self.t0)
            self._stop.wait(self._interval)

    def stop(self):
        self._stop.set()
        self._thread.join(5)


def stop_tree(proc, grace=5.0):
    """Stops a started program and every process of its tree, by process id."""
    if proc is None:
        return
    pids = process_tree(proc.pid)
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.kill(pid, sig)
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            proc.poll()
            pids = [p for p in pids if read_stat(p) is not None and not is_zombie(p)]
            if not pids:
                break
            time.sleep(0.05)
        if not pids:
            break
    with contextlib.suppress(subprocess.TimeoutExpired):
        proc.wait(timeout=grace)


def is_zombie(pid):
    fields = stat_fields(pid)
    return fields is None or fields[0] == "Z"


# --------------------------------------------------------------------------
# The display: Xvfb and icewm.


class Display:
    def __init__(self, workdir, env):
        self.procs = []
        self.env = dict(env)
        read_end, write_end = os.pipe()
        xvfb_log = open(workdir / "xvfb.log", "wb")
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=xvfb_log, stderr=xvfb_log,
                start_new_session=True)
        finally:
            os.close(write_end)
            xvfb_log.close()
        self.procs.append(self.xvfb)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.xvfb.poll() is not None:
                os.close(read_end)
                raise BenchError(f"Xvfb did not start (see {workdir / 'xvfb.log'})")
            ready, _, _ = select.select([read_end], [], [], left)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            raise BenchError(f"Xvfb gave no display number (see {workdir / 'xvfb.log'})")
        self.name = ":" + number.strip().decode()
        self.env["DISPLAY"] = self.name

        wm_home = workdir / "icewm-home"
        wm_home.mkdir()
        wm_env = dict(self.env, HOME=str(wm_home))
        wm_log = open(workdir / "icewm.log", "wb")
        self.wm = subprocess.Popen(["icewm"], env=wm_env, stdout=wm_log, stderr=wm_log,
                                   start_new_session=True)
        wm_log.close()
        self.procs.append(self.wm)
        deadline = time.monotonic() + 20
        while not self._wm_ready():
            if time.monotonic() > deadline or self.wm.poll() is not None:
                raise BenchError(f"icewm did not start (see {workdir / 'icewm.log'})")
            time.sleep(0.1)

        # Every change of the window manager's list of windows, as it happens.
        self.appeared = []  # monotonic times at which a window joined the list
        self._seen_lock = threading.Lock()
        self.spy = subprocess.Popen(
            ["stdbuf", "-oL", "xprop", "-root", "-spy", "_NET_CLIENT_LIST"], env=self.env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.procs.append(self.spy)
        threading.Thread(target=self._watch_windows, daemon=True).start()

    def _watch_windows(self):
        listed = set()
        for line in self.spy.stdout:
            now = time.monotonic()
            # X reuses window ids once their program has gone: what counts is joining the list.
            current = {int(wid, 16) for wid in re.findall(r"0x[0-9a-f]+", line)}
            with self._seen_lock:
                self.appeared.extend(now for _ in current - listed)
            listed = current

    def windows_since(self, t0):
        """The monotonic time at which the first window listed after t0 appeared, or None."""
        with self._seen_lock:
            times = [t for t in self.appeared if t >= t0]
        return min(times) if times else None

    def _wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return out is not None and "window id" in out

    def run(self, cmd, check=True, timeout=10):
        """Runs an X tool on this display; its output, or None when it failed."""
        try:
            done = subprocess.run(cmd, env=self.env, capture_output=True, text=True,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            if check:
                raise BenchError(f"{cmd[0]} did not answer within {timeout} s")
            return None
        if done.returncode != 0:
            if check:
                raise BenchError(f"{' '.join(cmd)} failed: {done.stderr.strip()}")
            return None
        return done.stdout

    def windows(self, pid=None):
        """[(id, pid, title)] of the windows the window manager lists."""
        out = self.run(["wmctrl", "-lp"], check=False) or ""
        found = []
        for line in out.splitlines():
            fields = line.split(None, 4)
            if len(fields) < 4:
                continue
            wid, wpid = fields[0], int(fields[2]) if fields[2].lstrip("-").isdigit() else -1
            title = fields[4] if len(fields) == 5 else ""
            if pid is None or wpid == pid:
                found.append((wid, wpid, title))
        return found

    def close(self):
        for proc in reversed(self.procs):
            stop_tree(proc)


# --------------------------------------------------------------------------
# One measured start of one program.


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


class Measurement:
    def __init__(self):
        self.startup = None          # seconds, process start to page load reported
        self.first_request = None    # seconds, process start to the start page requested
        self.descriptor = None       # seconds, process start to the descriptor request (client)
        self.page_load = None        # seconds, the page's own performance.now() at load
        self.window = None           # seconds, process start to its window on the screen
        self.cpu = None              # seconds of CPU the tree used until the load was reported
        self.memory = None           # TreeMemory with the page shown
        self.popups = {}             # count -> (PSS, own pages) bytes added per pop-up
        self.popup_memory = None     # TreeMemory after the last pop-up count
        self.popup_error = None      # why the pop-ups could not be measured
        self.descriptor_answered = None  # seconds, process start to the descriptor's reply written
        self.processes = {}          # kind of process -> seconds from process start to its appearance
        self.session = None          # (TreeMemory before, TreeMemory after) of the long session


class Bench:
    def __init__(self, args, display, server, workdir):
        self.args = args
        self.display = display
        self.server = server
        self.workdir = workdir
        self.serial = 0

    def new_home(self):
        self.serial += 1
        home = self.workdir / f"home-{self.serial}"
        home.mkdir()
        return home

    def measure(self, subject, with_popups=False, home=None, session=False):
        """One start of the program. With `home` it runs on that folder, left
        as the program leaves it (a second start); otherwise on a new one."""
        own_home = home is None
        if own_home:
            home = self.new_home()
        self.serial += 1
        token = f"{subject.name}-{self.serial}"
        self.server.token = token
        env = fresh_env(self.display.env, home)
        url = f"{BASE}/start/{token}"
        argv = subject.command(url, home)
        log_path = self.workdir / f"{token}.log"
        out = open(log_path, "wb")
        proc = None
        m = Measurement()
        rec = self.server.recorder
        watch = None
        try:
            t0 = time.monotonic()
            proc = subprocess.Popen(argv, env=env, stdout=out, stderr=out, stdin=subprocess.DEVNULL,
                                    start_new_session=True)
            watch = ProcessWatch(proc.pid, t0)
            alive = lambda: proc.poll() is None  # noqa: E731
            loaded = rec.wait(("loaded", token), t0 + self.args.timeout, alive)
            watch.stop()
            m.processes = dict(watch.first)
            if loaded is None:
                why = "exited" if proc.poll() is not None else f"did not load it in {self.args.timeout} s"
                raise BenchError(f"{subject.label}: the start page was not reported loaded: the program {why}"
                                 f" (log: {log_path})")
            m.startup = loaded[0] - t0
            with contextlib.suppress(TypeError, ValueError):
                m.page_load = float(loaded[1]) / 1000
            req = rec.get(("start-requested", token))
            m.first_request = req[0] - t0 if req else None
            desc = rec.get(("descriptor", token))
            m.descriptor = desc[0] - t0 if desc else None
            answered = rec.get(("descriptor-answered", token))
            m.descriptor_answered = answered[0] - t0 if answered else None
            m.cpu = cpu_seconds(process_tree(proc.pid))
            shown = self.display.windows_since(t0)
            m.window = shown - t0 if shown else None

            time.sleep(self.args.settle)
            m.memory = TreeMemory(proc.pid)
            if with_popups:
                try:
                    self.popups(proc, token, m, log_path)
                except BenchError as e:
                    # The start-up figures stand; the pop-up ones of this run are left out.
                    log(f"  pop-ups failed: {e}")
                    m.popup_error = str(e)
            if session:
                self.long_session(proc, token, m, log_path)
            return m
        finally:
            if watch:
                watch.stop()
            stop_tree(proc)
            out.close()
            if own_home and not self.args.keep:
                shutil.rmtree(home, ignore_errors=True)

    def long_session(self, proc, token, m, log_path):
        """Navigations in the main window, then pop-ups opened and closed."""
        rec = self.server.recorder
        alive = lambda: proc.poll() is None  # noqa: E731
        main_wid = self.main_window(proc)
        before = m.memory
        log(f"  long session: {SESSION_NAVIGATIONS} navigations in the main window")
        for _ in range(3):
            self.display.run(["xdotool", "windowactivate", "--sync", main_wid], check=False, timeout=5)
            self.display.run(["xdotool", "key", "--clearmodifiers", "alt+" + MENU_KEY], check=False)
            time.sleep(0.3)
            self.display.run(["xdotool", "key", "--clearmodifiers", NAVIGATE_KEY], check=False)
            if rec.wait(("nav-started", token), time.monotonic() + 5, alive) or \
                    rec.get(("navigated", token)):
                break
            self.display.run(["xdotool", "key", "Escape", "Escape"], check=False)
            time.sleep(0.3)
        else:
            raise BenchError(f"Alt+{MENU_KEY.upper()}, {NAVIGATE_KEY.upper()} started no navigation")
        if rec.wait(("navigated", token), time.monotonic() + 10 * self.args.timeout, alive) is None:
            raise BenchError(f"the {SESSION_NAVIGATIONS} navigations did not end (log: {log_path})")
        time.sleep(self.args.settle)
        navigated = TreeMemory(proc.pid)
        log(f"  long session: {SESSION_POPUPS} pop-ups opened and closed")
        for n in range(1, SESSION_POPUPS + 1):
            wid = self.open_popup(proc, token, main_wid, n, log_path)
            self.close_window(wid)
        time.sleep(self.args.settle)
        m.session = (before, navigated, TreeMemory(proc.pid))

    def main_window(self, proc):
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            for wid, _, title in self.display.windows(proc.pid):
                if START_TITLE in title:
                    return wid
            time.sleep(0.1)
        raise BenchError("the client's main window (caption with the start page's title) "
                         "is not among the window manager's windows")

    def open_popup(self, proc, token, main_wid, n, log_path):
        """Chooses Oyun > Pencere; returns the pop-up's window id once its page loaded."""
        rec = self.server.recorder
        alive = lambda: proc.poll() is None  # noqa: E731
        for _ in range(3):
            self.display.run(["xdotool", "windowactivate", "--sync", main_wid], check=False, timeout=5)
            self.display.run(["xdotool", "key", "--clearmodifiers", "alt+" + MENU_KEY], check=False)
            time.sleep(0.3)
            self.display.run(["xdotool", "key", "--clearmodifiers", ITEM_KEY], check=False)
            if rec.wait(("popup-requested", token, n), time.monotonic() + 5, alive):
                break
            if not alive():
                raise BenchError(f"the client exited while opening pop-up {n} (log: {log_path})")
            # The menu may be open without the item chosen: close it and try again.
            self.display.run(["xdotool", "key", "Escape", "Escape"], check=False)
            time.sleep(0.3)
        else:
            raise BenchError(f"Alt+{MENU_KEY.upper()}, {ITEM_KEY.upper()} opened no pop-up window "
                             f"(is the access key of \"Oyun\" or \"Pencere\" another letter?)")
        if rec.wait(("popup-loaded", token, n), time.monotonic() + self.args.timeout, alive) is None:
            raise BenchError(f"pop-up {n} did not report its page loaded (log: {log_path})")
        if rec.popups_served(token) != n:
            # A late answer to an earlier try: one window more than counted.
            raise BenchError(f"{rec.popups_served(token)} pop-up pages were asked for, not {n}")
        wanted = re.compile(rf"\bPencere {n}\b")
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            for wid, _, title in self.display.windows(proc.pid):
                if wanted.search(title):
                    return wid
            time.sleep(0.05)
        raise BenchError(f"no window captioned with \"Pencere {n}\" appeared")

    def close_window(self, wid):
        self.display.run(["wmctrl", "-i", "-c", wid], check=False)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if all(w != wid for w, _, _ in self.display.windows()):
                return
            time.sleep(0.05)
        raise BenchError(f"window {wid} was still listed 15 s after the window manager closed it")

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
            own = None if after.own is None or before.own is None else (after.own - before.own) / count
            m.popups[count] = ((after.pss - before.pss) / count, own)
            m.popup_memory = after


# --------------------------------------------------------------------------
# Figures.


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt_s(v):
    return "-" if v is None else f"{v:.3f} s"


def fmt_mib(v):
    return "-" if v is None else f"{v / MIB:.1f} MiB"


def verdict(ratio, target):
    if ratio is None:
        return "-"
    return f"{ratio:.2f}x (target <= {target:.2f}x: {'met' if ratio <= target else 'MISSED'})"


def ratio_line(what, a, b, target):
    ratio = a / b if a is not None and b else None
    if ratio is None:
        return f"  {what:<44} -"
    mark = "met" if ratio <= target else "MISSED"
    return f"  {what:<44} {ratio:5.2f}x   target <= {target:.2f}x   {mark}"


def print_mode(mode, subjects, results, args):
    """The figures of one mode; returns its medians by program."""
    names = [s.name for s in subjects]
    labels = {s.name: s.label for s in subjects}
    w = 24

    print()
    print(f"=== {MODES[mode]}")

    print()
    print(f"Per run: start-up (process start to the page's load event reported), "
          f"PSS and own pages of the process tree {args.settle:g} s after load")
    print(f"  {'run':<5}" + "".join(f"{labels[n]:>{w + 8}}" for n in names))
    for i in range(args.runs):
        row = []
        for n in names:
            m = results[n][i]
            if m is None:
                row.append("failed")
            else:
                row.append(f"{fmt_s(m.startup)} {fmt_mib(m.memory.pss)} {fmt_mib(m.memory.own)}")
        print(f"  {i + 1:<5}" + "".join(f"{r:>{w + 8}}" for r in row))

    med = {}
    for n in names:
        ok = [m for m in results[n] if m is not None]
        med[n] = {
            "startup": median(m.startup for m in ok),
            "descriptor": median(m.descriptor for m in ok),
            "first_request": median(m.first_request for m in ok),
            "page_load": median(m.page_load for m in ok),
            "window": median(m.window for m in ok),
            "cpu": median(m.cpu for m in ok),
            "answered": median(m.descriptor_answered for m in ok),
            "zygote": median(m.processes.get("zygote") for m in ok),
            "renderer": median(m.processes.get("renderer") for m in ok),
            "gpu": median(m.processes.get("gpu") for m in ok),
            "pss": median(m.memory.pss for m in ok),
            "own": median(m.memory.own for m in ok),
            "ok": len(ok),
        }

    print()
    print("Medians over the runs measured")
    print(f"  {'':<44}" + "".join(f"{labels[n]:>{w}}" for n in names))
    rows = [
        ("start-up: process start to page loaded", "startup", fmt_s),
        ("  timeline: descriptor request at the server", "descriptor", fmt_s),
        ("            descriptor reply written", "answered", fmt_s),
        ("            engine's zygote process started", "zygote", fmt_s),
        ("            engine's GPU process started", "gpu", fmt_s),
        ("            first renderer process started", "renderer", fmt_s),
        ("            window listed (mapped)", "window", fmt_s),
        ("            start page request at the server", "first_request", fmt_s),
        ("            load event at the server", "startup", fmt_s),
        ("  the page's own navigation-to-load time", "page_load", fmt_s),
        ("CPU time of the tree until page loaded", "cpu", fmt_s),
        ("PSS of the process tree, start page shown", "pss", fmt_mib),
        ("own pages of the tree (PSS if alone)", "own", fmt_mib),
        ("runs measured", "ok", str),
    ]
    for title, key, fmt in rows:
        print(f"  {title:<44}" + "".join(f"{fmt(med[n][key]):>{w}}" for n in names))

    if "client" in med:
        print()
        print("The client against its targets (ratios of medians)")
        for other in ("bare-disk", "bare", "chromium", "other-client"):
            if other not in med:
                continue
            lbl = labels[other]
            print(ratio_line(f"start-up, client/{lbl}", med["client"]["startup"],
                             med[other]["startup"], TARGETS[("startup", other)]))
            print(ratio_line(f"memory (PSS), client/{lbl}", med["client"]["pss"],
                             med[other]["pss"], TARGETS[("pss", other)]))
            print(ratio_line(f"memory (own pages), client/{lbl}", med["client"]["own"],
                             med[other]["own"], TARGETS[("pss", other)]))

    if "client" in results and args.popups and mode == "first":
        print()
        print("Pop-up windows opened through the BLANK entry and closed (client): memory added "
              "per pop-up, from before the first")
        print(f"  {'':<12}{'PSS':>14}{'own pages':>14}   target")
        runs = [m for m in results["client"] if m is not None and m.popups]
        for count in POPUP_COUNTS:
            pss = median(m.popups[count][0] for m in runs if count in m.popups)
            own = median(m.popups[count][1] for m in runs if count in m.popups)
            # Judged on own pages where they can be read: PSS moves with every
            # other engine that starts or stops on the machine meanwhile.
            judged = own if own is not None else pss
            mark = "-" if judged is None else ("met" if judged / MIB < POPUP_TARGET_MIB else "MISSED")
            print(f"  {count:>3} pop-ups{fmt_mib(pss):>14}{fmt_mib(own):>14}   "
                  f"< {POPUP_TARGET_MIB:g} MiB each   {mark}")
        failed = [m.popup_error for m in results["client"] if m is not None and m.popup_error]
        if failed:
            print(f"  ({len(failed)} run(s) without pop-up figures: {failed[0]})")

    print()
    print("PSS by kind of process, medians: count x MiB (the client also after the "
          f"{POPUP_COUNTS[-1]} pop-ups were closed)")
    columns = [(labels[n], [m.memory for m in results[n] if m is not None]) for n in names]
    if "client" in results and args.popups and mode == "first":
        columns.append(("client, pop-ups closed",
                        [m.popup_memory for m in results["client"] if m and m.popup_memory]))
    kinds = sorted({k for _, mems in columns for mem in mems for k in mem.kinds})
    print(f"  {'':<24}" + "".join(f"{h:>{w}}" for h, _ in columns))
    for kind in kinds:
        cells = []
        for _, mems in columns:
            count = median(mem.kinds.get(kind, [0, 0])[0] for mem in mems)
            size = median(mem.kinds.get(kind, [0, 0])[1] for mem in mems)
            cells.append("-" if not count else f"{count:g} x {size / MIB:.1f} MiB")
        print(f"  {kind:<24}" + "".join(f"{c:>{w}}" for c in cells))
    return med


# --------------------------------------------------------------------------


MODES = {
    "first": "first start, empty profile, loopback",
    "second": "second start, same profile, loopback",
    "link": f"second start, same profile, through a link of {LINK_RTT * 1000:.0f} ms round trip",
}


def print_summary(subjects, medians, loads, other_engines):
    labels = {s.name: s.label for s in subjects}
    names = [s.name for s in subjects]
    print()
    print("=== Summary: start-up medians (process start to the start page's load event)")
    print(f"  {'mode':<60}" + "".join(f"{labels[n]:>16}" for n in names)
          + "".join(f"{'client/' + labels[o]:>24}" for o in names if o != "client"))
    for mode, med in medians.items():
        cells = "".join(f"{fmt_ms(med.get(n, {}).get('startup')):>16}" for n in names)
        ratios = "".join(f"{fmt_ratio(med, 'startup', o):>24}" for o in names if o != "client")
        print(f"  {MODES[mode]:<60}{cells}{ratios}")
    print()
    print("=== Summary: memory medians (PSS of the tree, start page shown; own pages in brackets)")
    print(f"  {'mode':<60}" + "".join(f"{labels[n]:>24}" for n in names)
          + "".join(f"{'client/' + labels[o]:>24}" for o in names if o != "client"))
    for mode, med in medians.items():
        cells = "".join(
            f"{fmt_mib(med.get(n, {}).get('pss')) + ' (' + fmt_mib(med.get(n, {}).get('own')) + ')':>24}"
            for n in names)
        ratios = "".join(f"{fmt_ratio(med, 'pss', o):>24}" for o in names if o != "client")
        print(f"  {MODES[mode]:<60}{cells}{ratios}")
    print()
    print(f"Machine: {os.cpu_count()} CPUs; 1-minute load average {loads[0]:.2f} before the runs, "
          f"{loads[1]:.2f} after. Times are wall-clock and suffer from any other work on the machine.")
    if other_engines:
        print(f"Up to {other_engines} engine processes outside the benchmark ran meanwhile: they share "
              "the engine's libraries, so PSS reads low and varies; \"own pages\" does not.")


def fmt_ms(v):
    return "-" if v is None else f"{v * 1000:.0f} ms"


def fmt_ratio(med, key, other):
    a = med.get("client", {}).get(key)
    b = med.get(other, {}).get(key)
    return "-" if a is None or not b else f"{a / b:.2f}x"


def print_session(m):
    print()
    print(f"=== Long session, condensed (client): {SESSION_NAVIGATIONS} navigations in the main "
          f"window, then {SESSION_POPUPS} pop-ups opened and closed")
    if m is None or m.session is None:
        print("  not measured" + (f": {m.popup_error}" if m and m.popup_error else ""))
        return
    before, navigated, after = m.session
    # Judged on own pages where they can be read: the tree's PSS moves with
    # every other engine that starts or stops on the machine meanwhile (even
    # the idle zygotes' PSS changes then).
    judged = "own" if before.own is not None and after.own is not None else "pss"
    for key, what, a, b in (("pss", "PSS of the tree", before.pss, after.pss),
                            ("own", "own pages of the tree", before.own, after.own)):
        if a is None or b is None:
            print(f"  {what:<24} -")
            continue
        grown = b - a
        mark = ("met" if grown < SESSION_TARGET_BYTES else "MISSED") if key == judged else "(not judged)"
        print(f"  {what:<24} before {fmt_mib(a):>12}, after {fmt_mib(b):>12}, grown "
              f"{grown / 1e6:+.1f} MB   target < {SESSION_TARGET_BYTES / 1e6:.0f} MB   {mark}")
    if navigated.own is not None and before.own is not None:
        print(f"  of which the navigations alone: own pages {(navigated.own - before.own) / 1e6:+.1f} MB, "
              f"PSS {(navigated.pss - before.pss) / 1e6:+.1f} MB")
    print("  PSS by kind of process: before -> after the navigations -> after the pop-ups")
    kinds = sorted(set(before.kinds) | set(navigated.kinds) | set(after.kinds))
    for kind in kinds:
        cells = []
        for mem in (before, navigated, after):
            count, size = mem.kinds.get(kind, [0, 0])
            cells.append(f"{count} x {size / MIB:.1f} MiB")
        print(f"    {kind:<24} " + " -> ".join(cells))


def main():
    repo = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", type=Path, default=repo / "build" / "default",
                        help="the build holding bench/zclient_bench and bench/bench_bare_engine")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each mode (default 5)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="unmeasured runs first, to fill the file cache (default 1)")
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds to wait after a load or a close before reading PSS (default 2)")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds a program may take to load its start page (default 60)")
    parser.add_argument("--modes", default=",".join(MODES),
                        help=f"the modes to measure, of {','.join(MODES)} (default all)")
    parser.add_argument("--other-client", type=Path,
                        help="another build's zclient_bench, measured beside this one's "
                             "(a change's before and after)")
    parser.add_argument("--chromium", default="chromium", help="the Chromium program (default chromium)")
    parser.add_argument("--no-chromium", action="store_true", help="leave Chromium out")
    parser.add_argument("--no-popups", dest="popups", action="store_false",
                        help="skip the pop-up measurement of the first start")
    parser.add_argument("--no-session", dest="session", action="store_false",
                        help="skip the long session")
    parser.add_argument("--keep", action="store_true", help="keep the work folder (logs, profiles)")
    args = parser.parse_args()
    if args.runs < 1 or args.warmup < 0:
        parser.error("--runs must be at least 1 and --warmup at least 0")
    modes = [m for m in args.modes.split(",") if m]
    if not modes or any(m not in MODES for m in modes):
        parser.error(f"--modes takes some of {','.join(MODES)}")

    client = args.build_dir / "bench" / "zclient_bench"
    bare = args.build_dir / "bench" / "bench_bare_engine"
    need = [("Xvfb", "xvfb"), ("icewm", "icewm"), ("xdotool", "xdotool"), ("wmctrl", "wmctrl"),
            ("xprop", "x11-utils")]
    if not args.no_chromium:
        need.append((args.chromium, "chromium"))
    for program, package in need:
        if not shutil.which(program):
            log(f"{program} is missing (Debian package {package}; scripts/install-deps --bench)")
            return 2
    for program in (client, bare):
        if not os.access(program, os.X_OK):
            log(f"{program} is missing: build the targets zclient_bench and bench_bare_engine first")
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
    display = network = None
    results = {mode: {s.name: [] for s in subjects} for mode in modes}
    session = None
    status = 0
    try:
        network = Network(Recorder())
        network.use(slow=False)
        display = Display(workdir, base_env)
        log(f"display {display.name} ({SCREEN}) with icewm; server on {BASE}; work folder {workdir}")
        bench = Bench(args, display, network, workdir)
        for i in range(args.warmup):
            for s in subjects:
                log(f"warm-up {i + 1}/{args.warmup}: {s.label}")
                try:
                    bench.measure(s)
                except BenchError as e:
                    log(f"warm-up failed: {e}")
        load_before = os.getloadavg()[0]
        other_engines = 0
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
                        log(f"  start-up {fmt_s(m.startup)}, PSS {fmt_mib(m.memory.pss)}, "
                            f"own pages {fmt_mib(m.memory.own)}"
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
        loads = (load_before, os.getloadavg()[0])
    except BenchError as e:
        log(str(e))
        return 1
    except KeyboardInterrupt:
        log("interrupted")
        return 130
    finally:
        if display:
            display.close()
        if network:
            network.close()
        if args.keep:
            log(f"work folder kept: {workdir}")
        else:
            shutil.rmtree(workdir, ignore_errors=True)

    medians = {mode: print_mode(mode, subjects, results[mode], args) for mode in modes}
    if args.session:
        print_session(session)
    print_summary(subjects, medians, loads, other_engines)
    return status


if __name__ == "__main__":
    sys.exit(main())
