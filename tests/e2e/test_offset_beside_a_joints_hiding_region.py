"""A pick beside a bolted joint's hiding region (a mesh of faces whose edges
are all hidden: it shows nothing) takes the curve under the pick, not the
region: OFFSET, the suite's parallel and its equidistant of a line, an arc,
a circle and a polyline drawn through the corners of the region's extents
box (off its faces) make their copies in the world as in every UCS, at
drawing scales 1:1, 1:2 and 5:1, after U and REDO of the joint; U takes the
last back and REDO brings it again; and a second process that opens the
drawing saved with them offsets them alike. A pick near a line that lies in
the box of the joint's hidden texts (its group's invisible attribute
definitions) takes the line, not a text that does not show. A crossing
window in a corner of the region's box, off its faces, leaves the region."""

import math

from ezdxf.math import UCS

import harness
from harness import EVERY_UCS, suite_modules

# The joint (screws with their hiding regions), placed along 45 degrees.
JOINT = ["(C:fKelmonda)", "select libralist 1", "select sizelist 2", "select screwlist 1", "press butt1", "ok",
         "100,100", "120,120", "160,160"]
# 1:1, 1:2 and 5:1.
SCALES = ("1", "2", "0.2")
# A pick box of one pixel (a third of a drawing unit here): the region of a
# joint drawn at 1:2 leaves no more room beside its faces.
PICKBOX = ['(setvar "PICKBOX" 1)']
# The UCSs whose plane faces the view (the world's Z axis theirs) or sees it
# at a slant. A front view sees its plane edge-on: every curve in it shows as
# a stroke along one line, so that a pick there takes what was drawn last.
FRAMES = {name: frame for name, frame in EVERY_UCS.items() if name != "front view"}


def fmt(p):
    return harness.typed(p)


def faces(doc):
    """The faces of the drawing's polyface meshes, as lists of (x, y) corners."""
    out = []
    for e in doc.modelspace().query("POLYLINE"):
        if not e.is_poly_face_mesh:
            continue
        points = [v.dxf.location for v in e.vertices if v.dxf.flags & 64]
        for f in (v for v in e.vertices if not v.dxf.flags & 64):
            idx = [abs(f.dxf.get(k, 0)) for k in ("vtx0", "vtx1", "vtx2", "vtx3")]
            out.append([(points[i - 1].x, points[i - 1].y) for i in idx if i])
    return out


def segment_distance(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = dx * dx + dy * dy
    t = max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / n)) if n else 0.0
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def clearance(p, rings, lines):
    """Distance from p to the nearest face (0 inside one) or line."""
    best = min((segment_distance(p, a, b) for a, b in lines), default=math.inf)
    for ring in rings:
        inside = False
        for a, b in zip(ring, ring[1:] + ring[:1]):
            best = min(best, segment_distance(p, a, b))
            if (a[1] > p[1]) != (b[1] > p[1]) and p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0]:
                inside = not inside
        if inside:
            return 0.0
    return best


def curves_and_offsets(corners):
    """Through the four corner points: a line, an arc, a circle and a line
    made a polyline (each drawn before the joint, so that the region lies
    over it); then OFFSET of the line, the arc and the polyline and the
    suite's parallel of the circle, each picked at its corner point."""
    (ax, ay), (bx, by), (cx, cy), (dx, dy) = corners
    drawn = ["_line", fmt((ax - 2, ay)), fmt((ax + 2, ay)), "",
             "_arc", fmt((bx - 2, by - 1)), fmt((bx, by)), fmt((bx + 2, by - 1)),
             "_circle", fmt((cx + 1.5, cy)), "1.5",
             "_line", fmt((dx - 2, dy)), fmt((dx + 2, dy)), "",
             "_pedit", fmt((dx + 2, dy)), "_y", ""]
    offsets = ["_offset", "0.5", fmt((ax, ay)), fmt((ax, ay - 1)), fmt((bx, by)), fmt((bx, by + 1)),
               fmt((dx, dy)), fmt((dx, dy + 1)), "",
               "cv 1000 37 x", "0.5", fmt((cx, cy)), "^C",
               "cv 1000 38 x", fmt((ax, ay)), fmt((ax, ay + 0.75)), "^C"]
    return drawn, offsets


def r(p):
    return tuple(round(c, 4) + 0.0 for c in p)


def shapes(entities):
    """The lines, arcs, circles and polylines of `entities` as shapes in the
    world, sorted."""
    out = []
    for e in entities:
        kind = e.dxftype()
        if kind == "LINE":
            out.append((kind,) + tuple(sorted([r(e.dxf.start), r(e.dxf.end)])))
        elif kind in ("CIRCLE", "ARC"):
            out.append((kind, r(e.ocs().to_wcs(e.dxf.center)), round(e.dxf.radius, 4)))
        elif kind == "LWPOLYLINE":
            out.append((kind,) + tuple(r(p) for p in e.vertices_in_wcs()))
    return sorted(out)


class OffsetBesideAJointsHidingRegion(harness.E2ETest):
    maxDiff = None
    prefix = "cv-e2e-offset-region-"

    @property
    def modules(self):
        return suite_modules()

    def corners(self, scale):
        """Four points in the extents box of the joint's hiding region placed
        in the world at `scale`, one in each quarter of it, each the farthest
        from the region's faces and the joint's lines on a grid over the box:
        where the box holds the pick and nothing the joint shows is near."""
        _, doc = self.run_exported(f"region-{scale}", ["cv 1006 0 x", scale, "^C"] + JOINT)
        rings = faces(doc)
        self.assertTrue(rings, "the joint made no hiding region")
        lines = [((e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)) for e in doc.modelspace().query("LINE")]
        xs = [p[0] for ring in rings for p in ring]
        ys = [p[1] for ring in rings for p in ring]
        lo, hi = (min(xs), min(ys)), (max(xs), max(ys))
        points = []
        for qx, qy in ((0, 0), (1, 1), (0, 1), (1, 0)):
            grid = [(round(lo[0] + (hi[0] - lo[0]) * (qx + i / 20) / 2, 3),
                     round(lo[1] + (hi[1] - lo[1]) * (qy + k / 20) / 2, 3)) for i in range(21) for k in range(21)]
            best = max(grid, key=lambda p: clearance(p, rings, lines))
            self.assertGreater(clearance(best, rings, lines), 0.6, f"no room in the region's box at scale {scale}")
            points.append(best)
        return points

    def test_offsets_beside_the_region_in_the_world_and_every_ucs(self):
        for scale in SCALES:
            drawn, offsets = curves_and_offsets(self.corners(scale))
            body = PICKBOX + ["cv 1006 0 x", scale, "^C"] + drawn + JOINT + ["_u", "_redo", "@drawn"] + offsets + [
                "@made", "_u", "@undone", "_redo", "@redone"]
            out, world = self.run_states(body)
            with self.subTest(scale=scale, ucs="world"):
                made = len(world["made"].modelspace()) - len(world["drawn"].modelspace())
                self.assertEqual(made, 5, out[-3000:])
                self.assertNotIn("Cannot offset that object", out)
                # U takes back the equidistant, REDO brings it again.
                self.assertEqual(len(world["undone"].modelspace()), len(world["made"].modelspace()) - 1)
                self.assertEqual(shapes(world["redone"].modelspace()), shapes(world["made"].modelspace()))
            for name, (origin, x, y) in FRAMES.items():
                with self.subTest(scale=scale, ucs=name):
                    out, turned = self.run_states(harness.ucs_lines(origin, x, y) + body)
                    matrix = UCS(origin=origin, ux=x, uy=y).matrix
                    for state in ("drawn", "made", "undone", "redone"):
                        moved = [e.copy() for e in world[state].modelspace()]
                        for e in moved:
                            e.transform(matrix)
                        self.assertEqual(shapes(turned[state].modelspace()), shapes(moved), f"{state}\n{out[-3000:]}")

    def test_a_second_process_offsets_beside_the_region_of_the_drawing_saved(self):
        drawn, offsets = curves_and_offsets(self.corners("1"))
        dwg = self.path("joint.dwg")
        self.session("draw", PICKBOX + drawn + JOINT, save=dwg)
        out, reopened = self.session("reopen", PICKBOX + offsets, open_dwg=dwg)
        _, one = self.run_states(PICKBOX + drawn + JOINT + offsets + ["@made"])
        self.assertNotIn("Cannot offset that object", out)
        self.assertEqual(shapes(reopened.modelspace()), shapes(one["made"].modelspace()), out[-3000:])
        self.assertEqual(len(reopened.modelspace()), len(one["made"].modelspace()))


    def test_a_crossing_window_in_a_corner_of_the_regions_box_leaves_the_region(self):
        erase = ["_erase"]
        for x, y in self.corners("1"):
            erase += ["_c", fmt((x - 0.25, y - 0.25)), fmt((x + 0.25, y + 0.25))]
        erase += [""]
        for name, (origin, x, y) in [("world", ((0, 0, 0), (1, 0, 0), (0, 1, 0)))] + list(FRAMES.items()):
            with self.subTest(ucs=name):
                out, states = self.run_states(harness.ucs_lines(origin, x, y) + PICKBOX + JOINT + ["@placed"] + erase
                                              + ["@erased"])
                self.assertTrue(faces(states["placed"]))
                self.assertEqual(faces(states["erased"]), faces(states["placed"]), out[-2000:])

    def test_a_pick_beside_a_line_in_the_box_of_a_joints_hidden_texts_takes_the_line(self):
        # The line along the middle of the box of the joint's longest hidden
        # text (the screw's size), its pick 0.4 beside it within that box.
        _, doc = self.run_exported("texts", JOINT)
        text = max((e for e in doc.modelspace().query("ATTDEF") if e.dxf.flags & 1), key=lambda e: len(e.dxf.text))
        a = math.radians(text.dxf.rotation)
        along, up = (math.cos(a), math.sin(a)), (-math.sin(a), math.cos(a))
        h = text.dxf.height
        base = (text.dxf.insert.x + up[0] * h / 2, text.dxf.insert.y + up[1] * h / 2)

        def at(s, t):
            return (base[0] + along[0] * s + up[0] * t, base[1] + along[1] * s + up[1] * t)

        line, pick, side = [at(2, 0), at(12, 0)], at(7, -0.4), at(7, -1)
        others = [((e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)) for e in doc.modelspace().query("LINE")]
        self.assertGreater(clearance(pick, [], others), 1.2, "a line of the joint lies near the pick")
        offset = ["_line", fmt(line[0]), fmt(line[1]), "", "@drawn", "_offset", "0.5", fmt(pick), fmt(side), "",
                  "@made"]
        dwg = self.path("texts.dwg")
        self.session("draw", JOINT, save=dwg)
        for name, (origin, x, y) in [("world", ((0, 0, 0), (1, 0, 0), (0, 1, 0)))] + list(FRAMES.items()):
            with self.subTest(ucs=name):
                out, states = self.run_states(harness.ucs_lines(origin, x, y) + JOINT + offset)
                self.assertNotIn("Cannot offset that object", out)
                self.assertEqual(len(states["made"].modelspace()), len(states["drawn"].modelspace()) + 1, out[-3000:])
        # A second process on the drawing saved with the joint.
        out, reopened = self.session("reopen", offset[:4] + offset[5:-1], open_dwg=dwg)
        self.assertNotIn("Cannot offset that object", out)
        self.assertIn(("LINE",) + tuple(sorted([r(at(2, -0.5)) + (0.0,), r(at(12, -0.5)) + (0.0,)])),
                      shapes(reopened.modelspace()))


if __name__ == "__main__":
    harness.main()
