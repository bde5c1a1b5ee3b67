"""The stand-in host's screen as a picture: cvhost --png / --svg and PNGOUT
draw the current view of a known drawing. Pictures are looked at through
stable facts only: their size, where the pixels that are not background lie,
and the SVG's elements."""

import os
import struct
import xml.etree.ElementTree as ET
import zlib

import harness
from harness import suite_modules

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

    def test_a_drag_and_a_highlight_show_while_the_command_runs(self):
        during, after = self.path("during.png"), self.path("after.png")
        script = self.script("jig.scr", [
            "_line", "0,0", "100,0", "100,50", "",
            "_zoom", "_e",
            # Highlight the right line, drag a green ring to the middle, take
            # a picture at the drag's prompt, then cancel the drag.
            "EDTESTJIG", "100,25", "~50,25", "'PNGOUT", during, "^C",
        ])
        r = self.cvhost(["--load", "edtestplugin", "--script", script, "--png", after])
        self.assertRan(r)
        self.assertIn("[edtestplugin] ring cancelled", r.stdout)

        def facts(path):
            width, height, rows = read_png(path)
            background = rows[0][0]
            marked = [(x, y) for y in range(height) for x in range(width) if rows[y][x] != background]
            right = max(x for x, _ in marked)
            edge = [(x, y) for x, y in marked if x >= right - 3]
            green = [(x, y) for x, y in marked if rows[y][x][1] > 150 and max(rows[y][x][0], rows[y][x][2]) < 90]
            return marked, edge, green

        marked, edge, green = facts(during)
        _, edge_after, green_after = facts(after)
        # The ring: green, round, 20 units across (a fifth of the 100-unit line), centred.
        self.assertGreater(len(green), 100)
        gx, gy = [x for x, _ in green], [y for _, y in green]
        xs = [x for x, _ in marked]
        span = max(xs) - min(xs)
        self.assertAlmostEqual((max(gx) - min(gx)) / span, 0.2, delta=0.02)
        self.assertAlmostEqual(max(gx) - min(gx), max(gy) - min(gy), delta=3)
        self.assertAlmostEqual((min(gx) + max(gx)) / 2 - min(xs), span / 2, delta=4)
        # The highlighted line is dashed while the command runs, whole afterwards;
        # the cancelled ring is gone.
        self.assertLess(len(edge), 0.85 * len(edge_after))
        self.assertEqual(green_after, [])

    def test_justified_texts_sit_by_their_point(self):
        png = self.path("texts.png")
        script = self.script("texts.scr", [
            "_line", "0,0", "100,0", "",
            # Top left: the text hangs below its point; bottom left: it stands above it.
            "_text", "_j", "_tl", "10,0", "5", "0", "Tagg",
            "_text", "_j", "_bl", "60,0", "5", "0", "Bygg",
            "_zoom", "_e",
        ])
        r = self.cvhost(["--script", script, "--png", png])
        self.assertRan(r)
        width, height, rows = read_png(png)
        background = rows[0][0]
        marked = [(x, y) for y in range(height) for x in range(width) if rows[y][x] != background]
        xs = [x for x, _ in marked]
        left, right = min(xs), max(xs)
        # The line is the row that holds most marked pixels.
        counts = {}
        for _, y in marked:
            counts[y] = counts.get(y, 0) + 1
        line = max(counts, key=counts.get)
        glyphs = [(x, y) for x, y in marked if abs(y - line) > 2]
        middle = (left + right) / 2
        first = [y for x, y in glyphs if x < middle]
        second = [y for x, y in glyphs if x > middle]
        self.assertGreater(len(first), 50)
        self.assertGreater(len(second), 50)
        self.assertTrue(all(y > line for y in first), "the top-aligned text lies below its point")
        self.assertTrue(all(y < line for y in second), "the bottom-aligned text lies above its point")

    def test_special_codes_show_as_their_signs(self):
        # A glyph each for what the codes show: the degree, diameter and plus-minus signs, a percent sign.
        cases = [("45%%d", "45°"), ("%%c20 %%p0.1 30%%d", "⌀20 ±0.1 30°"), ("100%%%", "100%"),
                 ("%%176C", "°C")]
        for typed, shown in cases:
            svg = self.path("codes.svg")
            script = self.script("codes.scr", ["_text", "0,0", "5", "0", typed, "_zoom", "_e"])
            self.assertRan(self.cvhost(["--script", script, "--svg", svg]))
            root = ET.parse(svg).getroot()
            glyphs = list(root.iter("{http://www.w3.org/2000/svg}use"))
            self.assertEqual(len(glyphs), len(shown), typed)

    def test_zoom_extents_holds_a_long_text_whole(self):
        png = self.path("long.png")
        script = self.script("long.scr", ["_text", "0,0", "5", "0", "WWWW Mengenübersicht MMMM", "_zoom", "_e"])
        self.assertRan(self.cvhost(["--script", script, "--png", png]))
        width, height, rows = read_png(png)
        background = rows[0][0]
        xs = [x for y in range(height) for x in range(width) if rows[y][x] != background]
        # The text fills the width inside the thin border, cut at neither side.
        self.assertGreater(min(xs), 5)
        self.assertLess(max(xs), width - 5)
        self.assertGreater(max(xs) - min(xs), 0.9 * width)

    def test_picture_in_a_missing_folder_fails(self):
        r = self.cvhost(["--png", self.path("no/such/folder/x.png")], stdin_text="")
        self.assertEqual(r.returncode, 1)
        self.assertIn("the folder does not exist", r.stderr)

    def test_outputs_land_beside_the_drawing_and_fail_in_one_wording(self):
        # PNGOUT's and DXFOUT's default names lie beside the saved drawing;
        # a write that fails says why in the same words.
        proj = os.path.join(self.root, "drives", "c", "proj")
        os.makedirs(proj)
        self.assertRan(self.cvhost(["--script", self.script("make.scr", ["_line", "0,0", "10,5", "",
                                                                          "SAVEAS", "C:\\proj\\teil.dwg"])]))
        for command, ext in [("PNGOUT", "png"), ("DXFOUT", "dxf")]:
            with self.subTest(command=command):
                drawing = os.path.join(proj, "teil.dwg")
                r = self.cvhost(["--open", drawing, "--script", self.script("out.scr", [command, "", ""])])
                self.assertRan(r)
                self.assertTrue(os.path.isfile(os.path.join(proj, "teil." + ext)), r.stdout + r.stderr)
                os.makedirs(os.path.join(proj, "im-weg." + ext))
                r = self.cvhost(["--open", drawing, "--script",
                                 self.script("fail.scr", [command, "C:\\proj\\im-weg." + ext])])
                self.assertIn("Unable to write C:\\proj\\im-weg." + ext + ": a folder of that name is in the way",
                              r.stdout + r.stderr)

    def test_multiline_texts_lie_inside_their_extents(self):
        # The engine's multiline texts (with the modules scripts/run loads):
        # one of three paragraphs, one wrapped at a width; ZOOM E fits their
        # extents to the view, and the picture shows every line inside them.
        # (what is typed, the lines shown)
        cases = [(["cv 20 23 x", "0,0", "Erste Zeile\\PZweite Zeile\\PDritte Zeile", "^C"], 3),
                 (["cv 1000 80 x", "0,0", "30,-20",
                   "Ein langer Text, der in dieser Breite auf mehrere Zeilen umbrochen wird", "^C"], 3)]
        for typed, lines in cases:
            with self.subTest(typed=typed[0]):
                png = self.path("mtext.png")
                script = self.script("mtext.scr", typed + ["_zoom", "_e", "PNGOUT", png])
                r = self.cvhost(suite_modules() + ["--script", script])
                self.assertRan(r)
                width, height, rows = read_png(png)
                background = rows[0][0]
                inked = [y for y in range(height) if any(p != background for p in rows[y])]
                xs = [x for y in inked for x in range(width) if rows[y][x] != background]
                # Inside the view's thin border on every side, cut nowhere.
                self.assertGreater(min(xs), 2, r.stdout)
                self.assertLess(max(xs), width - 3, r.stdout)
                self.assertGreater(min(inked), 2, r.stdout)
                self.assertLess(max(inked), height - 3, r.stdout)
                # Bands of inked rows: at least the lines the text has.
                bands = sum(1 for i, y in enumerate(inked) if i == 0 or y != inked[i - 1] + 1)
                self.assertGreaterEqual(bands, lines, r.stdout)

    def test_oblique_and_lined_texts_show_as_the_host_shows_them(self):
        def ink(lines):
            png = self.path("t.png")
            self.assertRan(self.cvhost(["--script", self.script("t.scr", lines + ["_zoom", "_e"]), "--png", png]))
            width, height, rows = read_png(png)
            background = rows[0][0]
            return [[x for x in range(width) if rows[y][x] != background] for y in range(height)]

        # The left edge of the inked rows: straight down for upright strokes, leaning for slanted ones.
        def lean(lines):
            lefts = [min(row) for row in ink(lines) if row]
            return max(lefts) - min(lefts)

        upright = lean(["_text", "0,0", "10", "0", "IIII"])
        slanted = lean(["-STYLE", "Schraeg", "", "0", "1", "30", "", "", "_text", "0,0", "10", "0", "IIII"])
        self.assertGreater(slanted, upright + 10)
        # %%u and %%o draw a line under or over the text: one inked row runs its whole length.
        for code in ["", "%%u", "%%o"]:
            with self.subTest(code=code):
                rows = [row for row in ink(["_text", "0,0", "5", "0", code + "AbcWort"]) if row]
                full = max(max(row) for row in rows) - min(min(row) for row in rows)
                self.assertEqual(any(len(row) >= 0.9 * full for row in rows), code != "", code)

    def test_an_overline_runs_above_an_umlaut_s_dots(self):
        png = self.path("o.png")
        self.assertRan(self.cvhost(["--script", self.script("o.scr", [
            "_text", "0,0", "10", "0", "%%oÜBER Öl", "_zoom", "_e"]), "--png", png]))
        width, height, rows = read_png(png)
        background = rows[0][0]
        inked = [[x for x in range(width) if rows[y][x] != background] for y in range(height)]
        spans = [max(r) - min(r) if r else 0 for r in inked]
        full = max(spans)
        lined = [y for y in range(height) if inked[y] and len(inked[y]) >= 0.9 * full]
        self.assertTrue(lined, "no overline")
        # nothing above the line, and clear rows between it and the dots below
        first = min(y for y in range(height) if inked[y])
        self.assertEqual(first, lined[0])
        below = [y for y in range(lined[-1] + 1, height) if inked[y]]
        self.assertGreater(below[0] - lined[-1], 1, (lined, below[:5]))

    def test_a_part_s_hidden_attribute_definitions_are_not_drawn(self):
        # A standard part placed from the menu becomes a group whose attribute
        # definitions are hidden: the picture shows none of their texts; shown
        # for editing (its group made the actual one, then cv 1003 18 1), they
        # are drawn.
        part = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
                "set edb1 40", "ok", "100,50", "0"]
        for shown, edit in [(False, []), (True, ["cv 1000 46 x", "120,54", "cv 1003 18 1"])]:
            with self.subTest(shown=shown):
                svg = self.path("part.svg")
                r = self.cvhost(suite_modules() + ["--script", self.script("part.scr", part + edit + ["_zoom", "_e"]),
                                                   "--svg", svg])
                self.assertRan(r)
                glyphs = list(ET.parse(svg).getroot().iter("{http://www.w3.org/2000/svg}use"))
                self.assertEqual(bool(glyphs), shown, r.stdout)


if __name__ == "__main__":
    harness.main()
