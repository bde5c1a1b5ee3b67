"""A menu file larger than the reader takes is refused whole, with the suite
as scripts/run loads it: nothing of it reaches the panel, so that the menu
editor's save cannot write it back cut short; the file stays as it was."""

import hashlib
import os

import harness
from harness import suite_modules

BOUND = 64 << 20
EDITOR = "Corvane Q9Z4 Men*"


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class MenuFileBounds(harness.E2ETest):
    prefix = "cv-e2e-menu-bounds-"

    def setUp(self):
        super().setUp()
        head = "Corvane Q9Z4 Menu\n5.30.0\n2\n0 0 200 60\n\n\n"
        menu = head + ('T\t0\t0\t"_line 0,0 10,10 "\t"Linie"\t0\t0\t0\n'
                       'T\t0\t0\t"_circle 5,5 2 "\t"Kreis"\t0\t26\t0\n')
        self.put("m\\a.cvm", menu.encode("cp1252"))
        # A menu whose second button lies past the bound, after blank lines
        # (which a menu may hold anywhere after its head).
        self.big = self.put("m\\big.cvm", (head + 'T\t0\t0\t"_line 0,0 1,1 "\t"Eins"\t0\t0\t0\n').encode("cp1252"))
        blank = b" " * 1023 + b"\n"
        with open(self.big, "ab") as f:
            f.write(blank * (BOUND // len(blank) + 1))
            f.write(b'T\t0\t0\t"_line 0,0 2,2 "\t"Zwei"\t0\t26\t0\n')
        self.assertGreater(os.path.getsize(self.big), BOUND)
        start = ': START_MAIN_MENU "C:\\\\m\\\\a.cvm" ;\n'
        self.put("Users\\corvane\\.Q9Z4ui-x64.f83", start.encode("cp1252"))

    def test_a_menu_over_the_bound_is_refused_and_never_saved_cut(self):
        before = digest(self.big)
        # Loaded, its first button changed in the menu editor and the menus
        # saved under the names the save proposes.
        script = self.script("s.scr", [
            "CRVNLOADMAINMENU", "C:\\m\\big.cvm",
            "UIACTION", "CV2007 Menu*", "mouse 1001 rdown 5 5 ctrl",
            "UIACTION", "CV2007 Menu*", "mouse 1001 down 5 5",
            "UIACTION", "CV2007 Menu*", "mouse 1001 up 5 5",
            "UIACTION", EDITOR, "press 1006",
            "UIACTION", EDITOR, "set 1004 _line^M0,0^M3,3^M^M",
            "UIACTION", EDITOR, "press 1015",
            "UIACTION", EDITOR, "press 1024", "", "Yes",
            "UIACTION", EDITOR, "press 1025"])
        r = self.cvhost(suite_modules() + ["--script", script, "--dxf", self.path("out.dxf")])
        self.assertRan(r)
        self.assertEqual(digest(self.big), before, r.stdout[-2000:])
        self.assertIn("Fatal: Die Menuedatei ist zu gross (mehr als %d Bytes), sie wird nicht gelesen: "
                      "C:\\m\\big.cvm" % BOUND, r.stdout)
        # The menu that was loaded stays, and it is what the editor saved.
        with open(self.drive("m\\a.cvm"), encoding="cp1252") as f:
            saved = f.read()
        self.assertIn('"_line^M0,0^M3,3^M^M"', saved)
        self.assertIn('"Kreis"', saved)

    def test_a_button_picture_over_the_bound_is_refused_by_name(self):
        head = "Corvane Q9Z4 Menu\n5.30.0\n1\n0 0 200 60\n\n\n"
        self.put("m\\p.cvm", (head + 'T\t0\t0\t"_line 0,0 1,1 "\t"Bild"\t5\t0\t0\n').encode("cp1252"))
        # A sparse file: a bitmap's signature, then nothing up to its size.
        picture = self.put("m\\p.cvm_bitmaps\\0005_off.bmp", b"BM")
        os.truncate(picture, BOUND + (1 << 20))
        r = self.cvhost(suite_modules() + ["--script", self.script("s.scr", [
            "CRVNLOADSUBMENU", "C:\\m\\p.cvm"])])
        self.assertRan(r)
        self.assertIn("Bilddatei zu gross (mehr als %d Bytes), nicht gelesen: C:\\m\\p.cvm_bitmaps\\0005_off.bmp"
                      % (BOUND + (64 << 10)), r.stdout)


if __name__ == "__main__":
    harness.main()
