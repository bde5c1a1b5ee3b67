"""Ordinate dimensions, rows of turned copies, a move with a turn held by
ORTHOMODE and symbols placed with a turn, typed in a UCS, give what the
same recipe gives in the world, carried by the UCS's matrix: in the UCS
plane, measuring along the UCS axes and turning about its normal. Every
UCS kind (turned about Z, X and Y, tilted by three points, moved off z 0)
and the world run share one cvhost process, the drawing emptied between."""

import os

from ezdxf.math import Vec3

import harness
from harness import ucs_of, suite_modules

WELLE = "C:\\Program Files\\Wexmoor\\Corvane 2024\\samples\\welle.tvx"

UCSS = {
    "about Z": ["_ucs", "_z", "30"],
    "about X": ["_ucs", "_x", "90"],
    "about Y": ["_ucs", "_y", "60"],
    "tilted by three points": ["cv 1000 93 x", "200,100,0", "300,150,0", "150,150,80", "^C"],
    "three points off every world plane": ["_ucs", "_3", "10,20,30", "110,70,80", "-20,120,60"],
    "moved origin": ["_ucs", "_o", "10,20,30"],
}


def recipes_of_ordinates():
    # Ordinate dimensions on a rectangle: the origin, then two members.
    return ["cv 1000 4 x", "0,0", "100,0", "100,60", "0,60", "0,0", "^C",
            "cv 1000 87 x", "0,0", "0,-20", "100,60", "160,0", "^C", "^C"]


def recipes(symbol):
    return recipes_of_ordinates() + [
        # A row of three copies of a circle, each turned by 30 degrees.
        "cv 1000 14 x", "250,30", "265,30", "^C",
        "cv 1004 6 x", "265,30", "250,30", "250,-100", "30", "3", "^C",
        # Copies with a turn held to the UCS axes.
        "_orthomode", "1",
        "_line", "0,130", "0,160", "",
        "cv 1004 1 x", "0,130", "0,100", "400,100", "400,150", "^C",
        f"cv 1003 6 {symbol}", "10,205", "0,210", "^C",
        "cv 1001 1 arg", WELLE, "600,300", "600,350", "^C",
        "_orthomode", "0",
    ]


def shapes(doc, matrix=None):
    """What the model space shows, blocks and dimensions taken apart, in the
    world (moved by `matrix` first when given): rows of kind, labels, numbers
    in order and points in any order; a dimension also its defining points
    and measurement."""
    rows = []

    def row(kind, labels=(), numbers=(), points=()):
        rows.append((kind, tuple(labels), [float(c) for v in numbers for c in v], [tuple(p) for p in points]))

    def add(e):
        kind = e.dxftype()
        if kind == "INSERT":
            for sub in e.virtual_entities():
                add(sub)
            return
        if kind == "DIMENSION":
            row(kind, [e.dimtype], [e.dxf.defpoint, e.dxf.defpoint2, e.dxf.defpoint3,
                                    [e.dxf.get("actual_measurement", 0.0)]])
            for sub in e.virtual_entities():
                add(sub)
            return
        if kind == "LINE":
            row(kind, points=[e.dxf.start, e.dxf.end])
        elif kind in ("CIRCLE", "ARC"):
            ocs = e.ocs()
            ends = [ocs.to_wcs(e.start_point), ocs.to_wcs(e.end_point)] if kind == "ARC" else []
            row(kind, numbers=[ocs.to_wcs(e.dxf.center), [e.dxf.radius], e.dxf.extrusion], points=ends)
        elif kind == "ELLIPSE":
            row(kind, numbers=[e.dxf.center, e.dxf.major_axis, [e.dxf.ratio], e.dxf.extrusion],
                points=[e.start_point, e.end_point])
        elif kind == "POINT":
            row(kind, numbers=[e.dxf.location])
        elif kind == "TEXT":
            ocs = e.ocs()
            row(kind, [e.dxf.text], [ocs.to_wcs(e.dxf.insert), e.dxf.extrusion,
                                     ocs.to_wcs(Vec3.from_deg_angle(e.dxf.get("rotation", 0.0)))])
        elif kind == "SOLID":
            ocs = e.ocs()
            row(kind, points=[ocs.to_wcs(e.dxf.get(f"vtx{i}")) for i in range(4)])
        else:
            row(kind)

    for e in doc.modelspace():
        if matrix is not None:
            e.transform(matrix)
        add(e)
    return rows


def differences(made, expected, tol=1e-6):
    """The rows of each list without a match in the other (numbers within
    `tol`, points in any order)."""
    def close(a, b):
        return len(a) == len(b) and all(abs(u - v) <= tol for u, v in zip(a, b))

    def same(a, b):
        if a[:2] != b[:2] or not close(a[2], b[2]) or len(a[3]) != len(b[3]):
            return False
        rest = list(b[3])
        for p in a[3]:
            k = next((k for k, q in enumerate(rest) if close(p, q)), None)
            if k is None:
                return False
            rest.pop(k)
        return True

    rest = list(expected)
    missing = []
    for r in made:
        k = next((k for k, q in enumerate(rest) if same(r, q)), None)
        if k is None:
            missing.append(r)
        else:
            rest.pop(k)
    return [("made, not expected",) + r for r in missing] + [("expected, not made",) + r for r in rest]


class OrdinatesAndTurnsInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-ucs-turns-"

    @property
    def modules(self):
        return suite_modules()

    def test_each_recipe_typed_in_a_ucs_is_the_world_one_carried_by_the_ucs(self):
        symbol = self.symbol_drawing()
        lines = recipes(symbol) + ["@world"]
        for name, ucs in UCSS.items():
            lines += ["_erase", "_all", "", "_ucs", "_w"] + ucs + recipes(symbol) + ["@" + name]
        out, docs = self.run_states(lines)
        world = docs.pop("world")
        measured = sorted(round(d.dxf.actual_measurement, 3) for d in world.modelspace().query("DIMENSION"))
        self.assertEqual(measured, [0.0, 100.0, 160.0], out)
        for name, doc in docs.items():
            with self.subTest(ucs=name):
                expected = shapes(harness.read_dxf(self.path("1-world.dxf")), ucs_of(doc).matrix)
                self.assertEqual(differences(shapes(doc), expected), [])

    def test_ordinates_saved_in_a_tilted_ucs_go_on_measuring_along_its_axes(self):
        # Made in the tilted UCS and saved; opened in a second process, a
        # member added in that UCS measures along its axes, and a member
        # turned by the suite's rotation keeps its value, its axes turned.
        tilted = UCSS["tilted by three points"]
        saved = self.path("ordinates.dwg")
        self.session("made", tilted + recipes_of_ordinates() + ["_ucs", "_w"], save=saved)
        out, states = self.run_states(tilted + [
            "cv 1000 88 x", "160,-10", "50,60", "^C", "^C", "@added",
            "cv 1004 2 x", "160,-10", "0,0", "100,0", "100,100", "^C", "@turned"],
            extra=["--open", saved])
        added = states["added"]
        ucs = ucs_of(added)
        values = {round(d.dxf.actual_measurement, 6): d for d in added.modelspace().query("DIMENSION")}
        self.assertEqual(sorted(values), [0.0, 50.0, 100.0, 160.0], out)
        self.assertTrue(Vec3(values[50.0].dxf.defpoint2).isclose(ucs.to_wcs((50, 60, 0)), abs_tol=1e-9))
        self.assertTrue(Vec3(values[50.0].dxf.extrusion).isclose(ucs.uz, abs_tol=1e-9))
        turned = states["turned"].modelspace().query("DIMENSION")
        self.assertEqual(sorted(round(d.dxf.actual_measurement, 6) for d in turned), [0.0, 50.0, 100.0, 160.0],
                         out)
        self.assertEqual(sorted(t.dxf.text for d in turned for t in d.virtual_entities() if t.dxftype() == "TEXT"),
                         ["0.00", "100.00", "160.00", "50.00"])


if __name__ == "__main__":
    harness.main()
