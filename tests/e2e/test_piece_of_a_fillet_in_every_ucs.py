"""A fillet between an arc and a line, made in a UCS and saved; opened in a
second process, its arc erased as a piece (`cv 1000 13`): nothing of it is
left, as in the world. The fillet touches the arc it rounds, and in a UCS
the two meet but for a rounding; the crossing found there must be the touch
itself, not a point some 1e-7 along the fillet, which cut off a piece of no
length that stayed in the drawing."""

import math

import harness
from ezdxf.math import UCS
from harness import EVERY_UCS, suite_modules
from test_angles_with_the_arc_on_a_line_in_every_ucs import fmt, ucs_lines

# An arc through three points, a line out through it, and the fillet of the
# two (radius, a pick on the arc, a pick on the line), each as a drafter typed it.
CASES = [
    (["176.898024,141.829871", "247.459796,133.953555", "284.046445,227.459796"],
     ["259.818270,230.304022", "319.040135,149.726292"], "5", "287.493342,180.300746", "304.234669,169.870724"),
    (["300.491575,89.168355", "350.061512,122.973995", "322.026005,203.061512"],
     ["291.795002,132.739836", "364.160155,63.723284"], "5", "320.600774,94.275216", "346.068867,80.977422"),
    (["257.614600,48.469132", "285.084976,153.950782", "151.049218,230.084976"],
     ["208.376251,195.780788", "307.822335,206.291569"], "10", "267.921427,189.426879", "282.960814,203.663873"),
]


def filleted(case):
    arc, line, radius, on_arc, on_line = case
    return (["cv 1000 16 x"] + arc + ["^C", "_line"] + line + ["", "cv 1000 40 x", radius, on_arc, on_line, "^C"])


def ucs_of(doc):
    h = doc.header
    return UCS(origin=h.get("$UCSORG", (0, 0, 0)), ux=h.get("$UCSXDIR", (1, 0, 0)), uy=h.get("$UCSYDIR", (0, 1, 0)))


def fillet_middle(doc):
    """The middle of the newest arc (the fillet), typed in the drawing's UCS."""
    a = list(doc.modelspace().query("ARC"))[-1]
    sweep = (a.dxf.end_angle - a.dxf.start_angle) % 360
    turn = math.radians(a.dxf.start_angle + sweep / 2)
    c = a.dxf.center
    p = a.ocs().to_wcs((c[0] + a.dxf.radius * math.cos(turn), c[1] + a.dxf.radius * math.sin(turn), c[2]))
    q = ucs_of(doc).from_wcs(p)
    return f"{fmt(q.x)},{fmt(q.y)}"


def arcs(doc, matrix=None):
    """Each arc as (radius, its ends in the world), moved by `matrix` when
    given."""
    out = []
    for a in doc.modelspace().query("ARC"):
        ends = [a.start_point, a.end_point]
        if matrix is not None:
            ends = [matrix.transform(p) for p in ends]
        out.append((round(a.dxf.radius, 4), [tuple(round(c, 4) + 0.0 for c in p) for p in ends]))
    return sorted(out)


class PieceOfAFilletInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-fillet-piece-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def erased(self, name, first):
        """The fillet drawn and saved in one process, its arc erased as a
        piece in a second: that drawing."""
        saved = self.path(f"{name}.dwg")
        out, made = self.session(f"{name}-made", first, save=saved)
        self.assertEqual(len(made.modelspace().query("ARC")), 2, out)
        out, doc = self.session(f"{name}-erased", ["cv 1000 13 x", fillet_middle(made), "^C"], open_dwg=saved)
        for a in doc.modelspace().query("ARC"):
            self.assertGreater(math.dist(a.start_point, a.end_point), 1e-3, out)
        return out, doc

    def test_nothing_of_the_fillet_is_left(self):
        for k, case in enumerate(CASES):
            _, world = self.erased(f"world{k}", filleted(case))
            self.assertEqual(len(world.modelspace().query("ARC")), 1)
            for name, ucs in EVERY_UCS.items():
                with self.subTest(case=k, ucs=name):
                    out, doc = self.erased(f"{name}{k}", ucs_lines(ucs) + filleted(case))
                    self.assertEqual(arcs(doc), arcs(world, ucs_of(doc).matrix), out)


if __name__ == "__main__":
    harness.main()
