#!/usr/bin/env python3
"""The operator's check, the installed kind of program itself: the demo's
descriptor and a CR LF one, from a file, from standard input and from a
descriptor server on 127.0.0.1 that is asked as the client asks it.

    check_descriptor_test.py PROGRAM [unittest options]
"""

import http.server
import importlib.util
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else ""
TIMEOUT = 60

# The demo server's own descriptor, as `make demo` serves it.
_spec = importlib.util.spec_from_file_location("demo_server", ROOT / "demo" / "demo_server.py")
demo_server = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(demo_server)

# What the client's request carries besides Host (core/src/http_fetch.cpp).
CLIENT_HEADERS = {"Accept": "text/html, */*",
                  "User-Agent": "Mozilla/3.0 (compatible; Indy Library)"}


class DescriptorServer(http.server.ThreadingHTTPServer):
    """Answers every GET with `status` and `body`, and records the requests."""

    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), _Handler)
        self.status = 200
        self.body = b""
        self.requests = []
        self.base = "http://127.0.0.1:%d" % self.server_address[1]
        self._thread = threading.Thread(target=self.serve_forever, daemon=True)
        self._thread.start()

    def stop(self):
        self.shutdown()
        self.server_close()
        self._thread.join(timeout=5)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        # The target as sent: Python's own path has a leading "//" made "/".
        target = self.requestline.split()[1]
        self.server.requests.append((target, dict(self.headers.items())))
        body = self.server.body
        self.send_response(self.server.status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        pass


def run(*args, stdin=b""):
    """The program's exit status and its output as lines."""
    done = subprocess.run([PROGRAM, *args], input=stdin, capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout.decode("utf-8").splitlines(), done.stderr.decode()


def named(lines, name):
    """The output with the descriptor's name taken out, to compare the sources."""
    return [line.replace(name, "NAME", 1) if line.startswith(name) else line for line in lines]


class CheckDescriptorProgram(unittest.TestCase):
    def setUp(self):
        self.server = DescriptorServer()
        self.addCleanup(self.server.stop)
        self.folder = Path(tempfile.mkdtemp(prefix="zclient-check-"))
        self.demo = demo_server.build_descriptor(self.server.base).encode("ascii")

    def check_everywhere(self, descriptor, status, id_args=(), query="id=-1&version=2",
                         server_suffix=""):
        """Checks one descriptor from a file, on stdin and from the server
        (its address given with `server_suffix`): the same status and output
        from each; returns the file's output."""
        path = self.folder / "menu.txt"
        path.write_bytes(descriptor)
        from_file = run(str(path))
        from_stdin = run("-", stdin=descriptor)
        self.server.body = descriptor
        self.server.requests.clear()
        from_server = run(*id_args, self.server.base + server_suffix)

        address = self.server.base + "/zclient/menu.php?" + query
        self.assertEqual(len(self.server.requests), 1)
        target, headers = self.server.requests[0]
        self.assertEqual(target, "/zclient/menu.php?" + query)
        for name, value in CLIENT_HEADERS.items():
            self.assertEqual(headers.get(name), value)
        for code, lines, errors in (from_file, from_stdin, from_server):
            self.assertEqual(code, status, "\n".join(lines) + errors)
        expected = named(from_file[1], str(path))
        self.assertEqual(named(from_stdin[1], "<stdin>"), expected)
        self.assertEqual(named(from_server[1], address), expected)
        return from_file[1]

    def test_the_demo_descriptor_is_clean(self):
        # The server's address as an operator copies it, with its "/".
        lines = self.check_everywhere(self.demo, 0, server_suffix="/")
        page = self.server.base + "/pages/"
        self.assertIn('  start page "%slobby.html"' % page, lines)
        self.assertIn("  window 1100 x 760, frame included", lines)
        # The demo's own comment: "Oyun, as it shows: Kurallar, Lobi, ---, Skorlar, Profil".
        menu = lines.index('  menu "Oyun"')
        self.assertEqual([line.split('"')[1] for line in lines[menu + 1:menu + 6]],
                         ["Kurallar", "Lobi", "-", "Skorlar", "Profil"])
        self.assertRegex(lines[-1], r': 0 errors, 0 warnings: .*"Update GUI error\."$')

    def test_a_crlf_descriptor_fails_where_the_client_stops(self):
        crlf = self.demo.replace(b"\n", b"\r\n")
        lines = self.check_everywhere(crlf, 2, ("--id", "abc def"), "id=abc%20def&version=2")
        findings = [line for line in lines if ": warning: " in line or ": error: " in line]
        # Every line's CR, and the integers at lines' ends: the first is where the client stops.
        self.assertEqual(sum("[cr-line-end]" in line for line in findings), 10)
        errors = [line.split(": error: ")[0].rsplit(":", 2)[1:] for line in findings
                  if ": error: " in line]
        source = crlf.decode("ascii").split("\r\n")
        self.assertEqual([(int(n), source[int(n) - 1][int(c) - 1:]) for n, c in errors],
                         [(2, "760"), (4, "560"), (5, "420"), (10, "480")])
        self.assertIn("the client stops here", findings[1])
        self.assertRegex(lines[-1], r":2: 4 errors, 11 warnings: the client stops at line 2 ")

    def test_warnings_alone_exit_1(self):
        descriptor = b"Menu=Oyun\nMenuItem=Lobi,Action=about:blank,Target=blank\n"
        lines = self.check_everywhere(descriptor, 1, ("--id=abc",), "id=abc&version=2")
        findings = [line for line in lines if ": warning: " in line or ": error: " in line]
        self.assertEqual(len(findings), 1)
        self.assertIn(": warning: ", findings[0])
        self.assertTrue(findings[0].endswith("[target]"), findings[0])

    def test_what_is_not_checked(self):
        self.server.status = 404
        code, lines, _ = run(self.server.base)
        self.assertEqual(code, 2)
        self.assertRegex(lines[0], r"^http://127\.0\.0\.1:\d+/zclient/menu\.php\?id=-1&version=2: "
                                   r"error: the request failed \(HTTP status 404\): the client "
                                   r"shows \"Zelvan baglanti hatasi\.")
        for args in ((), ("a", "b"), (str(self.folder / "none.txt"),), ("--id",),
                     (self.server.base + "/zclient/menu.php",)):
            code, lines, errors = run(*args)
            self.assertEqual((code, lines), (3, []), args)
            self.assertIn("usage:", errors)


if __name__ == "__main__":
    if not PROGRAM:
        sys.exit("usage: check_descriptor_test.py PROGRAM [unittest options]")
    unittest.main()
