"""The stand-in host's screen as a picture: cvhost --png / --svg and PNGOUT
draw the current view of a known drawing. Pictures are looked at through
stable facts only: their size, where the pixels that are not background lie,
and the SVG's elements."""

import os
import struct
import xml.etree.ElementTree as ET
import zlib

import harness

DRAWING = [
    "_line", "0,0", "100,0", "100,50", "",
    "_circle", "50,25", "10",
    "_chprop", "_l", "", "_c", "1", "",      # the circle red
    "_text", "10,10", "5", "0", "Hallo Welt",
    "_zoom", "_e",
    "(grdraw (list 20 40) (list 80 40) 3)",  # a green transient vector
]


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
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
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


class Picture(harness.E2ETest):
    def test_png_and_svg_show_the_drawing_in_the_current_view(self):
        png, svg, cmd_png = self.path("v.png"), self.path("v.svg"), self.path("cmd.png")
        script = self.script("draw.scr", DRAWING + ["PNGOUT", cmd_png])
        r = self.cvhost(["--script", script, "--png", png, "--svg", svg])
        self.assertRan(r)

        for path in (png, cmd_png):
            width, height, rows = read_png(path)
            self.assertEqual((width, height), (1200, 800))
            background = rows[0][0]
            marked = [(x, y) for y in range(height) for x in range(width) if rows[y][x] != background]
            self.assertGreater(len(marked), 2000)
            xs, ys = [x for x, _ in marked], [y for _, y in marked]
            # Zoom extents: the drawing fills the width, inside a thin border.
            self.assertGreater(min(xs), 5)
            self.assertLess(max(xs), width - 5)
            self.assertGreater(max(xs) - min(xs), 0.9 * width)
            # 100 by 50 drawn at the width's scale: half as high as wide.
            self.assertAlmostEqual((max(ys) - min(ys)) / (max(xs) - min(xs)), 0.5, delta=0.03)
            # The circle's inside stays empty; the circle alone is red, and round.
            cx, cy = (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
            self.assertEqual(rows[cy][cx], background)
            red = [(x, y) for x, y in marked if rows[y][x][0] > 150 and max(rows[y][x][1:]) < 90]
            self.assertGreater(len(red), 200)
            rx, ry = [x for x, _ in red], [y for _, y in red]
            self.assertAlmostEqual(max(rx) - min(rx), max(ry) - min(ry), delta=3)
            self.assertAlmostEqual((min(rx) + max(rx)) / 2, cx, delta=3)

            # The transient vector lies on top, green, level and 60 units long.
            green = [(x, y) for x, y in marked if rows[y][x][1] > 150 and max(rows[y][x][0], rows[y][x][2]) < 90]
            gx, gy = [x for x, _ in green], [y for _, y in green]
            self.assertLessEqual(max(gy) - min(gy), 2)
            self.assertAlmostEqual((max(gx) - min(gx)) / (max(xs) - min(xs)), 0.6, delta=0.02)

        root = ET.parse(svg).getroot()
        ns = "{http://www.w3.org/2000/svg}"
        self.assertEqual(root.get("viewBox"), "0 0 1200 800")
        glyphs = [e for e in root.iter(ns + "use")]
        self.assertEqual(len(glyphs), len("Hallo Welt"))  # a glyph each, the blank too
        strokes = [e for e in root.iter(ns + "path") if "stroke:none" not in (e.get("style") or "")]
        self.assertGreaterEqual(len(strokes), 3)

    def test_picture_in_a_missing_folder_fails(self):
        r = self.cvhost(["--png", self.path("no/such/folder/x.png")], stdin_text="")
        self.assertEqual(r.returncode, 1)
        self.assertIn("the folder does not exist", r.stderr)


if __name__ == "__main__":
    harness.main()
