"""The construction charts of curves, texts and helpers end to end through
"cv" with their old pairs: circles with centre axes and markers from the
settings service's modes and the drawing scale, arcs, ellipses, polygons,
texts, markers, construction lines, tangents, bisectors and centre axes;
the DXF holds the kinds, points, layers, linetypes, colours and the scale
pair."""

import math

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


def scale_of(entity):
    tags = entity.get_xdata("CORVANEQ9Z4")
    return next(value for code, value in tags if code == 1040)


def close(a, b, tol=1e-6):
    return all(abs(x - y) < tol for x, y in zip(a, b))


class ConstructCurves(harness.E2ETest):
    prefix = "cv-e2e-construct-curves-"
    modules = MODULES

    def run_script(self, lines):
        out, doc = super().run_script(lines)
        return out, doc.modelspace()

    def test_circles_with_marks_at_the_drawing_scale(self):
        out, msp = self.run_script([
            "cv 1006 80 x", "cv 1006 78 x",        # centre axes and markers on
            "cv 20 5 x", "0,0", "10,0", "^C",     # centre and radius
            "cv 1006 0 x", "2",                    # scale 1:2; the circle chart resumes
            "20,0", "25,0", "^C",
            "cv 20 73 x", "40,0", "50,0", "", "^C",  # two points, the least radius (10 scaled)
            "cv last", "60,0", "70,0", "30", "^C",   # 30 scaled: radius 15
        ])
        circles = msp.query("CIRCLE")
        self.assertEqual(sorted(round(c.dxf.radius, 6) for c in circles), [5, 5, 10, 15], out)
        self.assertEqual([scale_of(c) for c in circles], [1, 2, 2, 2])
        axes = msp.query("LINE")
        self.assertEqual(len(axes), 8)
        for axis in axes:
            self.assertEqual(axis.dxf.linetype, "ACAD_ISO04W100")
            self.assertEqual(axis.dxf.color, 1)
        first = axes[0]
        self.assertAlmostEqual(abs(first.dxf.start.x - first.dxf.end.x), 26)  # 1.3 R each side
        markers = msp.query("POINT")
        self.assertEqual(len(markers), 4)
        self.assertTrue(all(m.dxf.layer == "CV_HILFSELEMENTE" for m in markers))

    def test_arcs_ellipses_and_polygons(self):
        out, msp = self.run_script([
            "cv 20 7 x", "0,0", "10,0", "0,30", "^C",          # centre, start, end direction
            "cv 20 8 x", "30,0", "20,10", "10,0", "^C",        # three points, clockwise
            "cv 20 9 x", "50,0", "60,0", "56,8", "50,0", "60,0", "60,0", "^C",  # the second on the axis
            "cv 20 1 x", "6", "100,0", "110,0", "^C",          # six sides
        ])
        arcs = msp.query("ARC")
        self.assertEqual(len(arcs), 2, out)
        self.assertTrue(close(arcs[0].dxf.center, (0, 0)))
        self.assertAlmostEqual(arcs[0].dxf.radius, 10)
        self.assertAlmostEqual(arcs[0].dxf.end_angle, 90)
        self.assertTrue(close(arcs[1].dxf.center, (20, 0)))
        self.assertEqual((round(arcs[1].dxf.start_angle), round(arcs[1].dxf.end_angle)), (0, 180))
        ellipses = msp.query("ELLIPSE")
        self.assertEqual(len(ellipses), 1, out)
        self.assertTrue(close(ellipses[0].dxf.major_axis, (0, 8)))
        self.assertAlmostEqual(ellipses[0].dxf.ratio, 0.75)
        sides = msp.query("LINE")
        self.assertEqual(len(sides), 6)
        for side in sides:
            self.assertAlmostEqual(math.dist(side.dxf.start, side.dxf.end), 10)

    def test_texts_and_markers(self):
        out, msp = self.run_script([
            "cv 20 63 x", "0,0", "Erste Zeile", "Zweite Zeile", "", "^C",
            "cv 20 23 x", "0,-20", "Mehrzeilig", "^C",
            "cv 1000 80 x", "0,-40", "30,-40", "Breit", "^C",
            "cv 20 10 x", "5,5", "6,6", "^C",
        ])
        self.assertEqual([t.dxf.text for t in msp.query("TEXT")], ["Erste Zeile", "Zweite Zeile"], out)
        mtexts = msp.query("MTEXT")
        self.assertEqual([m.text for m in mtexts], ["Mehrzeilig", "Breit"])
        self.assertAlmostEqual(mtexts[1].dxf.width, 30)
        self.assertEqual(len(msp.query("POINT")), 2)

    def test_construction_helpers(self):
        out, msp = self.run_script([
            "LINE", "0,0", "100,0", "",
            "LINE", "0,0", "0,100", "",
            "CIRCLE", "200,0", "10",
            "cv 20 148 x", "0,300", "10,300", "10,290", "10,310", "30,290", "30,310", "^C",
            "cv 1006 55 1", "^C",                             # the construction layer shown
            "cv 20 149 x", "20,300", "^C",                    # the stretch from x 10 to 30
            "cv 20 30 x", "200,10", "230,30", "^C",          # tangent from a point
            "cv 20 187 x", "50,0", "0,50", "10,10", "40,40", "^C",   # bisector
            "cv 20 49 x", "50,0", "50,-10", "50,20", "^C",   # centre axis
            "cv 20 27 x", "10,0", "0,10", "5", "^C",         # tangent to both, radius 5
            "cv 20 195 x", "70,0", "0,70", "5,10", "^C",     # tangent to both and that circle
            "CIRCLE", "300,0", "20",
            "cv 20 31 x", "200,10", "300,20", "^C",          # common tangent of two circles
        ])
        self.assertEqual(len(msp.query("XLINE")), 3, out)
        self.assertTrue(all(x.dxf.layer == "CV_HILFSELEMENTE" for x in msp.query("XLINE")))
        lines = msp.query("LINE")
        ends = [(tuple(round(c, 6) for c in l.dxf.start)[:2], tuple(round(c, 6) for c in l.dxf.end)[:2])
                for l in lines]
        self.assertIn(((10, 300), (30, 300)), ends, out)
        self.assertIn(((10, 10), (40, 40)), ends)
        self.assertIn(((50, -10), (50, 20)), ends)
        tangent = [l for l in lines if close(l.dxf.start, (230, 30))]
        self.assertEqual(len(tangent), 1)
        self.assertAlmostEqual(math.dist(tangent[0].dxf.end, (200, 0, 0)), 10)
        circles = msp.query("CIRCLE")
        self.assertEqual(len(circles), 4)
        self.assertTrue(close(circles[1].dxf.center, (5, 5)))
        self.assertAlmostEqual(circles[1].dxf.radius, 5)
        touching = circles[2]
        r = touching.dxf.radius
        self.assertTrue(close(touching.dxf.center, (r, r)), (touching.dxf.center, r))
        self.assertAlmostEqual(math.dist(touching.dxf.center, (5, 5, 0)), 5 + r)
        common = [l for l in lines if close(l.dxf.start, (199, 9.949874), 1e-5)]
        self.assertEqual(len(common), 1, ends)
        self.assertAlmostEqual(math.dist(common[0].dxf.end, (300, 0, 0)), 20)


    def test_circles_and_arcs_lie_in_the_ucs_plane_through_their_first_point(self):
        # (kind, world centre, radius, extrusion) in the order drawn.
        cases = [
            ("CIRCLE", (0, 0, 5), 10, (0, 0, 1)),         # centre circle off z 0
            ("ARC", (100, 0, 5), 10, (0, 0, 1)),          # centre arc off z 0
            ("CIRCLE", (200, 0, 0), 10, (0, -1, 0)),      # UCS turned about X: radius along UCS Y
            ("CIRCLE", (305, 0, 5), math.sqrt(50), (0, -1, 0)),  # three points
            ("ARC", (410, 0, 0), 10, (0, -1, 0)),         # three points
            ("ARC", (500, 0, 0), 10, (0, -1, 0)),         # centre arc
        ]
        out, msp = self.run_script([
            "cv 1000 14 x", "0,0,5", "10,0,5", "^C",
            "cv 1000 15 x", "100,0,5", "110,0,5", "100,10,5", "^C",
            "_ucs", "_x", "90",
            "cv 1000 14 x", "200,0", "200,10", "^C",
            "cv 1000 21 x", "300,0", "310,0", "300,10", "^C",
            "cv 1000 16 x", "400,0", "410,10", "420,0", "^C",
            "cv 1000 15 x", "500,0", "510,0", "500,10", "^C",
        ])
        made = list(msp.query("CIRCLE ARC"))
        self.assertEqual([e.dxftype() for e in made], [c[0] for c in cases], out)
        for entity, (kind, centre, radius, extrusion) in zip(made, cases):
            with self.subTest(kind=kind, centre=centre):
                self.assertTrue(close(entity.dxf.extrusion, extrusion), entity.dxf.extrusion)
                self.assertTrue(close(entity.ocs().to_wcs(entity.dxf.center), centre),
                                entity.ocs().to_wcs(entity.dxf.center))
                self.assertAlmostEqual(entity.dxf.radius, radius)


    def test_a_polygon_of_another_side_count_leaves_no_preview(self):
        out, msp = self.run_script([
            '(setvar "POLYSIDES" 5)',
            "cv 1000 23 x", "6", "0,0", "^C",      # six preview lines, cancelled
            '(setvar "POLYSIDES" 4)',
            "cv last", "~5,5", "10,0", "^C",       # the record of six no longer fits
        ])
        self.assertEqual(len(msp.query("LINE")), 0, out)

    def test_centre_axis_of_an_element_without_perpendicular_starts_over(self):
        out, msp = self.run_script([
            "_line", "300,0", "300,0,50", "",      # along the UCS normal
            "_line", "400,0", "400,100", "",
            "cv 1000 35 x", "300,0",
            "400,50", "350,50", "450,50", "^C",    # the chart asks for the element again
        ])
        self.assertEqual(out.count("Die Linie ist nicht m\u00f6glich."), 1, out)
        axes = [l for l in msp.query("LINE") if close(l.dxf.start, (350, 50, 0))]
        self.assertEqual(len(axes), 1, out)
        self.assertTrue(close(axes[0].dxf.end, (450, 50, 0)))


if __name__ == "__main__":
    harness.main()
