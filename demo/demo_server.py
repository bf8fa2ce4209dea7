#!/usr/bin/env python3
"""A small descriptor server for trying the client on one machine.

It listens on 127.0.0.1 only and serves

  GET /zclient/menu.php?id=...&version=...   the demo menu descriptor
  GET /pages/<name>                          the pages in demo/pages/

and 404 for everything else. Every request is logged to stderr in one line.

    demo_server.py [--port N] [--start PAGE]

--port: default 8765; 0 picks a free port. --start: the page of demo/pages
the descriptor names as the start page (default lobby.html; welcome.html is
titled in Turkish letters, for the checks of the caption).

The first line on stdout is "PORT <n>", the port actually listened on, so a
script that asked for port 0 can read it. SIGTERM and SIGINT stop the server
cleanly with exit status 0.
"""

import argparse
import errno
import signal
import sys
import threading
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import urlsplit

HOST = "127.0.0.1"
DEFAULT_PORT = 8765
PAGES_DIR = Path(__file__).resolve().parent / "pages"
DESCRIPTOR_PATH = "/zclient/menu.php"
PAGES_PREFIX = "/pages/"

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
}


def build_descriptor(base: str, start: str = "lobby.html") -> str:
    """The demo descriptor for a server reachable at `base` (no trailing slash).

    The client inserts every item at the top of its menu, so each menu's items
    are listed here bottom first. Addresses carry neither "=" nor ",": both
    would cut a value short.
    """
    page = base + PAGES_PREFIX
    lines = [
        "StartURL=" + page + start,
        "AppWidth=1100,AppHeight=760",
        # Oyun, as it shows: Kurallar, Lobi, ---, Skorlar, Profil
        "Menu=Oyun",
        "MenuItem=Profil,Action=" + page + "profile.html,Target=BLANK,Width=760,Height=560",
        "MenuItem=Skorlar,Action=" + page + "scores.html,Target=BLANK,Width=520,Height=420",
        "MenuItem=-",
        # no Target: opens in the main window
        "MenuItem=Lobi,Action=" + page + "lobby.html",
        "MenuItem=Kurallar,Action=" + page + "rules.html,Target=SELF",
        # the client's own menu: Yardim goes above its built-in entries
        "Menu=Zelvan",
        "MenuItem=Yardim,Action=" + page + "help.html,Target=BLANK,Width=600,Height=480",
    ]
    return "".join(line + "\n" for line in lines)


def load_pages(directory: Path) -> dict:
    """Name -> (content type, bytes) for every servable file in `directory`.

    Read once at start; requests are answered from this table only, so no
    request path ever reaches the file system.
    """
    pages = {}
    for path in sorted(directory.iterdir()):
        content_type = CONTENT_TYPES.get(path.suffix)
        if content_type and path.is_file():
            pages[path.name] = (content_type, path.read_bytes())
    return pages


def printable(text: str) -> str:
    """`text` with control characters escaped, so one request stays one log line."""
    return "".join(c if c.isprintable() else "\\x%02x" % ord(c) if ord(c) < 256
                   else "\\u%04x" % ord(c) for c in text)


class DemoHandler(BaseHTTPRequestHandler):
    def version_string(self):
        return "ZelvanDemo/1.0"

    def do_GET(self):
        self._answer(send_body=True)

    def do_HEAD(self):
        self._answer(send_body=False)

    def _answer(self, send_body: bool):
        path = urlsplit(self.path).path
        if path == DESCRIPTOR_PATH:
            body = self.server.descriptor
            content_type = "text/plain"
        elif path.startswith(PAGES_PREFIX) and path[len(PAGES_PREFIX):] in self.server.pages:
            content_type, body = self.server.pages[path[len(PAGES_PREFIX):]]
        else:
            body = b"Not found\n"
            content_type = "text/plain"
            self._send(HTTPStatus.NOT_FOUND, content_type, body, send_body)
            return
        self._send(HTTPStatus.OK, content_type, body, send_body)

    def _send(self, status, content_type: str, body: bytes, send_body: bool):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    # One line per request: the status line's logging covers answers and
    # errors alike; the extra error line http.server writes is dropped.
    def log_request(self, code="-", size="-"):
        code = getattr(code, "value", code)
        line = printable(self.requestline) if hasattr(self, "requestline") else "-"
        sys.stderr.write("%s %s \"%s\" %s\n" % (self.log_date_time_string(),
                                                self.address_string(), line, code))
        sys.stderr.flush()

    def log_error(self, format, *args):
        pass


class DemoServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port: int, start: str = "lobby.html"):
        super().__init__((HOST, port), DemoHandler)
        self.port = self.server_address[1]
        base = "http://%s:%d" % (HOST, self.port)
        self.descriptor = build_descriptor(base, start).encode("ascii")
        self.pages = load_pages(PAGES_DIR)


def parse_port(text: str) -> int:
    try:
        port = int(text, 10)
    except ValueError:
        raise argparse.ArgumentTypeError("not a port number: %r" % text)
    if not 0 <= port <= 65535:
        raise argparse.ArgumentTypeError("port out of range: %d" % port)
    return port


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(
        description="Demo descriptor server for the Zelvan Okey client (listens on %s only)."
        % HOST)
    parser.add_argument("--port", type=parse_port, default=DEFAULT_PORT,
                        help="port to listen on (default %d; 0 picks a free one)" % DEFAULT_PORT)
    parser.add_argument("--start", default="lobby.html",
                        help="the page of demo/pages to start on (default lobby.html)")
    args = parser.parse_args(argv)
    if args.start not in load_pages(PAGES_DIR):
        parser.error("no page %r in %s" % (args.start, PAGES_DIR))

    try:
        server = DemoServer(args.port, args.start)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            print("demo_server: port %d on %s is already in use" % (args.port, HOST),
                  file=sys.stderr)
        else:
            print("demo_server: cannot listen on %s:%d: %s" % (HOST, args.port, error.strerror),
                  file=sys.stderr)
        return 1

    # shutdown() waits for serve_forever() to return, so a signal handler on
    # the serving thread hands it to a thread of its own.
    def stop(signum, frame):
        threading.Thread(target=server.shutdown, name="shutdown", daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    print("PORT %d" % server.port, flush=True)
    sys.stderr.write("demo_server: serving on http://%s:%d/ (descriptor %s)\n"
                     % (HOST, server.port, DESCRIPTOR_PATH))
    sys.stderr.flush()

    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        server.server_close()
    sys.stderr.write("demo_server: stopped\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
