"""What the player sees: a small box in the middle of the screen, read back
from the X server as it shows it (GetImage on the root window, through
libX11), and the wait for the start page's own background to fill it."""

import array
import ctypes
import ctypes.util
import sys
import threading
import time

from .settings import BenchError

Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(-1).value
# XImage's byte orders; this machine's own is the one read in one piece.
LSB_FIRST, MSB_FIRST = 0, 1
NATIVE_ORDER = MSB_FIRST if sys.byteorder == "big" else LSB_FIRST


class _XImage(ctypes.Structure):
    # The head of Xlib's XImage, up to the colour masks: all this reads.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


def _channel(pixel, mask):
    """One colour channel of a pixel, 0-255, whatever the mask's width."""
    if not mask:
        return 0
    shift = (mask & -mask).bit_length() - 1
    top = mask >> shift
    return ((pixel & mask) >> shift) * 255 // top


class ScreenBox:
    """A width x height box of the screen at (x, y), on a connection of its own."""

    def __init__(self, display_name, x, y, width, height):
        name = ctypes.util.find_library("X11")
        if not name:
            raise BenchError("libX11 not found (Debian package libx11-6)")
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetPixel.restype = ctypes.c_ulong
        lib.XGetPixel.argtypes = [ctypes.POINTER(_XImage), ctypes.c_int, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._lib = lib
        self._lock = threading.Lock()
        self.x, self.y, self.width, self.height = x, y, width, height
        self._dpy = lib.XOpenDisplay(display_name.encode())
        if not self._dpy:
            raise BenchError(f"cannot open the display {display_name} to read the screen")
        self._root = lib.XDefaultRootWindow(self._dpy)

    def close(self):
        """Before the X server goes: Xlib ends the whole program when a
        connection it still uses is lost."""
        with self._lock:
            if self._dpy:
                self._lib.XCloseDisplay(self._dpy)
                self._dpy = None

    def pixels(self):
        """[(red, green, blue)] of the box, row by row, as the screen shows it."""
        lib = self._lib
        with self._lock:
            if not self._dpy:
                raise BenchError("the screen's connection is closed")
            image = lib.XGetImage(self._dpy, self._root, self.x, self.y, self.width,
                                  self.height, ALL_PLANES, Z_PIXMAP)
            if not image:
                raise BenchError(f"the X server gave no image of the box at "
                                 f"{self.x},{self.y}")
            try:
                im = image.contents
                masks = (im.red_mask, im.green_mask, im.blue_mask)
                if im.bits_per_pixel == 32 and im.byte_order == NATIVE_ORDER:
                    # The usual 24-bit screen: read the rows at once.
                    raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
                    words = array.array("I", raw)
                    stride = im.bytes_per_line // 4
                    values = [words[row * stride + col]
                              for row in range(im.height) for col in range(im.width)]
                else:
                    values = [lib.XGetPixel(image, col, row)
                              for row in range(im.height) for col in range(im.width)]
            finally:
                lib.XDestroyImage(image)
        return [tuple(_channel(v, mask) for mask in masks) for v in values]

    def filled_with(self, colour, tolerance):
        """Whether every pixel of the box is `colour`, give or take `tolerance` a channel."""
        return all(all(abs(a - b) <= tolerance for a, b in zip(p, colour))
                   for p in self.pixels())

    def mean(self):
        px = self.pixels()
        return tuple(round(sum(p[i] for p in px) / len(px)) for i in range(3))


class DrawnWatch:
    """Reads the box every `interval` seconds, from its making until the
    colour fills it; `at` is then the monotonic time of the read that saw it
    first (at most one interval, and the read itself, after it was drawn)."""

    def __init__(self, box, colour, tolerance, interval):
        self.box = box
        self.colour = colour
        self.tolerance = tolerance
        self.interval = interval
        self.at = None
        self.error = None
        self.reads = 0
        self.started = time.monotonic()
        self._stop = threading.Event()
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        try:
            while not self._stop.is_set():
                filled = self.box.filled_with(self.colour, self.tolerance)
                now = time.monotonic()
                self.reads += 1
                if filled:
                    self.at = now
                    return
                self._stop.wait(self.interval)
        except BenchError as e:
            self.error = str(e)
        finally:
            self._done.set()

    def wait(self, deadline, alive=lambda: True):
        """The time the box was seen filled, waiting until the monotonic
        `deadline`; None when it passes, `alive()` turns false or the
        screen could not be read."""
        while not self._done.wait(min(0.05, max(0.0, deadline - time.monotonic()))):
            if time.monotonic() >= deadline or not alive():
                return None
        return self.at

    def mean_interval(self):
        """Seconds between reads until the page was seen, as the machine let
        the reads run: the figure's resolution."""
        return (self.at - self.started) / self.reads if self.at and self.reads else None

    def stop(self):
        self._stop.set()
        self._thread.join(5)


def wait_clear(box, colour, tolerance, timeout):
    """Waits until the box shows anything but `colour` (the window of the run
    before is gone): True once it does, False if it still shows it after
    `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while box.filled_with(colour, tolerance):
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.05)
    return True
