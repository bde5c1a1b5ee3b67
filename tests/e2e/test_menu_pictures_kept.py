"""A button picture the suite cannot read (damaged, of another kind, too
large) is shown as the default picture; the menu editor's save must leave the
user's file as it is and the menu keep referring to it, in this process and
in the next, also when the menu is saved under another name. So must it leave
a picture it read and shows cut (an "on" picture larger than the "off"
picture). A picture the user chose in the editor is written. Driven with the
suite as scripts/run loads it."""

import os
import struct

import harness
from harness import suite_modules

EDITOR = "Corvane Q9Z4 Men*"
PANEL = "CV2007 Menu*"
BOUND = (64 << 20) + (64 << 10)


def bmp24(rgb, side=24):
    row = (side * 3 + 3) // 4 * 4
    pixels = b"".join(bytes((rgb[2], rgb[1], rgb[0])) * side + b"\0" * (row - side * 3) for _ in range(side))
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, 0, 0, 0, 0, 0) + pixels)


def colour_of(data):
    """The colour (r, g, b) of the first pixel of a 24-bit bitmap file."""
    offset = struct.unpack_from("<I", data, 10)[0]
    plain = data[:2] == b"BM" and struct.unpack_from("<H", data, 28)[0] == 24
    return tuple(data[offset + 2 - i] for i in range(3)) if plain else None


RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)

# Pictures the reader refuses, each a kind of its own.
DAMAGED = b"BM" + struct.pack("<IHHI", 9999, 0, 0, 54) + b"\x28\0\0\0\x18"  # cut short in its header
FOREIGN = b"GIF89a\x18\x00\x18\x00\x80\x00\x00" + bytes(range(40))  # a picture of another kind

MENU = ("Corvane Q9Z4 Menu\n5.30.0\n3\n0 0 200 60\n\n\n"
        'T\t0\t0\t"_line 0,0 10,10 "\t"Linie"\t5\t0\t0\n'
        'T\t0\t0\t"_circle 5,5 2 "\t"Kreis"\t6\t26\t0\n'
        'T\t0\t0\t"_redraw "\t"Neu"\t7\t52\t0\n')


class MenuPicturesKept(harness.E2ETest):
    prefix = "cv-e2e-menu-pictures-"

    def bytes_of(self, relative):
        with open(self.drive(relative), "rb") as f:
            return f.read()

    def setUp(self):
        super().setUp()
        self.put("m\\a.cvm", MENU.encode("cp1252"))
        self.put("m\\a.cvm_bitmaps\\0005_off.bmp", DAMAGED)
        self.put("m\\a.cvm_bitmaps\\0005_on.bmp", bmp24(GREEN, 48))  # shown cut to 24 x 24
        self.put("m\\a.cvm_bitmaps\\0006_off.bmp", bmp24(RED))
        self.put("m\\a.cvm_bitmaps\\0006_on.bmp", FOREIGN)
        self.put("m\\a.cvm_bitmaps\\0007_off.bmp", bmp24(RED))
        start = ': START_MAIN_MENU "C:\\\\m\\\\a.cvm" ;\n: BITMAP_EDITOR "fakebitmapeditor" ;\n'
        self.put("Users\\corvane\\.Q9Z4ui-x64.f83", start.encode("cp1252"))

    def edit(self, steps, save_as="", menu=None):
        """Opens the menu editor on the main panel, runs the steps, saves the
        menus under the given name (the proposed one when empty) and closes."""
        lines = []
        if menu:
            lines += ["CRVNLOADMAINMENU", menu]
        lines += ["UIACTION", PANEL, "mouse 1001 rdown 5 5 ctrl"] + steps
        lines += ["UIACTION", EDITOR, "press 1024", save_as] + (["Yes"] if not save_as else [])
        lines += ["UIACTION", EDITOR, "press 1025"]
        r = self.cvhost(suite_modules() + ["--script", self.script("s.scr", lines)])
        self.assertRan(r)
        return r

    def select(self, button):
        return ["UIACTION", PANEL, "mouse %d down 5 5" % button, "UIACTION", PANEL, "mouse %d up 5 5" % button]

    def describe(self, button, text):
        return self.select(button) + ["UIACTION", EDITOR, "set 1037 " + text, "UIACTION", EDITOR, "press 1015"]

    def test_pictures_not_read_survive_saves_in_place_and_under_another_name(self):
        # The third button's "on" picture is too large to be read.
        large = self.put("m\\a.cvm_bitmaps\\0007_on.bmp", b"BM")
        os.truncate(large, BOUND + 1)
        kept = {"0005_off.bmp": DAMAGED, "0006_on.bmp": FOREIGN, "0005_on.bmp": bmp24(GREEN, 48),
                "0006_off.bmp": bmp24(RED)}
        # Another button's description changed, the menus saved under the proposed name.
        r = self.edit(self.describe(1003, "Neuzeichnen"))
        with open(self.drive("m\\a.cvm"), encoding="cp1252") as f:
            saved = f.read()
        self.assertIn('"Neuzeichnen"\t7\t52\t0', saved, r.stdout[-3000:])
        for name, data in kept.items():
            self.assertEqual(self.bytes_of("m\\a.cvm_bitmaps\\" + name), data, name)
        self.assertEqual(os.path.getsize(large), BOUND + 1)
        self.assertEqual(self.bytes_of("m\\a.cvm_bitmaps\\0007_on.bmp")[:2], b"BM")
        self.assertIn('"Linie"\t5\t', saved)
        self.assertIn('"Kreis"\t6\t', saved)

        # A second process reads the saved menu and saves it under another name:
        # the new menu's folder holds the same files, the old one is untouched.
        os.truncate(large, 2)  # the copy under the new name is checked, not its size
        kept["0007_on.bmp"] = b"BM"
        r = self.edit(self.describe(1002, "Kreis2"), save_as="C:\\m\\b.cvm")
        with open(self.drive("m\\b.cvm"), encoding="cp1252") as f:
            saved = f.read()
        self.assertIn('"Kreis2"\t6\t26\t0', saved, r.stdout[-3000:])
        self.assertIn('"Linie"\t5\t', saved)
        for name, data in kept.items():
            self.assertEqual(self.bytes_of("m\\a.cvm_bitmaps\\" + name), data, name)
            self.assertEqual(self.bytes_of("m\\b.cvm_bitmaps\\" + name), data, name)

    def test_a_picture_the_user_chose_replaces_the_one_not_read(self):
        # The first button's "on" picture is edited (its damaged "off" picture
        # is not); the second button's unreadable "on" picture is replaced.
        steps = (self.select(1001) + ["UIACTION", EDITOR, "press 1013", "UIACTION", EDITOR, "press 1015"]
                 + self.select(1002) + ["UIACTION", EDITOR, "press 1013", "UIACTION", EDITOR, "press 1015"])
        r = self.edit(steps)
        out = r.stdout[-3000:]
        self.assertEqual(self.bytes_of("m\\a.cvm_bitmaps\\0005_off.bmp"), DAMAGED, out)
        self.assertEqual(colour_of(self.bytes_of("m\\a.cvm_bitmaps\\0005_on.bmp")), BLUE, out)
        self.assertEqual(colour_of(self.bytes_of("m\\a.cvm_bitmaps\\0006_on.bmp")), BLUE, out)
        self.assertEqual(colour_of(self.bytes_of("m\\a.cvm_bitmaps\\0006_off.bmp")), RED, out)

        # In the next process the chosen picture is read and shown, and a save
        # keeps the damaged one.
        r = self.edit(self.describe(1003, "Neuzeichnen"))
        self.assertEqual(self.bytes_of("m\\a.cvm_bitmaps\\0005_off.bmp"), DAMAGED, r.stdout[-3000:])
        self.assertEqual(colour_of(self.bytes_of("m\\a.cvm_bitmaps\\0006_on.bmp")), BLUE)


if __name__ == "__main__":
    harness.main()
