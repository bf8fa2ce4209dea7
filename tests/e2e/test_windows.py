"""The descriptor's menus driven from the keyboard through their access keys:
BLANK entries open pop-up windows of the size the server gave, SELF entries
load into the main window."""

import unittest

from harness import APP_TITLE, BASE, E2ECase, Reply, page, stays, wait_until

POPUP_CORNER = (194, 132)


def url(name):
    return "%s/pages/%s.html" % (BASE, name)


PAGES = {
    "/pages/start.html": page("Salon"),
    "/pages/masa.html": page("Masa 1"),
    "/pages/lobi.html": page("Lobi"),
    "/pages/kurallar.html": page("Oyun kurallari"),
    "/pages/diger.html": page("Diger"),
    "/pages/davet.html": Reply(200, b"<!DOCTYPE html><title>Davet</title>"
                               b"<script>onload = () => window.open('/pages/masa.html')</script>",
                               content_type="text/html"),
}

# Menu bar: Zelvan (Z), Oyunlar (O), Yardim (Y). "Oyunlar" lists its items in
# reverse: Lobi (marked L), Masa (automatic M), Diger (automatic D). "Davet"
# loads a page that opens a pop-up of its own.
DESCRIPTOR = "".join(line + "\n" for line in [
    "Menu=Oyunlar",
    "MenuItem=Diger,Action=%s,Target=Blank,Width=300,Height=300" % url("diger"),
    "MenuItem=Masa,Action=%s,Target=BLANK,Width=640,Height=420" % url("masa"),
    "MenuItem=&Lobi",
    "Action=" + url("lobi"),
    "Target=SELF",
    "Menu=Yardim",
    "MenuItem=Kurallar,Action=%s,Target=BLANK" % url("kurallar"),
    "Width=500,Height=360",
    "MenuItem=Davet,Action=%s,Target=SELF" % url("davet"),
    "AppWidth=1000",
    "AppHeight=700",
    "StartURL=" + url("start"),
])


class MenuItems(E2ECase):

    def setUp(self):
        super().setUp()
        self.start_on_page(DESCRIPTOR, PAGES, "Salon")
        self.client.wait_outer_size(self.main, (1000, 700))

    def open_popup(self, menu_key, item_key, title):
        """Opens the entry's pop-up and waits for its page's caption."""
        before = set(self.client.popups())
        caption = "%s - %s" % (APP_TITLE, title)
        with self.display.frames() as framed:
            self.client.choose(self.main, menu_key, item_key)
            wait_until(lambda: [w for w in set(self.client.popups()) - before
                                if w.title(default="") == caption],
                       "a pop-up window from Alt+%s %s, titled %r" % (menu_key, item_key, caption))
            new = set(self.client.popups()) - before
            self.assertEqual(len(new), 1, new)
            popup = new.pop()
            # It appears once: its page does not have its native window recreated.
            self.assertEqual([hex(w) for w in framed.windows()], [hex(popup.id)])
        return popup

    def assert_popup(self, popup, title, size):
        self.client.wait_title(popup, "%s - %s" % (APP_TITLE, title))
        geometry = self.client.wait_outer_size(popup, size)
        self.assertEqual(geometry[:2], POPUP_CORNER)
        self.assertTrue(popup.in_client_list())

    def test_blank_items_open_popups_of_their_size(self):
        cases = [
            ("o", "m", "Masa 1", (640, 420)),
            ("y", "k", "Oyun kurallari", (500, 360)),
        ]
        opened = []
        for menu_key, item_key, title, size in cases:
            popup = self.open_popup(menu_key, item_key, title)
            self.assert_popup(popup, title, size)
            opened.append((popup, title))
        # Both stay open, each with its own caption; the main window keeps its own.
        for popup, title in opened:
            self.assertTrue(popup.mapped())
            self.assertEqual(popup.title(), "%s - %s" % (APP_TITLE, title))
        self.assertEqual(self.main.title(), "%s - Salon" % APP_TITLE)
        self.assertTrue(self.main.mapped())

    def test_a_pages_own_popup_appears_once(self):
        popup = self.open_popup("y", "d", "Masa 1")
        self.client.wait_title(self.main, "%s - Davet" % APP_TITLE)
        self.assertTrue(popup.mapped())

    def test_self_item_loads_into_main_window(self):
        self.client.choose(self.main, "o", "l")
        self.client.wait_title(self.main, "%s - Lobi" % APP_TITLE)
        self.assertEqual(len(self.server.requested("/pages/lobi.html")), 1)
        self.assertEqual(self.client.popups(), [])
        self.client.wait_outer_size(self.main, (1000, 700))

    def test_target_of_other_case_does_nothing(self):
        self.client.choose(self.main, "o", "d")
        stays(lambda: not self.client.popups() and not self.server.requested("/pages/diger.html"),
              "no pop-up and no request for the entry's page", 1.5)
        self.assertEqual(self.main.title(), "%s - Salon" % APP_TITLE)

    def test_closed_popup_hides_and_next_choice_opens_a_fresh_one(self):
        first = self.open_popup("o", "m", "Masa 1")
        self.assert_popup(first, "Masa 1", (640, 420))
        first.close_box()
        wait_until(lambda: not first.mapped(), "the closed pop-up to leave the screen")
        self.assertFalse(first.in_client_list())
        # Closing a pop-up asks nothing and leaves the client running.
        self.assertEqual(self.client.boxes(), [])
        self.assertTrue(self.client.running())

        second = self.open_popup("o", "m", "Masa 1")
        self.assertNotEqual(second, first)
        self.assert_popup(second, "Masa 1", (640, 420))
        self.assertFalse(first.mapped())
        self.assertEqual(len(self.server.requested("/pages/masa.html")), 2)


if __name__ == "__main__":
    unittest.main()
