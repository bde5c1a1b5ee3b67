"""The dimension charts end to end through "cv": two-point, entity and
angular dimensions by SubId and by their old pairs, each repeating until Esc.
Points picked on characteristic points of lines, circles and arcs link the
dimension; a later MOVE of the measured geometry carries the dimension
along (no CVDBPASSES needed). The DXF holds the DIMENSION kinds, their points and measurements,
and the reactor objects in the reactor lists."""

import math

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


def xy(point):
    return tuple(round(c, 6) for c in tuple(point)[:2])


def reactor_kinds(doc, entity):
    """The types of the objects in the entity's persistent reactor list."""
    handles = entity.reactors.get() if entity.reactors else []
    return sorted(doc.entitydb[h].dxftype() for h in handles if h in doc.entitydb)


class DimCreate(harness.E2ETest):
    prefix = "cv-e2e-dim-create-"
    modules = MODULES

    def dims(self, doc):
        return list(doc.modelspace().query("DIMENSION"))

    def test_two_point_dimension_follows_moved_circle(self):
        out, doc = self.run_script([
            "_line", "0,0", "10,0", "",
            "_circle", "30,0", "5",
            # line end to circle centre, the dimension line above
            "cv 1000 24 x", "10,0", "~35,0", "30,0", "20,8", "^C",
            "_move", "35,0", "", "30,0", "40,5",
        ])
        dims = self.dims(doc)
        self.assertEqual(len(dims), 1, out)
        dim = dims[0]
        self.assertEqual(xy(dim.dxf.defpoint2), (10, 0), out)
        self.assertEqual(xy(dim.dxf.defpoint3), (40, 5), out)
        line = doc.modelspace().query("LINE")[0]
        circle = doc.modelspace().query("CIRCLE")[0]
        self.assertIn("CV_ENTDIMREACTOR", reactor_kinds(doc, line), out)
        self.assertIn("CV_ENTDIMREACTOR", reactor_kinds(doc, circle), out)
        self.assertIn("CV_DIMENTREACTOR", reactor_kinds(doc, dim), out)

        self.assertEqual(dim.dxf.dimtype & 0xF, 1, out)  # aligned by default
        self.assertAlmostEqual(dim.dxf.actual_measurement, math.hypot(30, 5), 6)

    def test_legacy_pairs_settings_and_moves(self):
        out, doc = self.run_script([
            "_line", "0,0", "10,0", "",
            "_line", "0,0", "0,10", "",
            "_circle", "30,0", "5",
            "_arc", "C", "60,0", "65,0", "60,5",
            # rotated at 0 degrees with DIMUPT on: the text where the line was placed
            "setvar", "DIMUPT", "1",
            "cv 1006 2 arg",
            "cv 20 41 x", "0,0", "10,0", "5,-6", "^C",
            "setvar", "DIMUPT", "0",
            # the circle's diameter, then the arc's radius
            "cv 20 40 x", "35,0", "30,9", "65,0", "68,4", "^C",
            # the right angle between the two lines, by both charts
            "cv 20 104 x", "5,0", "0,7", "3,3", "^C",
            "cv 20 54 x", "5,0", "0,7", "4,4", "^C",
            "_move", "35,0", "", "0,0", "0,20",
        ])
        dims = self.dims(doc)
        self.assertEqual([d.dxf.dimtype & 0xF for d in dims], [0, 0, 4, 2, 5], out)
        rotated, diameter, radius, two_line, three_point = dims
        # user-set text position with DIMUPT, the default one without
        self.assertTrue(rotated.dxf.dimtype & 128, out)
        self.assertFalse(diameter.dxf.dimtype & 128, out)
        self.assertAlmostEqual(rotated.dxf.actual_measurement, 10, 6)
        # the circle moved up by 20: its diameter went along
        self.assertAlmostEqual(diameter.dxf.actual_measurement, 10, 6)
        self.assertEqual(sorted([xy(diameter.dxf.defpoint2)[1], xy(diameter.dxf.defpoint3)[1]]), [20, 20], out)
        self.assertAlmostEqual(radius.dxf.actual_measurement, 5, 6)
        self.assertAlmostEqual(two_line.dxf.actual_measurement, math.pi / 2, 6)
        # the far ends of both lines on the extension lines, the apex in the centre
        self.assertAlmostEqual(three_point.dxf.actual_measurement, math.pi / 2, 6)
        self.assertEqual(xy(three_point.dxf.defpoint4), (0, 0), out)
        for dim in dims[1:]:
            self.assertIn("CV_DIMENTREACTOR", reactor_kinds(doc, dim), out)
        circle = doc.modelspace().query("CIRCLE")[0]
        self.assertIn("CV_ENTDIMREACTOR", reactor_kinds(doc, circle), out)


if __name__ == "__main__":
    harness.main()
