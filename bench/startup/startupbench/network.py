"""The loopback server of the benchmark (the descriptor, the start page, the
pop-up and navigation pages, and the load reports they send back; for the
soak, its game table's page, WebSocket and pop-ups) and the slow link that
can stand between it and the programs."""

import contextlib
import http.server
import sys
import threading
import time
from urllib.parse import parse_qs, urlsplit

from . import websocket
from .settings import (BASE, BEHIND_LINK_PORT, CLIENT_OUTER, HOST, LINK_RTT, PAGE_BACKGROUND,
                       PORT, SESSION_NAVIGATIONS, START_TITLE, BenchError)

START_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>
 body {{ font-family: sans-serif; background: {background}; color: #f4f1e8; margin: 0; }}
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

# The colour the benchmark waits for on the screen (settings.PAGE_BACKGROUND).
BACKGROUND_CSS = "#%02x%02x%02x" % PAGE_BACKGROUND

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


def descriptor_for(token):
    # Values are cut at "=" and pieces at ",": the addresses carry neither.
    return (
        f"AppWidth={CLIENT_OUTER[0]},AppHeight={CLIENT_OUTER[1]}\n"
        "Menu=Oyun\n"
        f"MenuItem=Pencere,Target=BLANK,Width=480,Height=360,Action={BASE}/popup/{token}\n"
        f"MenuItem=Gezinti,Target=SELF,Action={BASE}/nav/{token}/1\n"
        f"StartURL={BASE}/start/{token}\n"
    )


def make_handler(recorder, current_token, current_table, behind_link):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def setup(self):
            super().setup()
            self.opened = time.monotonic()
            self.requests = 0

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
            # The soak's game table, for its own token only.
            table = current_table()
            if table and len(parts) >= 2 and parts[1] != table.token:
                table = None
            if url.path == "/zclient/menu.php":
                token = current_token()
                recorder.record(("descriptor", token))
                self.reply(200, descriptor_for(token).encode("ascii"))
                recorder.record(("descriptor-answered", token))
            elif len(parts) == 2 and parts[0] == "start":
                recorder.record(("start-requested", parts[1]))
                if not behind_link:
                    recorder.record(("start-connection", parts[1]),
                                    (self.requests, time.monotonic() - self.opened))
                page = (table.page() if table else
                        START_PAGE.format(title=START_TITLE, report=f"/loaded/{parts[1]}",
                                          background=BACKGROUND_CSS))
                self.reply(200, page.encode("utf-8"), "text/html; charset=utf-8")
            elif len(parts) == 2 and parts[0] == "table-socket" and table:
                ws = websocket.handshake(self)
                if ws:
                    table.serve(ws)
            elif len(parts) == 3 and parts[0] == "table-popup" and parts[2].isdigit() and table:
                recorder.record(("popup-requested", parts[1], int(parts[2])))
                page = table.popup_page(int(parts[2]))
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

        def handle_one_request(self):
            super().handle_one_request()
            self.requests += 1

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
        self.table = None
        # Behind the link its connections are the link's, opened when the
        # program's are: the link tells how the start page's came.
        handler = make_handler(self.recorder, lambda: self.token, lambda: self.table,
                               port != PORT)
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

    def __init__(self, listen_port, target_port, rtt, recorder):
        import asyncio
        self._asyncio = asyncio
        self.recorder = recorder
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

    async def _pipe(self, reader, writer, open_at, broken, first_data=None):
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
                if first_data and data:
                    first_data(data)
                    first_data = None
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
        opened = time.monotonic()
        # Nothing crosses before the handshake's round trip is over.
        open_at = self.loop.time() + self.rtt

        def first_data(data):
            # A start page asked for on a connection the program had opened
            # ahead (its engine's preconnect) is spared the handshake.
            line = data.split(b"\r\n", 1)[0].decode("latin-1").split()
            if len(line) >= 2 and line[1].startswith("/start/"):
                self.recorder.record(("start-connection", line[1].split("/")[2]),
                                     (0, time.monotonic() - opened))
        try:
            server_reader, server_writer = await asyncio.open_connection(HOST, self.target_port)
        except (OSError, asyncio.CancelledError):
            client_writer.close()
            return

        def broken():
            # One side went away: so does the other, as over a real link.
            for w in (client_writer, server_writer):
                with contextlib.suppress(Exception):
                    w.close()

        try:
            await asyncio.gather(self._pipe(client_reader, server_writer, open_at, broken,
                                            first_data),
                                 self._pipe(server_reader, client_writer, open_at, broken))
        except (ConnectionError, OSError):
            pass
        except asyncio.CancelledError:
            # The link closing with the connection open: it ends as if it
            # had ended itself, or Python 3.11's stream callback prints the
            # cancellation as an error.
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
            self.link = SlowLink(PORT, BEHIND_LINK_PORT, LINK_RTT, self.recorder)
        else:
            self.server = BenchServer(self.recorder, PORT)
        self.mode = slow

    @property
    def token(self):
        return self.server.token

    @token.setter
    def token(self, value):
        self.server.token = value

    @property
    def table(self):
        return self.server.table

    @table.setter
    def table(self, value):
        self.server.table = value

    def close(self):
        if self.link:
            self.link.close()
            self.link = None
        if self.server:
            self.server.close()
            self.server = None
        self.mode = None
