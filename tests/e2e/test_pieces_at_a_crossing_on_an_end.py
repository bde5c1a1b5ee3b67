"""A crossing that lies on a curve's end within the rounding of typed
points is that end: the suite's piece erase makes no piece of no length
there. The line of an exploded ordinate dimension, placed at the top of a
chain's fillet as typed to six decimals, reaches 4e-7 past the fillet; the
piece erase picked on it takes the whole line and leaves no line of no
length, also after a save, in a second process.

A bolted joint whose axis is typed through the end of a short arc (or line)
misses that end by a millionth and crosses the curve at a slant some 7e-6
from it: more than a millionth of the curve's length. The piece erase
picked beside the joint leaves no sliver there; a circle that two lines
cross some 6e-6 apart is cut at one place and goes whole. In the world and
in a UCS turned about Z at drawing scale 5, alike, also when the figure was
saved by one process and the erase is done by a second. A break whose zone's
edge passes a short line's end so leaves the line whole."""

import math

import harness
from ezdxf.math import Vec3
from harness import EVERY_UCS

CHAIN = ["cv 1000 4 x", "50,95", "80,195", "325,20", "^C", "cv 1000 40 x", "10", "50,100", "200,100", "^C"]
ORDINATE = ["cv 1006 57 1", "^C", "cv 1000 87 x", "85.561785,178.738261", "85.561785,188.738261", "", "0.05",
            "91.374167,186.875595", "", "0.05", "^C", "^C"]
EXPLODE = ["_explode", "85.561785,200.038554", ""]
ERASE = ["cv 1000 13 x", "85.561785,182.488261", "^C"]
X = 85.561785


class PiecesAtACrossingOnAnEnd(harness.E2ETest):
    prefix = "cv-e2e-pieces-end-crossing-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_piece_erase_leaves_no_line_of_no_length(self):
        dwg = self.drive("temp", "cut.dwg")
        out, cut = self.session("cut", CHAIN + ORDINATE + EXPLODE + ERASE, save=dwg)
        _, reopened = self.session("reopened", [], open_dwg=dwg)
        for step, doc in (("after the erase", cut), ("reopened", reopened)):
            with self.subTest(step=step):
                lines = list(doc.modelspace().query("LINE"))
                short = [e.dxf.handle for e in lines if length(e) < 1e-3]
                self.assertEqual(short, [], out[-1500:])
                # The picked line goes whole; the chain's two lines stay.
                upright = [e.dxf.handle for e in lines if abs(e.dxf.start.x - X) < 1e-6 and abs(e.dxf.end.x - X) < 1e-6]
                self.assertEqual(upright, [], out[-1500:])
                self.assertEqual(len(lines), 2, out[-1500:])


# The curve ends at (86.964176, 155.351143); the joint's axis runs from
# (75, 205) through (79.78567, 185.140457), 1.2e-6 beside that end.
JOINT = ["(C:fKelmonda)", "select libralist 1", "select screwlist 0", "select sizelist 0", "press butt1", "ok",
         "75,205", "79.78567,185.140457", "100,155.351143"]
BESIDE_JOINT = "85.645268,158.446397"
# A circle of radius 100 about the origin, one line through (100, 0) square
# to it and one passing 1e-6 beside that point at 10 degrees to the circle:
# the two crossings lie some 6e-6 apart.
CROSSED_CIRCLE = ["cv 1000 14 x", "0,0", "100,0", "^C", "_line", "100,-5", "100,5", "",
                  "_line", "99.119154,-5", "100.880848,5", ""]
# Each case: what is drawn, where the erase picks, the kinds of the curve
# and the start of the piece that stays (None: the curve goes whole).
CASES = {
    "arc": (["cv 1000 15 x", "340,265", "85,160", "40,135", "^C"] + JOINT, BESIDE_JOINT, "ARC", (85, 160)),
    "line": (["cv 1000 1 x", "85,160", "86.964176,155.351143", "^C"] + JOINT, BESIDE_JOINT, "LINE", (85, 160)),
    "circle": (CROSSED_CIRCLE, "-100,0", "ARC CIRCLE", None),
}
FRAMES = {"world": [], "about Z": ["_ucs", "_w"] + harness.ucs_lines(*EVERY_UCS["about Z"])}


class NoSliverWhereCuttersMeetNearOnePoint(harness.E2ETest):
    prefix = "cv-e2e-pieces-near-one-point-"

    @property
    def modules(self):
        return harness.suite_modules()

    def erased(self, case, frame, saved):
        """The case drawn in the frame at scale 5 and erased at its pick: in
        the same process, or in a second one that opens the drawing saved."""
        drawn, pick, _, _ = CASES[case]
        drawn = FRAMES[frame] + ["cv 1006 0 x", "5", "^C"] + drawn
        erase = ["cv 1000 13 x", pick, "^C", "@erased"]
        if not saved:
            out, docs = self.run_states(drawn + erase)
            return out, docs["erased"]
        dwg = self.path(f"{case}-{frame}.dwg")
        self.run_states(drawn + ["_saveas", dwg])
        out, docs = self.run_states(erase, extra=["--open", dwg])
        return out, docs["erased"]

    def test_piece_erase_leaves_no_sliver_in_the_world_and_a_turned_ucs(self):
        """A short arc or line whose end a joint's axis passes: one piece
        stays, from its start to the joint, without a sliver at its end. A
        circle cut twice at one place is cut at one place: it goes whole."""
        for case, (_, _, kinds, start) in CASES.items():
            for saved in (False, True):
                left = {}
                for frame in FRAMES:
                    with self.subTest(case=case, frame=frame, saved=saved):
                        out, doc = self.erased(case, frame, saved)
                        ucs = harness.ucs_of(doc)
                        curves = [c for c in doc.modelspace().query(kinds) if on_z0(c)]
                        # What is left, as the UCS sees it.
                        left[frame] = [(c.dxftype(), [ucs.from_wcs(p) for p in ends(c)]) for c in curves]
                        self.assertEqual([curve_length(c) for c in curves if curve_length(c) < 1e-3], [],
                                         out[-1500:])
                        self.assertEqual(len(curves), 0 if start is None else 1, out[-1500:])
                        if start is not None:
                            self.assertAlmostEqual(left[frame][0][1][0].distance(Vec3(*start)), 0.0, places=6)
                with self.subTest(case=case, saved=saved, compare="frames"):
                    self.assertEqual(harness.unmatched(left.get("about Z"), left.get("world"), 1e-5), [])


    def test_break_whose_edge_passes_a_short_lines_end_leaves_the_line_whole(self):
        """The edge of the break's zone (5 beside the cutter, at 10 degrees
        to the line) crosses a line 2 long 6.4e-6 from its end, and the
        cutter misses the line: nothing is broken, and the line keeps its
        end, in the world and in a turned UCS, in a second process."""
        drawn = ["cv 1000 1 x", "0,0", "2,0", "^C", "cv 1000 1 x", "-16.827919,-8.397002", "22.564391,-1.451075", "^C"]
        for frame, ucs_lines in FRAMES.items():
            with self.subTest(frame=frame):
                dwg = self.path(f"break-{frame}.dwg")
                self.run_states(ucs_lines + drawn + ["_saveas", dwg])
                out, docs = self.run_states(["cv 1000 86 x", "0,-5.432", "1.9,0", "^C", "@broken"], extra=["--open", dwg])
                ucs = harness.ucs_of(docs["broken"])
                lines = [[ucs.from_wcs(Vec3(p)) for p in (e.dxf.start, e.dxf.end)]
                         for e in docs["broken"].modelspace().query("LINE")]
                short = [ends for ends in lines if ends[0].distance(Vec3(0, 0, 0)) < 1e-6]
                self.assertEqual(len(lines), 2, out[-1500:])
                self.assertEqual(len(short), 1, out[-1500:])
                self.assertAlmostEqual(short[0][1].distance(Vec3(2, 0, 0)), 0.0, places=7)


def on_z0(e):
    """A curve of the figure: the joint draws its own lines above z 0."""
    return abs((e.dxf.start if e.dxftype() == "LINE" else e.dxf.center).z) < 1e-9


def curve_length(e):
    if e.dxftype() == "LINE":
        return length(e)
    if e.dxftype() == "CIRCLE":
        return 2 * math.pi * e.dxf.radius
    sweep = (e.dxf.end_angle - e.dxf.start_angle) % 360.0
    return math.radians(sweep) * e.dxf.radius


def ends(e):
    """The start and end of a line or an arc in the world (a circle's centre)."""
    if e.dxftype() == "LINE":
        return [Vec3(e.dxf.start), Vec3(e.dxf.end)]
    if e.dxftype() == "CIRCLE":
        return [Vec3(e.ocs().to_wcs(e.dxf.center))]
    ocs = e.ocs()
    return [Vec3(ocs.to_wcs(p)) for p in (e.start_point, e.end_point)]


def length(line):
    return (Vec3(line.dxf.end) - Vec3(line.dxf.start)).magnitude


if __name__ == "__main__":
    harness.main()
