"""The work list cut to the cut-and-paste drawing (cv 1000 54) and pasted
again (cv 1003 7), with every module of the suite loaded, in the world, a
turned UCS, a tilted one and one moved off z 0 at 2:1: pasted at its base
point moved along the UCS's x axis, turned by 0, the paste lies where the
cut was, moved by that much, not turned; also pasted in a second process
that reopens the drawing."""

import math

import harness

FRAMES = {
    "world": ([], (1.0, 0.0, 0.0)),
    "turned": (["_ucs", "_z", "30"], (math.cos(math.radians(30)), math.sin(math.radians(30)), 0.0)),
    "tilted": (["_ucs", "_3point", "5,5,5", "7,6,6", "4,7,6.5"], tuple(c / math.sqrt(6) for c in (2, 1, 1))),
    "moved off z 0 at 2:1": (["cv 1006 0 x", "0.5", "_ucs", "_o", "40,-25,12", "_ucs", "_z", "30"],
                             (math.cos(math.radians(30)), math.sin(math.radians(30)), 0.0)),
}
DRAW = ["_line", "0,0", "10,0", "", "_circle", "5,5", "2"]
# Both picked into an emptied work list, which is cut with its base at 0,0.
CUT = ["cv 1002 0 x", "^C", "cv 1000 5 x", "5,0", "5,3", "^C", "cv 1000 54 x", "0,0", "^C"]
PASTE = ["cv 1003 7 x", "30,0", "0", "^C"]


def shapes(doc, by=(0.0, 0.0, 0.0)):
    """Lines and circles of model space in world terms, moved by `by`,
    rounded: sorted."""
    def at(p):
        return tuple(round(a + b, 3) + 0.0 for a, b in zip(p, by))

    out = []
    for e in doc.modelspace():
        if e.dxftype() == "LINE":
            out.append(("LINE", at(e.dxf.start), at(e.dxf.end)))
        elif e.dxftype() == "CIRCLE":
            out.append(("CIRCLE", at(e.ocs().to_wcs(e.dxf.center)), tuple(round(c, 3) + 0.0 for c in e.dxf.extrusion),
                        round(e.dxf.radius, 3)))
    return sorted(out)


class CutAndPasteInAUcs(harness.E2ETest):
    prefix = "cv-e2e-cut-paste-ucs-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_a_paste_lies_where_the_cut_was_moved_by_the_typed_offset(self):
        for name, (frame, x_axis) in FRAMES.items():
            with self.subTest(name):
                out, states = self.run_states(frame + DRAW + ["@drawn"] + CUT + PASTE + ["@pasted"])
                drawn = shapes(states["drawn"])
                self.assertEqual(len(drawn), 2)
                expected = sorted(drawn + shapes(states["drawn"], tuple(30 * c for c in x_axis)))
                self.assertEqual(shapes(states["pasted"]), expected, out[-2500:])
                if name == "turned":
                    # Cut, saved, and pasted by a second process that opens
                    # the drawing in its UCS.
                    saved = self.path("cut.dwg")
                    self.session("cut", frame + DRAW + CUT, save=saved)
                    out, again = self.session("again", PASTE, open_dwg=saved)
                    self.assertEqual(shapes(again), expected, out[-2500:])

if __name__ == "__main__":
    harness.main()
