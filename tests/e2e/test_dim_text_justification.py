"""The text position chosen in the dimension settings (code 34 of the
settings service) as the drawing shows it: a two-point dimension drawn after
it has its text centred, next to the first or the second extension line, or
turned along the one or the other, in the world and in a turned UCS, and so
also in a second process that opens the saved drawing."""

import math

import harness
from harness import suite_modules

# A view over the work area, so that picks find what lies under them.
VIEW = ["_zoom", "_w", "-100,-100", "200,200"]
SPAN = 60.0

# The settings' answer and what it asks of the text.
CHOICES = [("1", "centred"), ("2", "next to first"), ("3", "next to second"),
           ("4", "over first"), ("5", "over second")]
UCSES = [("world", [], 0.0), ("UCS Z 30", ["_ucs", "_z", "30"], 30.0)]


def dimension(choice, start, span, first):
    """The setting chosen, then a dimension of span along the UCS's x axis
    from start: the dimension chart started first, later resumed by the
    settings service."""
    x, y = start
    chart = ["cv 1000 24 x"] if first else []
    return ["cv 1006 34 " + choice] + chart + [f"{x},{y}", f"{x + span},{y}", f"{x + span / 2},{y + 20}", "^C"]


def frame(dim):
    """The dimension's first point on its dimension line, its direction and
    the direction away from the measured points."""
    x1, x2 = (tuple(dim.dxf.defpoint2)[:2], tuple(dim.dxf.defpoint3)[:2])
    d = (x2[0] - x1[0], x2[1] - x1[1])
    length = math.hypot(*d)
    u = (d[0] / length, d[1] / length)
    v = (-u[1], u[0])
    line = tuple(dim.dxf.defpoint)[:2]
    off = (line[0] - x1[0]) * v[0] + (line[1] - x1[1]) * v[1]
    if off < 0:
        v, off = (-v[0], -v[1]), -off
    return (x1[0] + v[0] * off, x1[1] + v[1] * off), u, v, length


class DimTextJustification(harness.E2ETest):
    prefix = "cv-e2e-dim-just-"

    def texts(self, doc):
        """For each dimension in drawing order: its text's place along and across
        its dimension line, the text's angle to that line, the length."""
        found = []
        for dim in doc.modelspace().query("DIMENSION"):
            texts = list(doc.blocks[dim.dxf.geometry].query("TEXT"))
            self.assertEqual(len(texts), 1, dim.dxf.handle)
            t = texts[0]
            p1, u, v, length = frame(dim)
            pos = tuple(t.dxf.align_point)[:2]
            rel = (pos[0] - p1[0], pos[1] - p1[1])
            along, across = rel[0] * u[0] + rel[1] * u[1], rel[0] * v[0] + rel[1] * v[1]
            turn = (t.dxf.rotation - math.degrees(math.atan2(u[1], u[0]))) % 180.0
            found.append((along, across, turn, length, t.dxf.height))
        return found

    def check(self, doc, out, label):
        places = self.texts(doc)
        self.assertEqual(len(places), 2 * len(CHOICES), out)
        for (choice, wanted), (along, across, turn, length, h) in zip(CHOICES, places):
            case = f"{label}, {wanted}: along {along:.3f}, across {across:.3f}, turned {turn:.1f}"
            self.assertAlmostEqual(length, SPAN, 6, case)
            if wanted in ("centred", "next to first", "next to second"):
                # along the dimension line, above it
                self.assertAlmostEqual(min(turn, 180 - turn), 0.0, 6, case)
                self.assertGreater(across, 0.0, case)
                self.assertLess(across, 2 * h, case)
            else:
                # turned along the extension line, beyond the dimension line
                self.assertAlmostEqual(turn, 90.0, 6, case)
                self.assertGreater(across, h, case)
            expected = {"centred": (SPAN / 2, SPAN / 2), "next to first": (h, SPAN / 4),
                        "next to second": (SPAN - SPAN / 4, SPAN - h), "over first": (-h, h),
                        "over second": (SPAN - h, SPAN + h)}[wanted]
            self.assertGreaterEqual(along, expected[0] - 1e-6, case)
            self.assertLessEqual(along, expected[1] + 1e-6, case)
        # A short dimension: the text next to an extension line goes outside it.
        for (choice, wanted), (along, across, turn, length, h) in zip(CHOICES, places[len(CHOICES):]):
            case = f"{label}, short, {wanted}: along {along:.3f}"
            if wanted == "next to first":
                self.assertLess(along, 0.0, case)
            elif wanted == "next to second":
                self.assertGreater(along, length, case)

    def test_text_sits_where_the_settings_put_it(self):
        modules = suite_modules()
        for label, ucs, _ in UCSES:
            with self.subTest(label):
                lines = VIEW + ucs
                for i, (choice, _) in enumerate(CHOICES):
                    lines += dimension(choice, (0, 30 * i), SPAN, i == 0)
                for i, (choice, _) in enumerate(CHOICES):
                    lines += dimension(choice, (100, 30 * i), 3, False)
                dwg = self.path(label + ".dwg")
                r = self.cvhost(modules + ["--script", self.script("s.scr", lines),
                                           "--dxf", self.path("a.dxf"), "--save", dwg])
                self.assertRan(r)
                self.check(harness.read_dxf(self.path("a.dxf")), r.stdout, label)
                r = self.cvhost(modules + ["--open", dwg, "--script", self.script("t.scr", ["_regen"]),
                                           "--dxf", self.path("b.dxf")])
                self.assertRan(r)
                self.check(harness.read_dxf(self.path("b.dxf")), r.stdout, label + ", reopened")


if __name__ == "__main__":
    harness.main()
