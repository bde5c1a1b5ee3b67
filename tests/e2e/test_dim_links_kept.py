"""Dimensions that keep their linked points where nothing moved them, with
every module of the suite loaded (the build's corvane-modules.txt, as
scripts/run loads them): each linear kind moved on its own, and continued
dimensions across a save and an open in a second process."""

import harness
from test_dim_links_follow import dimensions, xy
from harness import suite_modules


class DimLinksKept(harness.E2ETest):
    prefix = "cv-e2e-links-kept-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_linear_kinds_moved_alone_keep_their_points_on_their_geometry(self):
        # Three lines; each kind measures between their end points, then the
        # dimension picked at its line is moved alone.
        lines = ["_line", "0,0", "100,0", "", "_line", "100,50", "200,50", "", "_line", "250,0", "250,80", ""]
        ends = {(0, 0), (200, 50), (250, 80)}
        # (case, the dimension request, the pick of the dimension)
        cases = [
            ("aligned", ["cv 1000 24 x", "0,0", "200,50", "100,80", "^C", "^C"], "100,80"),
            ("horizontal", ["cv 1006 2 x", "cv 1000 24 x", "0,0", "200,50", "100,80", "^C", "^C"], "100,80"),
            ("vertical", ["cv 1006 3 x", "cv 1000 24 x", "0,0", "200,50", "250,25", "^C", "^C"], "250,25"),
            ("continued", ["cv 1000 29 x", "0,0", "200,50", "100,120", "250,80", "^C", "^C"], "100,120"),
            ("running", ["cv 1000 63 x", "0,0", "200,50", "100,120", "250,80", "^C", "^C"], "100,120"),
            ("ordinate", ["cv 1000 87 x", "0,0", "10,30", "200,50", "^C", "^C"], "200,30"),
        ]

        def measured(doc):
            """Each dimension's measured points and the place of its line."""
            out = []
            for d in dimensions(doc):
                if d.dimtype & 7 == 6:
                    out.append(((xy(d.dxf.defpoint), xy(d.dxf.defpoint2)), xy(d.dxf.defpoint3)))
                else:
                    out.append(((xy(d.dxf.defpoint2), xy(d.dxf.defpoint3)), xy(d.dxf.defpoint)))
            return out

        for case, dim, at in cases:
            with self.subTest(case):
                _, drawn = self.session("drawn", lines + dim)
                out, moved = self.session("moved", lines + dim + ["_move", at, "", "0,0", "25,85"])
                before, after = measured(drawn), measured(moved)
                self.assertTrue(all(set(p) <= ends for p, _ in before), before)
                # The picked dimension's line moved; the measured points stayed.
                self.assertNotEqual([line for _, line in after], [line for _, line in before], out)
                self.assertEqual([p for p, _ in after], [p for p, _ in before], out)

    def test_continued_dimensions_on_a_screw_open_as_they_were_saved(self):
        # Continued dimensions from the screw's head to its end and back:
        # nothing changed without the suite, so the open finds nothing to
        # follow and every point comes back where it was.
        draw = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 0", "ok",
                "set edb1 40", "ok", "345,100", "0",
                "cv 1000 29 x", "341,100", "385,103", "361,130", "365,103", "^C", "^C"]

        def points(doc):
            return sorted((xy(d.dxf.defpoint), xy(d.dxf.defpoint2), xy(d.dxf.defpoint3)) for d in dimensions(doc))

        dwg = self.path("chain.dwg")
        out, saved = self.session("draw", draw, save=dwg)
        self.assertEqual(len(dimensions(saved)), 2, out)
        again, opened = self.session("open", [], open_dwg=dwg)
        self.assertNotIn("Bemaßungen folgen", again)
        self.assertEqual(points(opened), points(saved), again)

    def test_dimensions_between_members_at_different_heights_open_as_they_were_saved(self):
        # A bolted joint's members lie at their regions' heights: a
        # dimension from one to another measures points at different
        # heights, and its line still comes back exactly where it was.
        joint = ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "select screwlist 0", "press butt1",
                 "ok", "115,105", "121.25,81.25", "140,10"]
        kinds = {
            "running": ["cv 1000 63 x", "131.568542,65", "140,10", "116.568542,65", "115,25", "^C"],
            "two-point": ["cv 1000 24 x", "131.568542,65", "140,10", "116.568542,65", "^C"],
            "ordinate": ["cv 1000 87 x", "131.568542,65", "100,100", "140,10", "160,0", "^C"],
            "three-point angle": ["cv 1000 28 x", "131.568542,65", "140,10", "115,105", "150,60", "^C"],
        }

        def points(doc):
            return sorted(tuple(tuple(round(c, 9) for c in p) for p in (d.dxf.defpoint, d.dxf.defpoint2,
                                                                         d.dxf.defpoint3, d.dxf.text_midpoint))
                          for d in dimensions(doc))

        for kind, dim in kinds.items():
            with self.subTest(kind):
                dwg = self.path(kind + ".dwg")
                out, saved = self.session(kind, joint + dim, save=dwg)
                self.assertTrue(dimensions(saved), out)
                again, opened = self.session(kind + "-open", [], open_dwg=dwg)
                self.assertEqual(points(opened), points(saved), again)

    def test_an_angle_on_an_arc_keeps_the_side_it_was_placed_on(self):
        # An arc of 120 degrees dimensioned by three points on its outside
        # (the rest of the turn, 240) and on its inside (120): each opens as
        # it was saved and keeps its angle when the arc moves.
        arc = ["_arc", "_c", "0,0", "15,0", "-7.5,12.990381"]
        sides = {"outside": ("21.5,-5.36", 240.0), "inside": ("-8.66,20.4", 120.0)}

        def angle(doc):
            dim, = dimensions(doc)
            return round(dim.get_measurement(), 6), points(dim)

        def points(dim):
            return tuple(tuple(round(c, 6) for c in dim.dxf.get(k)) for k in
                         ("defpoint", "defpoint2", "defpoint3", "defpoint4", "text_midpoint"))

        for side, (at, degrees) in sides.items():
            with self.subTest(side):
                dwg = self.path(side + ".dwg")
                out, saved = self.session(side, arc + ["cv 1000 28 x", "0,15", at, "^C"], save=dwg)
                self.assertEqual(angle(saved)[0], degrees, out)
                again, opened = self.session(side + "-open", [], open_dwg=dwg)
                self.assertEqual(angle(opened), angle(saved), again)
                again, moved = self.session(side + "-moved", ["_move", "0,15", "", "0,0", "50,20"], open_dwg=dwg)
                self.assertEqual(angle(moved)[0], degrees, again)


if __name__ == "__main__":
    harness.main()
