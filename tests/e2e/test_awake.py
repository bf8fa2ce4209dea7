"""A game that stays awake in the tray: a page's timer keeps its rate while
the client is hidden, so the table's clock and connection go on."""

import os
import time
import unittest

from harness import BASE, E2ECase, Reply, wait_until

# Long enough for the engine's own throttling of hidden pages, which begins
# some seconds after a page is hidden; ZCLIENT_AWAKE_SECONDS makes the same
# case a long measurement (scripts/awake-rates).
HIDDEN_SECONDS = float(os.environ.get("ZCLIENT_AWAKE_SECONDS", "20"))
TICK_MS = 250

TICKER = Reply(200, ("<!DOCTYPE html><html><head><title>Masa</title></head><body>"
                     "<script>let n = 0; setInterval(() => fetch('/tick?n=' + (++n)), %d);"
                     "</script></body></html>" % TICK_MS).encode(),
               content_type="text/html")

DESCRIPTOR = "AppWidth=800\nAppHeight=600\nStartURL=%s/masa.html\n" % BASE


class Awake(E2ECase):

    def ticks_between(self, start, end):
        return len([r for r in self.server.all_requests()
                    if r.path.startswith("/tick?") and start <= r.time < end])

    def rate(self, start, end):
        return self.ticks_between(start, end) / (end - start)

    def test_a_hidden_page_keeps_its_timer_rate(self):
        self.start_on_page(DESCRIPTOR, {"/masa.html": TICKER}, "Masa")
        wait_until(lambda: self.ticks_between(0, time.monotonic()) >= 4, "the page's ticks")
        start = time.monotonic()
        time.sleep(8)
        visible = self.rate(start, time.monotonic())

        self.client.tray_icon()
        self.client.choose(self.main, "z", "g")
        wait_until(lambda: not self.main.mapped(), "the main window to leave the screen")
        hidden_at = time.monotonic()
        windows = []
        while time.monotonic() - hidden_at < HIDDEN_SECONDS:
            time.sleep(10)
            now = time.monotonic()
            windows.append((now - hidden_at, self.rate(now - 10, now)))
        report = "visible %.2f/s; hidden: %s" % (
            visible, ", ".join("%.0fs %.2f/s" % w for w in windows))
        self.log(report)
        print("\ntimer rates (%d ms timer): %s" % (TICK_MS, report))
        self.assertGreater(visible, 0.7 * 1000 / TICK_MS)
        for after, rate in windows:
            self.assertGreater(rate, 0.7 * visible,
                               "throttled %.0f s after hiding: %s" % (after, report))
        self.assertTrue(self.client.running())


if __name__ == "__main__":
    unittest.main()
