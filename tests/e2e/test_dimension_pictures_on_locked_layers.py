"""A dimension drawn on a locked current layer, with every module of the
suite loaded (as scripts/run loads them): its picture (the block it shows
through) is remade as the dimension is made, and holds the dimension once,
its text at the dimension's text middle, as on an unlocked layer; so it
stays after U and REDO and across a save."""

import harness
from harness import suite_modules
from ezdxf.math import Vec3

GEOMETRY = ["_line", "0,-40", "80,-40", "", "_circle", "150,0", "20"]
LOCK = ["-LAYER", "M", "L2", "S", "0", "LO", "L2", "", "-LAYER", "M", "L2", ""]
UNLOCKED = ["-LAYER", "M", "L2", ""]
# A chain of two, a two-point dimension and a diameter.
DIMENSIONS = ["cv 1000 29 x", "0,0", "50,0", "25,20", "100,0", "^C",
              "cv 1000 24 x", "0,-40", "80,-40", "40,-60", "^C", "^C",
              "cv 1000 25 x", "170,0", "190,20", "^C", "^C"]


def pictures(doc):
    """Each dimension's picture: its pieces (kind and rounded points) in
    the order of the dimensions."""
    out = []
    for dim in doc.modelspace().query("DIMENSION"):
        pieces = []
        for e in doc.blocks[dim.dxf.geometry]:
            points = [e.dxf.get(n) for n in ("start", "end", "insert", "center") if e.dxf.hasattr(n)]
            pieces.append((e.dxftype(), [tuple(round(c, 6) + 0.0 for c in p) for p in points]))
        out.append(pieces)
    return out


class DimensionPicturesOnLockedLayers(harness.E2ETest):
    prefix = "cv-e2e-locked-pictures-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def assertTextsAtMiddles(self, doc, out):
        for dim in doc.modelspace().query("DIMENSION"):
            texts = [t for t in doc.blocks[dim.dxf.geometry] if t.dxftype() in ("TEXT", "MTEXT")]
            self.assertEqual(len(texts), 1, out)
            self.assertLess(Vec3(texts[0].dxf.insert).distance(Vec3(dim.dxf.text_midpoint)), 1e-6, out)

    def test_a_picture_on_a_locked_current_layer_shows_its_dimension_once(self):
        _, free = self.session("free", GEOMETRY + UNLOCKED + DIMENSIONS)
        expected = pictures(free)
        self.assertEqual(len(expected), 4)
        dwg = self.path("locked.dwg")
        out, states = self.run_states(GEOMETRY + LOCK + DIMENSIONS + ["@made", "_u", "@undone", "_redo", "@redone"],
                                      extra=["--save", dwg])
        # U takes the diameter back, REDO brings it again.
        for name, shown in (("made", expected), ("undone", expected[:3]), ("redone", expected)):
            with self.subTest(name):
                self.assertTrue(states[name].layers.get("L2").is_locked(), out)
                self.assertEqual(pictures(states[name]), shown, out)
                self.assertTextsAtMiddles(states[name], out)
        # Saved and opened in a second process.
        out, doc = self.session("reopened", [], open_dwg=dwg)
        self.assertEqual(pictures(doc), expected, out)
        self.assertTextsAtMiddles(doc, out)


if __name__ == "__main__":
    harness.main()
