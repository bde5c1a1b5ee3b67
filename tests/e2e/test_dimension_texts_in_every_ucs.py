"""Dimensions of every kind placed in a UCS (turned about Z, a front view,
turned about Y, tilted by three points, moved off z 0; each at a drawing
scale) read there as their twins placed in the world read in the world: the
dimension's text middle and its picture's texts (place, alignment point,
direction) are the world twin's carried by the UCS's matrix, also for lines
whose world direction and UCS direction lie on different sides of the
readable half, with tolerances, after a polar array turned them, and after
the drawing was saved and opened in a second process."""

import math

from ezdxf.math import Vec3

import harness
from harness import unmatched, ucs_of, suite_modules

UCSS = {
    "about Z": (["_ucs", "_z", "30"], "1"),
    "front view": (["_ucs", "_x", "90"], "5"),
    "about Y": (["_ucs", "_y", "60"], "0.5"),
    "tilted by three points": (["_ucs", "_3", "10,20,30", "110,70,80", "-20,120,60"], "2"),
    "moved off z 0": (["_ucs", "_3", "40,-25,12", "906.025404,475,12", "-460,841.025404,12"], "5"),
}

# Points on the arc about 400,30 of radius 20 at 225 and 200 degrees, and on
# the one about 300,30 at 45 degrees.
LOW_ARC = f"{400 - 20 * math.sqrt(0.5):.6f},{30 - 20 * math.sqrt(0.5):.6f}"
SIDE_ARC = f"{400 - 20 * math.cos(math.radians(20)):.6f},{30 - 20 * math.sin(math.radians(20)):.6f}"
HIGH_ARC = f"{300 + 20 * math.sqrt(0.5):.6f},{30 + 20 * math.sqrt(0.5):.6f}"


def recipe(scale):
    """Geometry with lines in every quarter, then each dimension kind: aligned
    (rising, falling, on a steep line), rotated (horizontal, vertical, at 120
    degrees), of a circle and of arcs (radius, three-point angle), angles of
    two lines, a chain, a running chain, ordinates, and the same kinds again
    with tolerances."""
    end = ["^C", "^C"]
    return [
        "cv 1006 0 x", scale, "^C",
        "cv 1000 4 x", "0,0", "100,0", "100,60", "0,60", "0,0", "^C",
        "_line", "150,0", "120,80", "",
        "cv 1000 14 x", "200,30", "220,30", "^C",
        "cv 1000 15 x", "300,30", "320,30", "300,50", "^C",
        "cv 1000 15 x", "400,30", "380,30", "400,10", "^C",
        "cv 1006 4 x", "^C",
        "cv 1000 24 x", "0,0", "100,60", "50,-20"] + end + [
        "cv 1000 24 x", "100,0", "0,60", "-20,30"] + end + [
        "cv 1000 25 x", "135,40", "160,50"] + end + [
        "cv 1000 25 x", "220,30", "240,60"] + end + [
        "cv 1000 25 x", HIGH_ARC, "340,60"] + end + [
        "cv 1000 25 x", LOW_ARC, "370,0"] + end + [
        "cv 1000 27 x", "50,0", "0,30", "30,20"] + end + [
        "cv 1000 27 x", "135,40", "50,60", "110,70"] + end + [
        "cv 1000 28 x", HIGH_ARC, "340,50"] + end + [
        "cv 1000 29 x", "0,60", "100,60", "50,90", "150,0"] + end + [
        "cv 1000 63 x", "100,0", "0,0", "50,-50", "150,0"] + end + [
        "cv 1000 87 x", "0,0", "0,-20", "100,60", "160,0"] + end + [
        # Ordinates whose leader runs at 45 degrees, on the border between
        # measuring along X and along Y.
        "cv 1000 87 x", "100,60", "115,75", "150,0"] + end + [
        "cv 1000 87 x", "0,60", "15,45", "120,80"] + end + [
        "cv 1006 2 x", "^C",
        "cv 1000 24 x", "0,60", "100,60", "50,110"] + end + [
        "cv 1006 3 x", "^C",
        "cv 1000 24 x", "150,0", "120,80", "180,40"] + end + [
        "cv 1006 5 x", "120", "^C",
        "cv 1000 24 x", "0,0", "100,60", "-30,70"] + end + [
        "cv 1006 4 x", "^C",
        "cv 1006 57 1", "^C",
        "cv 1000 24 x", "100,0", "0,60", "-40,30", "_a", "0.1", "-0.2"] + end + [
        "cv 1000 25 x", LOW_ARC, "360,-10", "", "0.05"] + end + [
        "cv 1000 27 x", "135,40", "50,60", "110,80", "_t", "H7", "g6"] + end + [
        "cv 1000 28 x", HIGH_ARC, "350,55", "_a", "0.1", "-0.2"] + end + [
        "cv 1006 57 0", "^C",
    ]


def rows_of(doc, matrix=None):
    """Each dimension as a row: its kind, value and text middle in the world,
    and the texts of its picture (text, place, alignment point, direction,
    height), sorted; moved by `matrix` first when given."""
    rows = []
    for dim in doc.modelspace().query("DIMENSION"):
        if matrix is not None:
            dim.transform(matrix)
        ocs = dim.ocs()
        texts = []
        for t in dim.virtual_entities():
            if t.dxftype() != "TEXT":
                continue
            o = t.ocs()
            texts.append((t.dxf.text, tuple(o.to_wcs(t.dxf.insert)), tuple(o.to_wcs(t.dxf.get("align_point",
                                                                                                  t.dxf.insert))),
                          tuple(o.to_wcs(Vec3.from_deg_angle(t.dxf.get("rotation", 0.0)))), t.dxf.height))
        rows.append((dim.dimtype & 7, round(dim.dxf.get("actual_measurement", 0.0), 6),
                     tuple(ocs.to_wcs(dim.dxf.text_midpoint)), sorted(texts)))
    return rows


# The kinds (DXF numbers: 0 rotated, 1 aligned, 2 angle of two lines, 4
# radius, 5 three-point angle, 6 ordinate) and values the recipe makes.
KINDS = [(0, 1.962), (0, 50.0), (0, 50.0), (0, 80.0), (0, 100.0), (0, 100.0), (0, 100.0), (1, 40.0), (1, 85.44),
         (1, 116.619), (1, 116.619), (1, 116.619), (2, 1.212), (2, 1.212), (2, 1.571), (4, 20.0), (4, 20.0),
         (4, 20.0), (5, 1.571), (5, 1.571), (6, 0.0), (6, 0.0), (6, 0.0), (6, 60.0), (6, 100.0), (6, 120.0),
         (6, 160.0)]

# Every dimension turned half about a point by a polar array of two items.
TURNED = ["_array", "_all", "", "_p", "250,-100", "2", "180", "_y"]


class DimensionTextsInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-dim-texts-ucs-"
    maxDiff = None

    @property
    def modules(self):
        return suite_modules()

    def assertTwins(self, doc, world, count):
        expected = rows_of(world, ucs_of(doc).matrix)
        self.assertEqual(len(expected), count)
        self.assertEqual(unmatched(rows_of(doc), expected), [])

    def test_dimensions_placed_in_a_ucs_read_as_their_world_twins_carried_by_it(self):
        lines = []
        for name, (ucs, scale) in UCSS.items():
            lines += ["_erase", "_all", "", "_ucs", "_w"] + recipe(scale) + [f"@world {name}"]
            lines += TURNED + [f"@world {name} turned"]
            lines += ["_erase", "_all", "", "_ucs", "_w"] + ucs + recipe(scale) + [f"@{name}"]
            lines += TURNED + [f"@{name} turned"]
        out, docs = self.run_states(lines)
        kinds = sorted((d.dimtype & 7, round(d.dxf.actual_measurement, 3))
                       for d in docs["world about Z"].modelspace().query("DIMENSION"))
        self.assertEqual(kinds, KINDS, out)
        for name in UCSS:
            for state, count in ((name, len(KINDS)), (f"{name} turned", 2 * len(KINDS))):
                with self.subTest(ucs=state):
                    self.assertTwins(docs[state], docs["world " + state], count)

    def test_dimensions_of_a_ucs_read_as_their_twins_after_the_drawing_is_opened_again(self):
        # Made in the tilted UCS and in the world and saved; opened in a second
        # process, the pictures rebuilt, turned by a polar array, and with more
        # dimensions added, each still reads as its world twin does.
        ucs, scale = UCSS["tilted by three points"]
        for name, frame in (("world", []), ("tilted", ucs)):
            self.session(name, frame + recipe(scale), save=self.path(f"{name}.dwg"))
        states = {}
        for name, frame in (("world", []), ("tilted", ucs)):
            more = ["_ucs", "_w"] + frame + TURNED + ["cv 1000 24 x", "100,0", "0,60", "-60,30", "^C", "^C",
                                     "cv 1000 25 x", SIDE_ARC, "360,20", "^C", "^C"]
            _, states[name] = self.session(name + "-opened", ["_regen"] + more,
                                           open_dwg=self.path(f"{name}.dwg"))
        self.assertTwins(states["tilted"], states["world"], 2 * len(KINDS) + 2)


if __name__ == "__main__":
    harness.main()
