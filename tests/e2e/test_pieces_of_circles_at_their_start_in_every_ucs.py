"""A circle cut just before its start (the direction its own X axis takes
from its centre, which in a UCS lies elsewhere than the UCS's X axis): the
suite's piece erase takes the piece between the crossings under the pick
and leaves the rest as an arc, and the suite's break opens a gap at the
crossing nearest the pick, as anywhere else on the circle. The closest
point of a circle to a crossing there got a parameter below the circle's
start, so the circle could not be split: the piece erase took the whole
circle and the break left it whole. Found in a UCS turned about Z at scale
5, where a crossing of a chain moved by the UCS's turn lies there; the same
holds in the world, in every UCS and at every scale, against lines and
arcs, and for arcs, which run across their circle's start. A circle divided
in a UCS whose X axis lies just before the circle's start is divided from
there, not from the circle's start. A whole ellipse cut just before its
start keeps its piece as well."""

import math

import harness
from ezdxf.math import Vec3
from harness import EVERY_UCS, suite_modules, typed, ucs_lines

SCALES = ("1", "5", "0.5")

# The found session: a circle moved by the suite's move, a chain across it
# and the piece between its crossings erased by the suite's piece erase.
RECIPE_DRAWN = ["_circle", "255,280", "25", "cv 1004 0 x", "277.216275,291.464602", "0,0", "-70,-75", "@10,0", "^C",
                "cv 1000 4 x", "200,100", "230,50", "200,230", "^C"]
RECIPE_ERASE = ["cv 1000 13 x", "207.216275,216.464602", "^C"]


def scale_lines(scale):
    return ["cv 1006 0 x", scale, "^C"]


def arcs(doc, matrix=None):
    """Each arc and circle as (radius, centre, its ends in the world), moved
    by `matrix` when given."""
    out = []
    for e in doc.modelspace().query("ARC CIRCLE"):
        c = e.ocs().to_wcs(e.dxf.center)
        ends = [e.start_point, e.end_point] if e.dxftype() == "ARC" else []
        pts = [c] + list(ends)
        if matrix is not None:
            pts = [matrix.transform(p) for p in pts]
        out.append((e.dxftype(), round(e.dxf.radius, 4), [tuple(round(v, 4) + 0.0 for v in p) for p in pts]))
    return sorted(out)


def start_angle_in_ucs(ucs):
    """The angle in the UCS of the X axis of a circle drawn in it (the
    arbitrary-axis rule on the UCS's Z axis)."""
    _, x, y = ucs
    n = Vec3(x).cross(Vec3(y)).normalize()
    ax = (Vec3(0, 1, 0) if abs(n.x) < 1 / 64 and abs(n.y) < 1 / 64 else Vec3(0, 0, 1)).cross(n).normalize()
    return math.atan2(ax.dot(Vec3(y)), ax.dot(Vec3(x)))


def on(c, r, a):
    return (c[0] + r * math.cos(a), c[1] + r * math.sin(a))


# Each case at a place of its own: a circle or an arc (from 60 degrees before
# the first crossing to 60 after the second) of radius 25, a line or an arc
# crossing it twice, 100 degrees apart, and the suite's piece erase picked
# between the crossings or its break picked beside the first one. The piece
# erase cuts at the crossings, the break where the sides of its gap (the
# cutter's copies 5 to either side) cross: the whole case is turned so that
# the cut next before the first crossing lies 1.5 degrees before the start.
CASES = [(target, cutter, command) for command in ("erase", "break") for target in ("circle", "arc")
         for cutter in ("line", "arc")]
R, BEFORE, AFTER, GAP = 25.0, math.radians(1.5), math.radians(100), 5.0


def cutter_of(kind):
    """The cutter crossing the circle of radius R about the origin at the
    angles 0 and AFTER: (its three points, a line's two, and the angles
    where the sides of a break's gap cross the circle)."""
    p1, p2 = on((0, 0), R, 0.0), on((0, 0), R, AFTER)
    if kind == "line":
        a = (p1[0] + 0.5 * (p1[0] - p2[0]), p1[1] + 0.5 * (p1[1] - p2[1]))
        b = (p2[0] + 0.5 * (p2[0] - p1[0]), p2[1] + 0.5 * (p2[1] - p1[1]))
        # The side lines: distance h from the centre, crossing at the angle of
        # their normal plus and minus acos(h / R).
        normal = AFTER / 2
        h = R * math.cos(AFTER / 2)
        cuts = [normal + s * math.acos((h + d) / R) for d in (-GAP, GAP) for s in (-1, 1)]
        return [a, b], cuts
    # A circle through both crossings, its centre 50 out between them, drawn
    # as the arc reaching 15 degrees beyond each.
    m = AFTER / 2
    k = on((0, 0), 50.0, m)
    rk = math.dist(k, p1)
    toward = m + math.pi
    half = abs(math.atan2(p1[1] - k[1], p1[0] - k[0]) - toward)
    half = min(half, 2 * math.pi - half) + math.radians(15)
    # The side circles of radius rk -+ GAP cross the circle at the angle m
    # plus and minus the angle the law of cosines gives.
    cuts = [m + s * math.acos((R * R + 50.0 ** 2 - r * r) / (2 * R * 50.0)) for r in (rk - GAP, rk + GAP)
            for s in (-1, 1)]
    return [on(k, rk, toward - half), on(k, rk, toward), on(k, rk, toward + half)], cuts


def case_lines(k, phi):
    """The lines drawing case k in a UCS whose circles start at `phi`, and
    what is expected of it: (lines, centre, first crossing, second crossing,
    the target's ends or None for a circle)."""
    target, cutter, command = CASES[k]
    c = (185.0 + 150.0 * k, 205.0)
    points, cuts = cutter_of(cutter)
    # The cut next before the first crossing, at 0.
    cut = 0.0 if command == "erase" else max(a for a in cuts if a < 0.0)
    rho = phi - BEFORE - cut

    def at(p):
        x, y = p
        return (c[0] + x * math.cos(rho) - y * math.sin(rho), c[1] + x * math.sin(rho) + y * math.cos(rho))

    a1, a2 = rho, rho + AFTER
    lines = []
    ends = None
    if target == "circle":
        lines += ["_circle", typed(c), typed(R)]
    else:
        ends = (a1 - math.radians(60), a2 + math.radians(60))
        lines += ["cv 1000 16 x", typed(on(c, R, ends[0])), typed(on(c, R, (a1 + a2) / 2)),
                  typed(on(c, R, ends[1])), "^C"]
    if cutter == "line":
        lines += ["_line"] + [typed(at(p)) for p in points] + [""]
    else:
        lines += ["cv 1000 16 x"] + [typed(at(p)) for p in points] + ["^C"]
    if command == "erase":
        lines += ["cv 1000 13 x", typed(on(c, R, (a1 + a2) / 2)), "^C"]
    else:
        lines += ["cv 1000 86 x", typed(at(points[0])), typed(on(c, R, a1 + math.radians(20))), "^C"]
    return lines, c, a1, a2, ends


def turn(a):
    return a % (2 * math.pi)


def covered(spans, a):
    """Whether the angle a lies on one of the (start, end) spans, each
    counter-clockwise."""
    return any(turn(a - s) <= turn(e - s) for s, e in spans)


class PiecesOfCirclesAtTheirStart(harness.E2ETest):
    prefix = "cv-e2e-circle-start-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_found_recipe_in_a_ucs_about_z_at_scale_5_is_the_worlds(self):
        ucs = ucs_lines(*EVERY_UCS["about Z"])
        out, world = self.session("world", scale_lines("5") + RECIPE_DRAWN + RECIPE_ERASE)
        self.assertEqual([a[0] for a in arcs(world)], ["ARC"], out)
        with self.subTest("one process"):
            out, made = self.session("ucs", ucs + scale_lines("5") + RECIPE_DRAWN + RECIPE_ERASE)
            self.assertEqual(arcs(made), arcs(world, harness.ucs_of(made).matrix), out)
        # The circle drawn and saved in one process, its piece erased in a
        # second that opens the drawing in its UCS and scale.
        with self.subTest("after a save"):
            saved = self.path("drawn.dwg")
            self.session("drawn", ucs + scale_lines("5") + RECIPE_DRAWN, save=saved)
            out, reopened = self.session("erased", RECIPE_ERASE, open_dwg=saved)
            self.assertEqual(arcs(reopened), arcs(world, harness.ucs_of(reopened).matrix), out)

    def test_circles_and_arcs_cut_before_their_start_in_every_ucs_and_scale(self):
        frames = [("world", ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)))] + list(EVERY_UCS.items())
        for name, ucs in frames:
            phi = start_angle_in_ucs(ucs)
            drawn = [case_lines(k, phi) for k in range(len(CASES))]
            body = ["_zoom", "_w", "0,0", typed((185 + 150 * len(CASES), 400))]
            for lines, *_ in drawn:
                body += lines
            for scale in SCALES:
                with self.subTest(ucs=name, scale=scale):
                    out, doc = self.session(f"{name}-{scale}".replace(" ", "-"),
                                            (ucs_lines(*ucs) if name != "world" else []) + scale_lines(scale) + body)
                    self.check(doc, drawn, out)

    def test_ellipse_cut_before_its_start_in_every_ucs(self):
        # A whole ellipse starts at its major axis: a line crossing it 1.5
        # degrees (of its parameter) before and 100 after, the piece between
        # erased, leaves the ellipse from 100 degrees round to 358.5.
        def at(t):
            return (100 + 30 * math.cos(t), 100 + 15 * math.sin(t))
        p1, p2 = at(-BEFORE), at(AFTER)
        a = (p1[0] + 0.5 * (p1[0] - p2[0]), p1[1] + 0.5 * (p1[1] - p2[1]))
        b = (p2[0] + 0.5 * (p2[0] - p1[0]), p2[1] + 0.5 * (p2[1] - p1[1]))
        lines = ["_ellipse", "_c", "100,100", "130,100", "15", "_line", typed(a), typed(b), "",
                 "cv 1000 13 x", typed(at((AFTER - BEFORE) / 2)), "^C"]
        for name, ucs in [("world", None)] + list(EVERY_UCS.items()):
            with self.subTest(ucs=name):
                out, doc = self.session(f"ellipse-{name}".replace(" ", "-"), (ucs_lines(*ucs) if ucs else []) + lines)
                kept = [(e.dxf.start_param, e.dxf.end_param) for e in doc.modelspace().query("ELLIPSE")]
                self.assertEqual(len(kept), 1, out[-2000:])
                self.assertAlmostEqual(kept[0][0], AFTER, places=4)
                self.assertAlmostEqual(kept[0][1], 2 * math.pi - BEFORE, places=4)

    def test_circle_divided_in_a_ucs_whose_x_axis_lies_just_before_its_start(self):
        # A circle is divided from the UCS's X direction; in a UCS turned
        # back about Z by a little that lies just before the circle's start.
        divided = ["_circle", "100,100", "25", "cv 1000 69 x", "125,100", "4", "^C"]
        out, world = self.session("divided-world", divided)
        self.assertEqual(len(world.modelspace().query("ARC")), 4, out)
        for degrees in (-1.0, -2.5):
            with self.subTest(turn=degrees):
                a = math.radians(degrees)
                ucs = ucs_lines((0.0, 0.0, 0.0), (math.cos(a), math.sin(a), 0.0), (-math.sin(a), math.cos(a), 0.0))
                out, made = self.session(f"divided{degrees}", ucs + divided)
                self.assertEqual(arcs(made), arcs(world, harness.ucs_of(made).matrix), out)

    def check(self, doc, drawn, out):
        frame = harness.ucs_of(doc)
        for k, (_, c, a1, a2, ends) in enumerate(drawn):
            target, cutter, command = CASES[k]
            with self.subTest(target=target, cutter=cutter, command=command):
                # The target's arcs as counter-clockwise spans in the UCS.
                spans, whole = [], False
                for e in doc.modelspace().query("ARC CIRCLE"):
                    centre = frame.from_wcs(e.ocs().to_wcs(e.dxf.center))
                    if abs(e.dxf.radius - R) > 1e-6 or math.dist((centre.x, centre.y), c) > 1e-4:
                        continue
                    if e.dxftype() == "CIRCLE":
                        whole = True
                        continue
                    s, t = (frame.from_wcs(p) for p in (e.start_point, e.end_point))
                    spans.append((math.atan2(s.y - c[1], s.x - c[0]), math.atan2(t.y - c[1], t.x - c[0])))
                self.assertFalse(whole, out[-2000:])
                self.assertEqual(len(spans), 1 if target == "circle" else 2, (spans, out[-2000:]))
                if command == "erase":
                    # Gone: the piece between the crossings, no more.
                    for a in (a1 + 1e-4, (a1 + a2) / 2, a2 - 1e-4):
                        self.assertFalse(covered(spans, a), (a, spans))
                    for a in (a1 - 1e-4, a2 + 1e-4):
                        self.assertTrue(covered(spans, a), (a, spans))
                else:
                    # Gone: a gap about the first crossing (the line runs
                    # across the circle aslant), narrower than 50 degrees.
                    self.assertFalse(covered(spans, a1), spans)
                    for a in (a1 - math.radians(25), a1 + math.radians(25), a2):
                        self.assertTrue(covered(spans, a), (a, spans))
                if ends:
                    for a in (ends[0] + 1e-4, ends[1] - 1e-4):
                        self.assertTrue(covered(spans, a), (a, spans))
                    self.assertFalse(covered(spans, ends[1] + 0.1), spans)


if __name__ == "__main__":
    harness.main()
