"""The server's end of a WebSocket (RFC 6455), taken over from an HTTP
request of the benchmark's server: the handshake, text frames either way,
the client's masking, ping and pong, and the closing handshake. Enough for
the soak's game table; no extensions, no binary messages."""

import base64
import hashlib
import socket
import struct
import threading

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

TEXT, BINARY, CLOSE, PING, PONG, CONTINUATION = 0x1, 0x2, 0x8, 0x9, 0xA, 0x0
# Close codes: normal, protocol error, data that is not UTF-8, message too big.
NORMAL, PROTOCOL_ERROR, BAD_DATA, TOO_BIG = 1000, 1002, 1007, 1009
# A move or a report is a few dozen bytes: anything far bigger is a fault.
MAX_MESSAGE = 1 << 20


class Closed(Exception):
    """The connection ended: a close frame, the peer gone, or a protocol fault."""

    def __init__(self, code, why=""):
        super().__init__(f"{code} {why}".strip())
        self.code = code
        self.why = why


def accept_key(key):
    return base64.b64encode(hashlib.sha1((key + GUID).encode("ascii")).digest()).decode("ascii")


def handshake(handler):
    """Answers an upgrade request on a BaseHTTPRequestHandler with 101.

    Returns a WebSocket on the handler's connection, or None after answering
    400 when the request is no WebSocket opening handshake.
    """
    headers = handler.headers
    key = headers.get("Sec-WebSocket-Key", "")
    upgrade = headers.get("Upgrade", "").lower() == "websocket"
    connection = "upgrade" in [t.strip().lower() for t in headers.get("Connection", "").split(",")]
    try:
        sixteen = len(base64.b64decode(key, validate=True)) == 16
    except ValueError:
        sixteen = False
    if (handler.command != "GET" or not upgrade or not connection or not sixteen
            or headers.get("Sec-WebSocket-Version") != "13"):
        body = b"a WebSocket opening handshake was expected\n"
        handler.send_response(400)
        handler.send_header("Content-Length", str(len(body)))
        handler.send_header("Sec-WebSocket-Version", "13")
        handler.end_headers()
        handler.wfile.write(body)
        return None
    handler.send_response(101, "Switching Protocols")
    handler.send_header("Upgrade", "websocket")
    handler.send_header("Connection", "Upgrade")
    handler.send_header("Sec-WebSocket-Accept", accept_key(key))
    handler.end_headers()
    handler.wfile.flush()
    handler.close_connection = True
    return WebSocket(handler.connection, handler.rfile)


class WebSocket:
    """One open connection. `receive` is for one reading thread; the sending
    methods may be called from any thread."""

    def __init__(self, sock, rfile):
        self.sock = sock
        self.rfile = rfile
        self._send_lock = threading.Lock()
        self._closing = False  # our close frame is sent

    def _read(self, n):
        data = self.rfile.read(n)
        if len(data) != n:
            raise Closed(1006, "the connection ended without a close frame")
        return data

    def _frame(self):
        """(fin, opcode, payload) of the next frame from the client."""
        b0, b1 = self._read(2)
        fin, rsv, opcode = b0 & 0x80, b0 & 0x70, b0 & 0x0F
        masked, length = b1 & 0x80, b1 & 0x7F
        if rsv:
            raise self._fail(PROTOCOL_ERROR, "reserved bits set without an extension")
        if not masked:
            raise self._fail(PROTOCOL_ERROR, "a client's frame must be masked")
        if length == 126:
            (length,) = struct.unpack("!H", self._read(2))
        elif length == 127:
            (length,) = struct.unpack("!Q", self._read(8))
        if opcode >= CLOSE and (length > 125 or not fin):
            raise self._fail(PROTOCOL_ERROR, "a control frame is at most 125 bytes, unfragmented")
        if length > MAX_MESSAGE:
            raise self._fail(TOO_BIG, f"a frame of {length} bytes")
        mask = self._read(4)
        data = bytearray(self._read(length))
        for i in range(length):
            data[i] ^= mask[i & 3]
        return fin, opcode, bytes(data)

    def _fail(self, code, why):
        self.close(code, why)
        return Closed(code, why)

    def receive(self):
        """The next text message. Answers pings, skips pongs; raises Closed
        when the connection ends, after answering a close frame."""
        parts, kind = [], None
        while True:
            fin, opcode, payload = self._frame()
            if opcode == PING:
                self._send(PONG, payload)
                continue
            if opcode == PONG:
                continue
            if opcode == CLOSE:
                code = struct.unpack("!H", payload[:2])[0] if len(payload) >= 2 else 1005
                self.close(code if code != 1005 else NORMAL)
                raise Closed(code, payload[2:].decode("utf-8", "replace"))
            if opcode == CONTINUATION:
                if kind is None:
                    raise self._fail(PROTOCOL_ERROR, "a continuation with no message begun")
            elif opcode in (TEXT, BINARY):
                if kind is not None:
                    raise self._fail(PROTOCOL_ERROR, "a new message inside a fragmented one")
                kind = opcode
            else:
                raise self._fail(PROTOCOL_ERROR, f"unknown opcode {opcode:#x}")
            parts.append(payload)
            if sum(len(p) for p in parts) > MAX_MESSAGE:
                raise self._fail(TOO_BIG, "a message over the limit")
            if fin:
                if kind == BINARY:
                    raise self._fail(PROTOCOL_ERROR, "binary messages are not spoken here")
                try:
                    return b"".join(parts).decode("utf-8")
                except UnicodeDecodeError:
                    raise self._fail(BAD_DATA, "a text message that is not UTF-8")

    def _send(self, opcode, payload):
        # A server's frames are never masked.
        n = len(payload)
        if n < 126:
            head = struct.pack("!BB", 0x80 | opcode, n)
        elif n < 1 << 16:
            head = struct.pack("!BBH", 0x80 | opcode, 126, n)
        else:
            head = struct.pack("!BBQ", 0x80 | opcode, 127, n)
        with self._send_lock:
            if self._closing and opcode != CLOSE:
                raise Closed(1006, "closing")
            try:
                self.sock.sendall(head + payload)
            except OSError as e:
                raise Closed(1006, str(e))

    def send_text(self, text):
        self._send(TEXT, text.encode("utf-8"))

    def ping(self, payload=b""):
        self._send(PING, payload)

    def close(self, code=NORMAL, why=""):
        """Sends our close frame once; the peer's answer ends `receive`."""
        with self._send_lock:
            if self._closing:
                return
            self._closing = True
        try:
            self._send(CLOSE, struct.pack("!H", code) + why.encode("utf-8")[:123])
        except Closed:
            pass

    def shut(self):
        """Ends the connection at once, waking a thread blocked in `receive`."""
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
