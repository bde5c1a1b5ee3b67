"""Dimensions and geometry on locked layers, with every module of the suite
loaded (the build's corvane-modules.txt, as scripts/run loads them): a lock
guards geometry from edits, not from being dimensioned, so a dimension
links to locked geometry and follows it once the layer is unlocked; a
dimension on a locked layer keeps following its geometry."""

import harness
from harness import suite_modules


class DimLinksOnLockedLayers(harness.E2ETest):
    prefix = "cv-e2e-locked-links-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_dimensions_link_to_geometry_on_a_locked_layer(self):
        # The geometry on "Geo", locked before it is dimensioned on "Mass".
        # The dimension links to it as on an unlocked layer: once "Geo" is
        # unlocked and the geometry moved, it follows, in the session and
        # after a save in a second process.
        lines = ["_line", "0,0", "50,0", "", "_line", "0,0", "0,50", ""]
        # (case, geometry, the dimension request, the move of the geometry)
        cases = [
            ("two points", ["_line", "0,0", "100,0", ""], ["cv 1000 24 x", "0,0", "100,0", "50,-20", "^C", "^C"],
             ["_move", "50,0", "", "0,0", "0,-5"]),
            ("diameter", ["_circle", "0,0", "20"], ["cv 1000 25 x", "20,0", "40,20", "^C", "^C"],
             ["_move", "0,20", "", "0,0", "0,30"]),
            ("two lines", lines, ["cv 1000 27 x", "25,0", "0,35", "15,15", "^C", "^C"],
             ["_move", "0,40", "", "0,0", "10,0"]),
            ("three points", lines, ["cv 1000 28 x", "25,0", "0,35", "15,15", "^C", "^C"],
             ["_move", "0,40", "", "0,0", "10,0"]),
        ]

        def dims(doc):
            out = []
            for d in doc.modelspace().query("DIMENSION"):
                points = [n for n in ("defpoint", "defpoint2", "defpoint3", "defpoint4") if d.dxf.hasattr(n)]
                out.append((d.dxf.layer, [tuple(round(c, 6) + 0.0 for c in d.dxf.get(n))[:2] for n in points]))
            return out

        for case, geometry, request, move in cases:
            with self.subTest(case):
                draw = ["-LAYER", "M", "Geo", ""] + geometry + ["-LAYER", "M", "Mass", ""]
                locked = ["-LAYER", "LO", "Geo", ""]
                unlock = ["-LAYER", "U", "Geo", ""]
                _, before = self.session("before", draw + request)
                _, free = self.session("free", draw + request + move)
                expected = dims(free)
                self.assertNotEqual(expected, dims(before))
                out, doc = self.session("session", draw + locked + request + unlock + move)
                self.assertEqual(dims(doc), expected, out)
                dwg = self.path("linked.dwg")
                self.session("drawn", draw + locked + request, save=dwg)
                out, doc = self.session("reopened", unlock + move, open_dwg=dwg)
                self.assertEqual(dims(doc), expected, out)

    def test_a_dimension_on_a_locked_layer_keeps_following(self):
        # The line on "Geo", its dimension on "Mass", which is locked. The
        # line's pieces carry the links on, and edits made without the suite
        # are caught up at the next open; each crosses a save.
        draw = ["-LAYER", "M", "Geo", "", "_line", "0,0", "100,0", "",
                "-LAYER", "M", "Mass", "", "cv 1000 24 x", "0,0", "100,0", "50,-30", "^C", "^C",
                "-LAYER", "S", "Geo", "LO", "Mass", ""]
        move_piece = ["cv 1004 0 x", "10,0", "0,0", "-10,0", "@10,0", "^C"]
        # (case, the change and the process it runs in, the next session's
        #  lines, the measured points after it)
        cases = [
            ("divided", ["cv 1000 69 x", "70,0", "2", "^C"], self.modules, move_piece, ((-10, 0), (100, 0))),
            ("broken", ["_line", "50,-10", "50,10", "", "cv 1000 86 x", "50,5", "70,0", "^C"], self.modules,
             move_piece, ((-10, 0), (100, 0))),
            ("moved without the suite", [], [], ["_move", "100,0", "", "0,0", "0,-5"], ((0, -5), (100, -5))),
        ]
        for case, change, modules, then, ends in cases:
            with self.subTest(case):
                dwg = self.path("following.dwg")
                self.session("draw", draw + change, save=dwg)
                if modules:
                    out, doc = self.session("next", then, open_dwg=dwg)
                else:
                    self.session("bare", then, open_dwg=dwg, save=dwg, modules=[])
                    out, doc = self.session("next", [], open_dwg=dwg)
                    self.assertIn("1 Bemaßungen folgen der ohne Corvane geänderten Geometrie.", out)
                self.assertTrue(doc.layers.get("Mass").is_locked(), out)
                dim = doc.modelspace().query("DIMENSION")[0]
                self.assertEqual((tuple(dim.dxf.defpoint2)[:2], tuple(dim.dxf.defpoint3)[:2]), ends, out)


if __name__ == "__main__":
    harness.main()
