"""A dimension on a line of a standard part that PEDIT then made a closed
polyline (the polyline takes the line's handle, its place in the part and
the dimension's link): the part's next edit builds the line again, and the
dimension is linked to it, as to a line left as it was, without the word
that a link was dropped. In the world and in every UCS whose plane the
picks see, at drawing scale 1:5, in the same process and in a second one
that opens the drawing saved after the PEDIT; and on a bolted joint."""

import os
import sys

import harness
from harness import EVERY_UCS, suite_modules, ucs_lines
from test_part_dimension_links import JOINT, dimension, measured

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sessions"))
import cvdwg  # noqa: E402  (the drawing file's reader the session tests share)

DROPPED = "Eine Bemaßung ist nicht mehr mit dem Teil verknüpft"

# Drawing scale 1:5; a screw of length 50 placed at 310,280, its group
# origin moved, the part mirrored by the suite, a dimension from the
# screw's point at 310,280 to one of its lines, the part edited to another
# variant of length 30; then PEDIT turns the line measured into a closed
# polyline. Points are typed in the current UCS.
MADE = [
    "cv 1006 0 x", "5", "^C",
    "(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 2", "ok", "set edb1 50", "ok",
    "310,280", "0",
    "cv 1000 92 x", "313.333333,279", "338.333333,274", "^C",
    "cv 1004 4 x", "338.333333,274", "310,280.533333", "^C",
    "cv 1000 24 x", "310,280", "311.28,281.6", "309.300254,258.479492", "^C", "^C",
    "cv 1000 101 x", "303.333333,281", "select valuelist 3", "ok", "set edb1 30", "ok", "^C",
    "_pedit", "283.166667,274.6", "", "_c", "",
]
# The part edited again: the first variant, length 45.
EDITED = ["cv 1000 101 x", "276.866667,275.2", "select valuelist 2", "ok", "set edb1 45", "ok", "^C"]


def links_of_dimensions(dwg, doc):
    """{dimension handle: (types of the entities its two links name)}, an
    entity the drawing lacks shown as None, no link as ""."""
    db = doc.entitydb
    found = {}
    for handle, link in cvdwg.dimension_links(dwg).items():
        if link[0] != "dim":
            continue
        for dim in doc.modelspace().query("DIMENSION"):
            if dim.reactors and f"{handle:X}" in dim.reactors.get():
                names = [f"{h:X}" if h else "" for h in link[1:3]]
                found[dim.dxf.handle] = tuple(
                    (db[n].dxftype() if n in db and db[n].is_alive else None) if n else "" for n in names)
    return found


class PartEditLinksAfterPeditInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-pedit-part-links-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_a_line_made_a_polyline_is_built_again_with_its_dimension(self):
        # Not in the front view: a pick is taken as the world's top view
        # shows the drawing, which sees that UCS's plane edge-on, where the
        # line measured is a point that its neighbours' ends share, and
        # PEDIT takes the one drawn last.
        frames = {"world": []} | {name: ucs_lines(*ucs) for name, ucs in EVERY_UCS.items() if name != "front view"}
        for name, frame in frames.items():
            with self.subTest(ucs=name):
                made, once, twice = self.path(f"{name}-made.dwg"), self.path(f"{name}-1.dwg"), self.path(f"{name}-2.dwg")
                out, doc = self.session(f"{name}-made", frame + MADE, save=made)
                # The recipe does what it is about: the measured line is a
                # polyline now, and the dimension is linked to it.
                polylines = {e.dxf.handle for e in doc.modelspace().query("LWPOLYLINE")}
                self.assertEqual([{"LINE", "LWPOLYLINE"}], [set(t) for t in links_of_dimensions(made, doc).values()],
                                 out[-2000:])
                self.assertEqual(len(polylines), 1, out[-2000:])
                for run, (out, doc) in (
                        ("in one process", self.session(f"{name}-1", frame + MADE + EDITED, save=once)),
                        ("after opening", self.session(f"{name}-2", EDITED, open_dwg=made, save=twice))):
                    with self.subTest(run):
                        dwg = once if run == "in one process" else twice
                        self.assertEqual(list(links_of_dimensions(dwg, doc).values()), [("LINE", "LINE")],
                                         out[-2000:])
                        self.assertNotIn(DROPPED, out)
                        self.assertFalse(doc.modelspace().query("LWPOLYLINE"), "the part is built anew")

    def test_a_joints_face_made_a_polyline_is_built_again_with_its_dimension(self):
        # The M10 joint's nut, its right face from 50.4,-8 to 50.4,8
        # measured and made a closed polyline; the joint made M12 puts the
        # face at x 53.3 from y -9 to 9.
        made = self.path("joint.dwg")
        self.session("joint", JOINT + dimension("50.4,-8", "50.4,8", "70,0") + ["_pedit", "50.4,-6", "", "_c", ""],
                     save=made)
        out, doc = self.session("edited", ["cv 1000 101 x", "20,5", "select sizelist 2", "ok", "^C"], open_dwg=made,
                                save=self.path("edited.dwg"))
        self.assertEqual(list(links_of_dimensions(self.path("edited.dwg"), doc).values()), [("LINE", "LINE")],
                         out[-2000:])
        self.assertEqual(measured(doc), [((53.3, -9.0), (53.3, 9.0))])
        self.assertNotIn(DROPPED, out)


if __name__ == "__main__":
    harness.main()
