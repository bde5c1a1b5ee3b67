"""Dimension chains, ordinate sets, dimension editing and measuring end to end
through "cv": continued and running chains by SubId and by their old pairs,
members added and removed, ordinate dimensions from one origin, dragged
dimension lines and texts taken back with undo, the measure alert and the
dimension override that CVTESTDIMOVR starts as the work-list service does.
The DXF holds the DIMENSION points, their DSTYLE overrides and the chain
reactors in the reactor lists."""

import math

import harness
from harness import suite_modules

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]
# A view over the whole work area, so that picks find what lies under them.
VIEW = ["_zoom", "_w", "0,0", "300,300"]


def xy(point):
    return tuple(round(c, 6) for c in tuple(point)[:2])


def reactors(doc, entity):
    """The handles and types of the objects in the entity's reactor list."""
    handles = entity.reactors.get() if entity.reactors else []
    return [(h, doc.entitydb[h].dxftype()) for h in handles if h in doc.entitydb]


def chain(doc, entity, kind):
    """The handle of the entity's chain reactor of the kind, or None."""
    found = [h for h, t in reactors(doc, entity) if t == kind]
    return found[0] if found else None


class DimChains(harness.E2ETest):
    prefix = "cv-e2e-dim-chains-"
    modules = MODULES

    def run_script(self, lines):
        return super().run_script(VIEW + lines)

    def dims(self, doc):
        return list(doc.modelspace().query("DIMENSION"))

    def test_continued_chain_stays_aligned(self):
        out, doc = self.run_script([
            "_line", "100,100", "100,50", "",
            "cv 1000 29 x", "~100,100", "100,100", "150,100", "125,120", "220,100", "^C",
            # the first member's dimension line dragged: the chain follows
            "cv 1000 26 x", "125,120", "125,140", "^C",
            # the same chart by its old pair
            "cv 20 57 x", "0,200", "40,200", "20,230", "90,200", "^C",
        ])
        dims = self.dims(doc)
        self.assertEqual(len(dims), 4, out)
        first, second = dims[0], dims[1]
        self.assertEqual([d.dxf.dimtype & 0xF for d in dims], [0, 0, 0, 0], out)
        self.assertEqual(xy(first.dxf.defpoint2), (100, 100))
        self.assertEqual(xy(first.dxf.defpoint3), (150, 100))
        self.assertEqual(xy(second.dxf.defpoint2), (150, 100))
        self.assertEqual(xy(second.dxf.defpoint3), (220, 100))
        # one dimension line, moved with the first member
        self.assertEqual([round(d.dxf.defpoint[1], 6) for d in dims[:2]], [140, 140], out)
        self.assertEqual([round(d.dxf.defpoint[1], 6) for d in dims[2:]], [230, 230], out)
        overrides = second.override().dimstyle_attribs
        self.assertEqual(overrides.get("dimse1"), 1, overrides)
        self.assertEqual(overrides.get("dimtmove"), 1, overrides)
        self.assertIsNone(first.override().dimstyle_attribs.get("dimse1"))
        reactor = chain(doc, first, "CV_CONTDIMREACTOR")
        self.assertIsNotNone(reactor, reactors(doc, first))
        self.assertEqual(chain(doc, second, "CV_CONTDIMREACTOR"), reactor)
        self.assertNotEqual(chain(doc, dims[2], "CV_CONTDIMREACTOR"), reactor)
        self.assertIn("CV_DIMENTREACTOR", [t for _, t in reactors(doc, first)])
        line = doc.modelspace().query("LINE")[0]
        self.assertIn("CV_ENTDIMREACTOR", [t for _, t in reactors(doc, line)])

    def test_running_chain_add_and_remove(self):
        out, doc = self.run_script([
            "_line", "100,100", "100,50", "",
            "cv 20 58 x", "~100,100", "100,100", "150,100", "125,120", "220,100", "^C",
            # added through the last member (picked at its own extension line):
            # from the same base
            "cv 1000 64 x", "220,110", "260,100", "^C",
            # the second member leaves the chain (Enter means yes); the third
            # is asked and kept
            "cv 1000 89 x", "220,110", "", "260,110", "Nein", "^C",
        ])
        self.assertIn("Aus der Kette entfernen?", out)
        dims = self.dims(doc)
        self.assertEqual(len(dims), 3, out)
        self.assertEqual([xy(d.dxf.defpoint2) for d in dims], [(100, 100)] * 3, out)
        self.assertEqual([xy(d.dxf.defpoint3) for d in dims], [(150, 100), (220, 100), (260, 100)], out)
        self.assertEqual([round(d.dxf.defpoint[1], 6) for d in dims], [120, 120, 120], out)
        reactor = chain(doc, dims[0], "CV_NCDIMREACTOR")
        self.assertIsNotNone(reactor, reactors(doc, dims[0]))
        self.assertIsNone(chain(doc, dims[1], "CV_NCDIMREACTOR"), reactors(doc, dims[1]))
        self.assertEqual(chain(doc, dims[2], "CV_NCDIMREACTOR"), reactor)
        overrides = dims[2].override().dimstyle_attribs
        self.assertEqual(overrides.get("dimse1"), 1, overrides)
        self.assertEqual(overrides.get("dimblk1"), "NONE", overrides)

    def test_ordinate_set(self):
        out, doc = self.run_script([
            "_line", "100,100", "50,100", "",
            "_line", "140,120", "160,120", "",
            "cv 1000 87 x", "~100,100", "100,100", "100,130", "~140,120", "140,120", "^C",
            # picked by its second member, one more from the same origin
            "cv 1000 88 x", "140,130", "180,150", "^C",
        ])
        dims = self.dims(doc)
        self.assertEqual(len(dims), 3, out)
        self.assertEqual([d.dxf.dimtype & 0xF for d in dims], [6, 6, 6], out)
        self.assertEqual([xy(d.dxf.defpoint) for d in dims], [(100, 100)] * 3, out)
        self.assertEqual([xy(d.dxf.defpoint2) for d in dims], [(100, 100), (140, 120), (180, 150)], out)
        # the leader ends level with the origin dimension's
        self.assertEqual([xy(d.dxf.defpoint3) for d in dims], [(100, 130), (140, 130), (180, 130)], out)
        reactor = chain(doc, dims[0], "CV_NCDIMREACTOR")
        self.assertIsNotNone(reactor)
        self.assertEqual([chain(doc, d, "CV_NCDIMREACTOR") for d in dims], [reactor] * 3)
        line = doc.modelspace().query("LINE")[0]
        # twice for the origin dimension, once for each further one
        self.assertEqual([t for _, t in reactors(doc, line)].count("CV_ENTDIMREACTOR"), 4, reactors(doc, line))

    def test_moves_are_undone(self):
        out, doc = self.run_script([
            "cv 1000 24 x", "0,0", "40,0", "20,20", "^C",
            # text moves with a leader; the dimension chart resumes and is cancelled
            "cv 1006 35 arg", "^C",
            "cv 1000 26 x", "20,20", "20,30", "^C",
            "cv 1000 30 x", "20,30", "30,45", "^C",
            "cv 1000 31 x", "30,45", "^C",
            "cv 1000 30 x", "20,30", "35,50", "^C",
        ])
        dims = self.dims(doc)
        self.assertEqual(len(dims), 1, out)
        dim = dims[0]
        self.assertEqual(round(dim.dxf.defpoint[1], 6), 30, out)
        self.assertEqual(xy(dim.dxf.text_midpoint), (35, 50), out)
        self.assertTrue(dim.dxf.dimtype & 128, out)
        self.assertEqual(dim.override().dimstyle_attribs.get("dimtmove"), 1)

        out, doc = self.run_script([
            "cv 1000 24 x", "0,0", "40,0", "20,20", "^C",
            "cv 1000 26 x", "20,20", "20,30", "^C",
            "cv 1000 30 x", "20,30", "30,45", "^C",
            "_u", "_u",
        ])
        dim = self.dims(doc)[0]
        self.assertEqual(round(dim.dxf.defpoint[1], 6), 20, out)
        self.assertFalse(dim.dxf.dimtype & 128, out)

    def test_measure(self):
        out, _ = self.run_script([
            "setvar", "DIMDEC", "3",
            "cv 1006 0 x", "2",
            "cv 1000 62 x", "0,0", "10,0", "^C",
            "cv 20 56 x", "0,0", "6,8", "^C",
        ])
        self.assertEqual(out.count("Gemessener Abstand:  20.000"), 2, out)

    def test_dimension_override_from_the_work_list_service(self):
        out, doc = self.run_script([
            "cv 1000 24 x", "0,0", "40,0", "20,20", "^C",
            "cv 1000 24 x", "0,100", "40,100", "20,120", "^C",
            "cv 1000 24 x", "0,200", "40,200", "20,220", "^C",
            "CVTESTDIMOVR", "20,120", "DIMSCALE", "3", "",
            "_redraw",
        ])
        self.assertIn("Enter dimension variable name to override", out)
        scales = [d.override().dimstyle_attribs.get("dimscale") for d in self.dims(doc)]
        self.assertEqual(scales, [None, 3, None], out)


def text_box(text):
    """The corners of a block TEXT's box (middle-aligned, as the host writes
    a dimension's text): figures 0.9 of the height wide and points and commas
    0.45 (a little more than the font's advances), the font's em high."""
    h = text.dxf.height
    half_w = 0.5 * h * sum(0.45 if c in ".," else 0.9 for c in text.dxf.text)
    half_h = 0.7 * h
    a = math.radians(text.dxf.rotation)
    u, v = (math.cos(a), math.sin(a)), (-math.sin(a), math.cos(a))
    x, y = tuple(text.dxf.align_point)[:2]
    return [(x + su * half_w * u[0] + sv * half_h * v[0], y + su * half_w * u[1] + sv * half_h * v[1])
            for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1))]


def crosses(box, a, b):
    """Whether the segment a-b enters the convex box (corners in order)."""
    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    edges = list(zip(box, box[1:] + box[:1]))
    inside = lambda p: all(side(q, r, p) > 0 for q, r in edges) or all(side(q, r, p) < 0 for q, r in edges)
    if inside(a) or inside(b):
        return True
    return any(side(a, b, q) * side(a, b, r) < 0 and side(q, r, a) * side(q, r, b) < 0 for q, r in edges)


class RunningChainTexts(harness.E2ETest):
    """A running chain drawn as a drafter does, with the modules scripts/run
    loads: each text stands along its own extension line beyond the
    dimension line, where no other extension line of the chain runs through
    it; so also in a second process that opens the saved drawing."""
    prefix = "cv-e2e-running-texts-"

    def check(self, doc, out):
        dims = list(doc.modelspace().query("DIMENSION"))
        self.assertEqual(len(dims), 4, out)
        blocks = [doc.blocks[d.dxf.geometry] for d in dims]
        texts = [t for b in blocks for t in b.query("TEXT")]
        self.assertEqual(sorted(t.dxf.text for t in texts), ["100.00", "150.00", "30.00", "50.00"], out)
        # the extension lines: the lines across the dimension line (y 40)
        ext = [(tuple(l.dxf.start)[:2], tuple(l.dxf.end)[:2]) for b in blocks for l in b.query("LINE")
               if abs(l.dxf.start[0] - l.dxf.end[0]) < 1e-9 and abs(l.dxf.start[1] - l.dxf.end[1]) > 1e-9]
        self.assertEqual(sorted({round(a[0], 6) for a, _ in ext}), [0, 30, 50, 100, 150], ext)
        for t in texts:
            box = text_box(t)
            hit = [(a, b) for a, b in ext if crosses(box, a, b)]
            self.assertEqual(hit, [], f"{t.dxf.text} at {tuple(t.dxf.align_point)[:2]}: {box}")
            # beyond the dimension line, along its own extension line
            self.assertGreater(min(y for _, y in box), 40, t.dxf.text)
            self.assertAlmostEqual(t.dxf.align_point[0], float(t.dxf.text), delta=0.8 * t.dxf.height)

    def test_texts_stand_clear_of_the_chains_extension_lines(self):
        modules = suite_modules()
        dwg = self.path("chain.dwg")
        r = self.cvhost(modules + ["--script", self.script("s.scr", VIEW + [
            "cv 1000 63 x", "0,0", "50,0", "25,40", "100,0", "30,0", "150,0", "^C",
        ]), "--dxf", self.path("a.dxf"), "--save", dwg])
        self.assertRan(r)
        self.check(harness.read_dxf(self.path("a.dxf")), r.stdout)
        r = self.cvhost(modules + ["--open", dwg, "--script", self.script("t.scr", ["_regen"]),
                                   "--dxf", self.path("b.dxf")])
        self.assertRan(r)
        self.check(harness.read_dxf(self.path("b.dxf")), r.stdout)


if __name__ == "__main__":
    harness.main()
