"""A suite's dimension (an angle between two lines, a two-point one) on the
current layer, which is locked, copied to the clipboard and pasted in the
world and in every UCS, with every module of the suite loaded: the copy is
the dimension moved, not turned, and in a UCS it is the world's paste laid
on the UCS (the copy written to the clipboard is laid in the UCS's frame
also where it lies on a locked layer; left in the world's, the paste turned
it a second time); also in a second process that reopens the drawing. A
drawing written out by WBLOCK in a UCS holds what one written in the world
holds."""

from ezdxf.math import Matrix44, Vec3

import harness
from harness import EVERY_UCS

# Layer L1 made, current and locked; two lines meeting at 0,0.
DRAW = ["_-layer", "_m", "L1", "_lo", "L1", "", "_line", "0,0", "100,0", "", "_line", "0,0", "60,80", ""]
# (case, the dimension's lines, a pick of it: typed in the frame).
DIMENSIONS = [
    ("angle", ["cv 1000 27 x", "50,0", "30,40", "40,60", "^C"], "40,60"),
    ("two points", ["cv 1000 24 x", "0,0", "100,0", "50,-20", "^C"], "30,-20"),
]
PASTE_AT = "-40,75"


def dimensions(doc, by=Matrix44()):
    """Each dimension as its layer and its defining points (its text's
    middle too) in the world, mapped by the matrix `by`."""
    out = []
    for e in doc.modelspace().query("DIMENSION"):
        points = [Vec3(e.dxf.get(n)) for n in ("defpoint", "defpoint2", "defpoint3", "defpoint4") if e.dxf.hasattr(n)]
        points.append(e.ocs().to_wcs(e.dxf.text_midpoint))
        if e.dxf.hasattr("defpoint5"):
            points.append(e.ocs().to_wcs(e.dxf.defpoint5))
        out.append((e.dxf.layer, tuple(tuple(by.transform(p)) for p in points)))
    return out


class ClipboardDimensionsOnALockedCurrentLayer(harness.E2ETest):
    prefix = "cv-e2e-clip-dims-ucs-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def paste(self, frame, dimension, pick):
        out, states = self.run_states(frame + DRAW + dimension + ["@drawn", "_copyclip", pick, "",
                                                                  "_pasteclip", PASTE_AT, "@pasted"])
        return out, states["drawn"], states["pasted"]

    def test_a_pasted_dimension_is_the_worlds_paste_laid_on_the_ucs(self):
        for case, dimension, pick in DIMENSIONS:
            _, drawn, pasted = self.paste([], dimension, pick)
            with self.subTest(case, frame="world"):
                drawn = dimensions(drawn)
                self.assertEqual(len(drawn), 1)
                # The copy is the dimension moved: each point by one vector.
                copy = [d for d in dimensions(pasted) if d != drawn[0]]
                self.assertEqual(len(copy), 1)
                self.assertEqual(copy[0][0], "L1")
                moves = [Vec3(q) - Vec3(p) for p, q in zip(drawn[0][1], copy[0][1])]
                self.assertTrue(all(m.isclose(moves[0], abs_tol=1e-6) for m in moves), moves)
            for name, (origin, x, y) in EVERY_UCS.items():
                with self.subTest(case, frame=name):
                    on_ucs = Matrix44.ucs(Vec3(x), Vec3(y), Vec3(x).cross(Vec3(y)), Vec3(origin))
                    expected = dimensions(pasted, on_ucs)
                    frame = harness.ucs_lines(origin, x, y)
                    out, _, made = self.paste(frame, dimension, pick)
                    self.assertEqual(harness.unmatched(dimensions(made), expected), [], out[-2500:])
                    if name == "about Y":
                        # Drawn and saved; copied and pasted by a second
                        # process that reopens the drawing in its UCS.
                        saved = self.path("drawn.dwg")
                        self.session("draw", frame + DRAW + dimension, save=saved)
                        out, again = self.session("again", ["_copyclip", pick, "", "_pasteclip", PASTE_AT],
                                                  open_dwg=saved)
                        self.assertEqual(harness.unmatched(dimensions(again), expected), [], out[-2500:])

    def test_a_dimension_written_out_in_a_ucs_is_the_one_written_in_the_world(self):
        # WBLOCK writes in the UCS's frame as the clipboard does: the
        # drawing, opened by a second process, is the world's. Moving the
        # written copies there notifies their dimension reactors in a
        # drawing that is gone when the command ends, which the command's
        # drawing must not take up.
        for case, dimension, pick in DIMENSIONS:
            written = {}
            for name, (origin, x, y) in [("world", ((0, 0, 0), (1, 0, 0), (0, 1, 0)))] + list(EVERY_UCS.items()):
                with self.subTest(case, frame=name):
                    path = self.path(f"{case} {name}.dwg")
                    frame = [] if name == "world" else harness.ucs_lines(origin, x, y)
                    self.session("write", frame + DRAW + dimension + ["_wblock", path, "", "10,5", pick, ""])
                    out, doc = self.session("read", [], open_dwg=path)
                    written[name] = dimensions(doc)
                    self.assertEqual(len(written[name]), 1, out[-2500:])
                    self.assertEqual(harness.unmatched(written[name], written["world"]), [], out[-2500:])

if __name__ == "__main__":
    harness.main()
