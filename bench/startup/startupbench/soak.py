"""An evening of play, condensed: the client holds a game table over a
WebSocket to the benchmark's server, which pushes a move every second; the
page answers each one and reports its own 250 ms timer's ticks. In every
cycle the client is shown, has the page open a pop-up that closes itself,
then is hidden to the tray and brought back by the tray icon's click, as a
player does. The server records the answers' latency, the connections and
the ticks; the tree's memory is read once a cycle."""

import contextlib
import json
import threading
import time
from string import Template

from .processes import TreeMemory
from .settings import MENU_HIDE, MENU_ZELVAN, MIB, START_TITLE, BenchError, log
from .websocket import Closed

MOVE_INTERVAL = 1.0   # seconds between the server's moves
LATE = 2.0            # an answer later than this counts as late
PING_EVERY = 20       # moves between the server's pings
TICK_MS = 250         # the page's timer
POPUP_OPEN = 3000     # ms a pop-up stays before closing itself

# The table: the rack, the last moves, and a socket that comes back when it
# is lost (and says so in its greeting). $-placeholders; the script has none.
TABLE_PAGE = Template("""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>$title</title>
<style>
 body { font-family: sans-serif; background: #1d5e3a; color: #f4f1e8; margin: 0; }
 header { padding: 12px 20px; background: #133f27; font-size: 20px; }
 .rack { display: flex; gap: 6px; padding: 24px; flex-wrap: wrap; }
 .tile { width: 38px; height: 56px; border-radius: 5px; background: #f6f0dc; color: #222;
         display: flex; align-items: center; justify-content: center; font-size: 22px; }
 #moves { padding: 0 24px; font-family: monospace; }
</style></head>
<body><header>Zelvan Okey: masa</header>
<div class="rack" id="rack"></div><div id="state"></div><ol id="moves"></ol>
<script>
 const rack = document.getElementById("rack");
 const moves = document.getElementById("moves");
 let socket = null, opened = 0, lost = 0, ticks = 0;
 function send(message) {
   if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
 }
 function played(seq) {
   const tile = document.createElement("div");
   tile.className = "tile";
   tile.textContent = String(1 + seq % 13);
   rack.appendChild(tile);
   if (rack.children.length > 14) rack.removeChild(rack.firstChild);
   const line = document.createElement("li");
   line.textContent = "hamle " + seq;
   moves.prepend(line);
   if (moves.children.length > 20) moves.removeChild(moves.lastChild);
 }
 function connect() {
   opened++;
   const s = new WebSocket("ws://" + location.host + "$socket");
   socket = s;
   s.onopen = () => send({type: "hello", connection: opened, lost: lost});
   s.onmessage = (event) => {
     const m = JSON.parse(event.data);
     if (m.type === "move") {
       send({type: "answer", seq: m.seq, sent: m.sent});
       played(m.seq);
     } else if (m.type === "popup") {
       const w = window.open(m.url, "_blank", "width=480,height=360");
       send({type: "popup", n: m.n, opened: w !== null});
     }
   };
   s.onclose = () => {
     if (socket !== s) return;
     socket = null;
     lost++;
     document.getElementById("state").textContent = "baglanti koptu: " + lost;
     setTimeout(connect, 1000);
   };
 }
 setInterval(() => send({type: "tick", n: ++ticks, hidden: document.hidden}), $tick);
 connect();
 window.addEventListener("load", () => {
   fetch("$report?t=" + performance.now(), {cache: "no-store"});
 });
</script></body></html>
""")

POPUP_PAGE = Template("""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Davet $n</title></head>
<body style="font-family: sans-serif"><h1>Davet $n</h1>
<script>
 window.addEventListener("load", () => {
   fetch("$report?t=" + performance.now(), {cache: "no-store"});
   setTimeout(() => window.close(), $stay);
 });
</script></body></html>
""")


class Table:
    """The server's side of the game table, for the start page of one token:
    its socket, the moves and their answers, the page's ticks."""

    def __init__(self, token):
        self.token = token
        self._lock = threading.Lock()
        self._socket = None
        self._stop = threading.Event()
        self._pusher = None
        self.moves = {}          # seq -> monotonic time sent, or None: no connection then
        self.answers = {}        # seq -> seconds from sending to the answer
        self.opened = []         # monotonic times a connection opened
        self.closed = []         # (monotonic time, code, why) of connections that ended
        self.greetings = []      # (connection, lost) as the page counts them
        self.ticks = []          # (monotonic time, page's tick count, page hidden)
        self.popups = {}         # n -> whether window.open gave the page a window
        self.faults = []         # messages the page sent that made no sense

    # -- pages the server hands out for this token --------------------------

    def page(self, title=START_TITLE):
        return TABLE_PAGE.substitute(title=title, socket=f"/table-socket/{self.token}",
                                     tick=TICK_MS, report=f"/loaded/{self.token}")

    def popup_page(self, n):
        return POPUP_PAGE.substitute(n=n, report=f"/popup-loaded/{self.token}/{n}",
                                     stay=POPUP_OPEN)

    # -- the socket -------------------------------------------------------------

    def serve(self, ws):
        """Runs one connection on the HTTP server's handler thread until it ends."""
        with self._lock:
            old, self._socket = self._socket, ws
            self.opened.append(time.monotonic())
            if self._pusher is None:
                self._pusher = threading.Thread(target=self._push, daemon=True)
                self._pusher.start()
        if old:
            old.shut()
        try:
            while True:
                self._message(ws.receive())
        except Closed as e:
            with self._lock:
                self.closed.append((time.monotonic(), e.code, e.why))
                if self._socket is ws:
                    self._socket = None

    def _message(self, text):
        now = time.monotonic()
        try:
            m = json.loads(text)
            kind = m["type"]
            with self._lock:
                if kind == "answer":
                    seq = int(m["seq"])
                    sent = self.moves.get(seq)
                    # The page echoes the send time: a mismatch is a fault.
                    if sent is None or abs(float(m["sent"]) - sent * 1000) > 1:
                        raise ValueError(f"an answer to a move never sent: {text}")
                    self.answers.setdefault(seq, now - sent)
                elif kind == "tick":
                    self.ticks.append((now, int(m["n"]), bool(m["hidden"])))
                elif kind == "hello":
                    self.greetings.append((int(m["connection"]), int(m["lost"])))
                elif kind == "popup":
                    self.popups[int(m["n"])] = bool(m["opened"])
                else:
                    raise ValueError(f"a message of unknown type: {text}")
        except (ValueError, KeyError, TypeError) as e:
            with self._lock:
                self.faults.append(str(e))

    def _send(self, message):
        with self._lock:
            ws = self._socket
        if ws is None:
            return False
        try:
            ws.send_text(json.dumps(message))
            return True
        except Closed:
            return False

    def _push(self):
        """A move every MOVE_INTERVAL on a fixed schedule, and a ping now and then."""
        due = time.monotonic()
        seq = 0
        while not self._stop.wait(max(0.0, due - time.monotonic())):
            seq += 1
            now = time.monotonic()
            with self._lock:
                self.moves[seq] = now
            if not self._send({"type": "move", "seq": seq, "sent": now * 1000}):
                with self._lock:
                    self.moves[seq] = None
            if seq % PING_EVERY == 0:
                with self._lock:
                    ws = self._socket
                if ws:
                    with contextlib.suppress(Closed):
                        ws.ping(b"%d" % seq)
            due += MOVE_INTERVAL

    def open_popup(self, n):
        return self._send({"type": "popup", "n": n, "url": f"/table-popup/{self.token}/{n}"})

    def connected(self):
        with self._lock:
            return self._socket is not None

    def finish(self):
        """Stops the moves, waits for late answers, and closes the socket."""
        self._stop.set()
        if self._pusher:
            self._pusher.join(5)
        time.sleep(LATE + 1)
        with self._lock:
            ws = self._socket
        if ws:
            ws.close()
            time.sleep(0.5)
            ws.shut()

    # -- figures ----------------------------------------------------------------

    def rate(self, start, end):
        """The page's ticks per second between two server times, and the share
        of those ticks whose page said it was hidden; (None, None) without two."""
        with self._lock:
            inside = [t for t in self.ticks if start <= t[0] <= end]
        if len(inside) < 2 or inside[-1][0] <= inside[0][0]:
            return None, None
        # The tick count, not the messages: one lost on the way still counts.
        rate = (inside[-1][1] - inside[0][1]) / (inside[-1][0] - inside[0][0])
        return rate, sum(1 for t in inside if t[2]) / len(inside)


class Cycle:
    def __init__(self, n):
        self.n = n
        self.visible = None     # (start, end) monotonic
        self.hidden = None      # (start, end) monotonic
        self.memory = None      # TreeMemory at the end of the visible phase
        self.popup = None       # what became of its pop-up: "closed itself" or why not
        self.hide_took = None   # seconds from the menu key to the window off the screen
        self.show_took = None   # seconds from the tray click to the window on the screen


class Soak:
    """Runs the cycles on a started client; the figures stay on it for the report."""

    def __init__(self, minutes, visible, hidden, window_class):
        self.minutes = minutes
        self.window_class = window_class  # xsession.Window
        self.visible_s = visible
        self.hidden_s = hidden
        self.count = max(1, round(minutes * 60 / (visible + hidden)))
        self.table = None
        self.cycles = []
        self.start_memory = None
        self.error = None
        self.started = self.ended = None

    def bind(self, token):
        self.table = Table(token)
        return self.table

    def run(self, bench, proc, log_path):
        display = bench.display
        table = self.table

        def alive():
            return proc.poll() is None

        def check_alive(what):
            if not alive():
                raise BenchError(f"the client exited {what} (log: {log_path})")

        deadline = time.monotonic() + 20
        while not table.connected():
            check_alive("before its table connected")
            if time.monotonic() > deadline:
                raise BenchError("the table page opened no WebSocket in 20 s")
            time.sleep(0.1)
        wid = bench.main_window(proc)
        main = self.window_class(display, int(wid, 16))
        icon = self.tray_icon(display)
        self.start_memory = TreeMemory(proc.pid)
        self.started = time.monotonic()
        log(f"soak: {self.count} cycles of {self.visible_s:g} s shown and {self.hidden_s:g} s "
            "in the tray")
        try:
            for n in range(1, self.count + 1):
                cycle = Cycle(n)
                self.cycles.append(cycle)
                shown_at = time.monotonic()
                # The pop-up a third of the way in; the memory read at the end.
                self.sleep_until(shown_at + self.visible_s / 3, alive)
                cycle.popup = self.popup(bench, table, n, alive)
                self.sleep_until(shown_at + self.visible_s - 2, alive)
                check_alive(f"in cycle {n}")
                cycle.memory = TreeMemory(proc.pid)
                self.sleep_until(shown_at + self.visible_s, alive)
                cycle.hide_took = self.hide(display, wid, main)
                hidden_at = time.monotonic()
                cycle.visible = (shown_at, hidden_at)
                self.sleep_until(hidden_at + self.hidden_s, alive)
                check_alive(f"in the tray, cycle {n}")
                cycle.show_took = self.show(icon, main)
                cycle.hidden = (hidden_at, time.monotonic())
                own = "-" if cycle.memory.own is None else f"{cycle.memory.own / MIB:.1f} MiB"
                log(f"soak: cycle {n}/{self.count}: PSS {cycle.memory.pss / MIB:.1f} MiB, own "
                    f"pages {own}; pop-up {cycle.popup}; "
                    f"{len(table.answers)}/{len(table.moves)} moves answered, "
                    f"{len(table.opened)} connection(s)")
        finally:
            self.ended = time.monotonic()
            table.finish()

    @staticmethod
    def sleep_until(t, alive):
        while time.monotonic() < t and alive():
            time.sleep(min(0.5, max(0.0, t - time.monotonic())))

    @staticmethod
    def tray_icon(display):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            icons = display.tray_icons()
            if len(icons) == 1:
                return icons[0]
            time.sleep(0.2)
        raise BenchError(f"not one tray icon in icewm's tray but {len(display.tray_icons())}")

    @staticmethod
    def hide(display, wid, main):
        """The player's "Gizle!": Alt+Z, G; the seconds until the window is off the screen."""
        t0 = time.monotonic()
        for _ in range(3):
            display.output("xdotool", "windowactivate", "--sync", wid, timeout=5)
            display.output("xdotool", "key", "--clearmodifiers", "alt+" + MENU_ZELVAN)
            time.sleep(0.3)
            display.output("xdotool", "key", "--clearmodifiers", MENU_HIDE)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                if not main.mapped():
                    return time.monotonic() - t0
                time.sleep(0.05)
            display.output("xdotool", "key", "Escape", "Escape")
        raise BenchError(f"Alt+{MENU_ZELVAN.upper()}, {MENU_HIDE.upper()} did not hide the "
                         "main window")

    @staticmethod
    def show(icon, main):
        """A left click on the tray icon; the seconds until the window is back."""
        t0 = time.monotonic()
        for _ in range(3):
            icon.click(1)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                if main.mapped():
                    return time.monotonic() - t0
                time.sleep(0.05)
        raise BenchError("three clicks on the tray icon did not bring the main window back")

    def popup(self, bench, table, n, alive):
        """Has the page open pop-up n; what became of it."""
        rec = bench.server.recorder
        token = table.token
        if not table.open_popup(n):
            return "not asked: no connection"
        loaded = rec.wait(("popup-loaded", token, n), time.monotonic() + 20, alive)
        if loaded is None:
            opened = table.popups.get(n)
            return ("refused: window.open gave null" if opened is False
                    else "its page did not load in 20 s")
        title = f"Davet {n}"
        deadline = time.monotonic() + POPUP_OPEN / 1000 + 15
        seen = False
        while time.monotonic() < deadline:
            listed = any(title in t for _, _, t in bench.display.wm_windows())
            seen = seen or listed
            if seen and not listed:
                return "closed itself"
            time.sleep(0.1)
        return "still listed 15 s after it should have closed" if seen else "never listed"

    # -- figures for the report ---------------------------------------------------

    def phase_rates(self, phase):
        """[(rate, share of ticks hidden)] of each cycle's phase ("visible" or
        "hidden"), the first 2 s of it left out (the window coming or going)."""
        out = []
        for c in self.cycles:
            span = getattr(c, phase)
            out.append(self.table.rate(span[0] + 2, span[1]) if span else (None, None))
        return out

    def lowest_window(self, phase, width=10.0):
        """The lowest timer rate over any whole `width` s slice of the phases."""
        lowest = None
        for c in self.cycles:
            span = getattr(c, phase)
            if not span:
                continue
            t = span[0] + 2
            while t + width <= span[1]:
                rate, _ = self.table.rate(t, t + width)
                if rate is not None and (lowest is None or rate < lowest):
                    lowest = rate
                t += width
        return lowest
