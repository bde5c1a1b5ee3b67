"""Selection windows measure on what is drawn, as a user types them at ERASE's
"Select objects:": a window (W, a box drawn left to right, a window polygon)
takes what lies wholly inside it or on its edge; a crossing (C, a box drawn
right to left, a crossing polygon) also takes what crosses or touches its
edge; a fence takes what its line meets. An entity whose extents box meets
the window while its curve passes beside it stays. The same in the world and
under a turned UCS with a moved origin: the figures are laid out in world
coordinates and typed in the UCS, and the two-corner windows stand square to
the (world plan) view."""

import math

import harness
from harness import read_dxf, suite_modules

# The figures, in world coordinates, around the window (0,0)-(100,60).
ARC_MID = -20 + 25 * math.cos(math.pi / 4)
FIGURES = {
    # x + y = 170 runs beside the corner (100,60); its box overlaps the window.
    "diagonal beside": ["_line", (90, 80), (130, 40), ""],
    # x + y = 155 cuts the corner.
    "diagonal across": ["_line", (80, 75), (110, 45), ""],
    "inside": ["_line", (10, 10), (30, 20), ""],
    # Lies on the window's bottom edge.
    "on the edge": ["_line", (20, 0), (60, 0), ""],
    # 21.2 from the corner with radius 18: its box holds the corner.
    "circle beside": ["_circle", (115, 75), "18"],
    # Centre (-20,-20), radius 25, bending round the corner (0,0) outside.
    "arc beside": ["_arc", (5, -20), (ARC_MID, ARC_MID), (-20, 5)],
}
WINDOWED = {"inside", "on the edge"}
CROSSED = WINDOWED | {"diagonal across"}
RECT = [(0, 0), (100, 0), (100, 60), (0, 60)]
# The fence meets the edge-on line only; its last point lies in the circle's
# box, outside the circle.
FENCE = [(50, -10), (50, 62), (100, 90)]

WINDOWS = [
    # name, answers at "Select objects:" (points in world), what is erased
    ("W", ["_w", (0, 0), (100, 60)], WINDOWED),
    ("C", ["_c", (0, 0), (100, 60)], CROSSED),
    ("box left to right", ["box", (0, 0), (100, 60)], WINDOWED),
    ("box right to left", ["box", (100, 60), (0, 0)], CROSSED),
    ("WP", ["_wp"] + RECT + [""], WINDOWED),
    ("CP", ["_cp"] + RECT + [""], CROSSED),
    ("F", ["_f"] + FENCE + [""], {"on the edge"}),
]

FRAMES = [
    ("world", (0, 0), 0, []),
    ("UCS Z 30, origin moved", (40, -25), 30, ["_ucs", "_o", "40,-25,0", "_ucs", "_z", "30"]),
]


def typed(p, origin, turn):
    """World point p as typed in a UCS turned by `turn` degrees about z at origin."""
    a = math.radians(turn)
    dx, dy = p[0] - origin[0], p[1] - origin[1]
    return "%.9f,%.9f" % (dx * math.cos(a) + dy * math.sin(a), -dx * math.sin(a) + dy * math.cos(a))


def kind_at(e):
    """The figure an entity of the drawing is, by its kind and first point."""
    if e.dxftype() == "LINE":
        at = (e.dxf.start.x, e.dxf.start.y)
    elif e.dxftype() == "CIRCLE":
        at = (e.dxf.center.x, e.dxf.center.y)
    else:
        return "arc beside" if e.dxftype() == "ARC" else e.dxftype()
    for name, parts in FIGURES.items():
        if parts[0] == "_line" and e.dxftype() == "LINE" and math.dist(parts[1], at) < 1e-6:
            return name
        if parts[0] == "_circle" and e.dxftype() == "CIRCLE" and math.dist(parts[1], at) < 1e-6:
            return name
    return "unknown %s %r" % (e.dxftype(), at)


class SelectionWindows(harness.E2ETest):
    prefix = "cv-e2e-selwin-"

    def test_erase_by_each_window(self):
        for frame, origin, turn, ucs in FRAMES:
            for window, answers, erased in WINDOWS:
                with self.subTest(frame=frame, window=window):
                    def say(v):
                        return typed(v, origin, turn) if isinstance(v, tuple) else v
                    lines = list(ucs)
                    for parts in FIGURES.values():
                        lines += [say(v) for v in parts]
                    lines += ["_erase"] + [say(v) for v in answers] + ["", ""]
                    dxf = self.path("out.dxf")
                    script = self.script("s.scr", lines)
                    r = self.cvhost(suite_modules() +
                                    ["--script", script, "--dxf", dxf])
                    self.assertRan(r)
                    kept = sorted(kind_at(e) for e in read_dxf(dxf).modelspace())
                    self.assertEqual(kept, sorted(set(FIGURES) - erased), r.stdout)


if __name__ == "__main__":
    harness.main()
