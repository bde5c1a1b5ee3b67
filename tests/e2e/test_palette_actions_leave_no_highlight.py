"""A move or copy that the group editor palette starts, finished or cancelled,
leaves no group drawn highlighted (dashed), with every module scripts/run
loads: in the picture after the action, after Esc and REGEN; the palette's
other actions on the group (new origin cancelled, group block) likewise.
A group the user puts into the work list stays highlighted, as the work list
shows itself."""

import struct
import zlib

import harness
from harness import suite_modules

TITLE = "Corvane 2024  Gruppeneditor"
NUT = ["(C:fKelmonda)", "select libralist 0", "select varialist 1", "select valuelist 1", "ok", "100,100", "0"]
VIEW = ["_zoom", "_w", "0,0", "300,200"]


def on_nut(choice):
    """The palette's menu on the first group, and the choice made in it."""
    return ["UIACTION", TITLE, "expand 200 0", "UIACTION", TITLE, "rclick 200 0/0", "choose " + choice]


def picture_rows(path):
    """The rows of an 8-bit RGB or RGBA PNG as bytes of 3 or 4 bytes a pixel,
    and the bytes a pixel. A row the PNG repeats from the one above (most of a
    drawing's background) is taken whole."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], raw[start + 1:start + 1 + stride]
        if kind == 0 or (kind == 2 and not any(line)):
            row = bytes(line) if kind == 0 else prev
        else:
            out = bytearray(line)
            for i in range(stride):
                a = out[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                if kind == 1:
                    out[i] = (out[i] + a) & 255
                elif kind == 2:
                    out[i] = (out[i] + b) & 255
                elif kind == 3:
                    out[i] = (out[i] + (a + b) // 2) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    out[i] = (out[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            row = bytes(out)
        rows.append(row)
        prev = row
    return rows, channels


def dashed_columns(path):
    """The picture's columns in which something drawn along them shows gaps:
    a vertical edge drawn dashed. The background is the top-left pixel."""
    rows, channels = picture_rows(path)
    background = rows[0][:3]
    blank = rows[0]
    drawn = {}
    for y, row in enumerate(rows):
        if row == blank:
            continue
        for x in range(len(row) // channels):
            if row[x * channels:x * channels + 3] != background:
                drawn.setdefault(x, []).append(y)
    return sorted(x for x, ys in drawn.items() if len(ys) >= 20 and ys[-1] - ys[0] + 1 > len(ys))


class PaletteActionsLeaveNoHighlight(harness.E2ETest):
    prefix = "cv-e2e-gedhighlight-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_finished_and_cancelled_actions_leave_the_group_drawn_plainly(self):
        cases = [
            ("copy", on_nut("32779") + ["150,100", "", "^C"]),
            ("copy cancelled", on_nut("32779") + ["^C"]),
            ("move", on_nut("32786") + ["200,100", "", "^C"]),
            ("move cancelled", on_nut("32786") + ["^C"]),
            ("new origin cancelled", on_nut("32789") + ["^C"]),
            ("group block", on_nut("32783")),
        ]
        lines = NUT + VIEW
        for name, steps in cases:
            picture = self.path(name.replace(" ", "-") + ".png")
            regen = self.path(name.replace(" ", "-") + "-regen.png")
            lines += steps + ["PNGOUT", picture, "^C", "_regen", "PNGOUT", regen]
        # The user's own work list shows itself.
        listed = self.path("listed.png")
        lines += on_nut("32785") + ["PNGOUT", listed]
        out, _ = self.session("palette", lines)
        for name, _ in cases:
            for suffix in ("", "-regen"):
                with self.subTest(name + suffix):
                    self.assertEqual(dashed_columns(self.path(name.replace(" ", "-") + suffix + ".png")), [],
                                     out[-3000:])
        self.assertNotEqual(dashed_columns(listed), [])


if __name__ == "__main__":
    harness.main()
