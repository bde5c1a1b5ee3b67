"""The suite's edits that take the work list leave what it holds on a frozen
or off layer as it is, with every module of the suite loaded (as scripts/run
loads them): entities listed while their layer was shown and hidden since
are neither moved, turned, mirrored, copied, erased, grouped, joined nor
offset, and the step says how many it left; in the world and in a turned
UCS, and across a save."""

import math

import harness
from harness import suite_modules

SAID = "liegt auf einem gefrorenen oder ausgeschalteten Layer und bleibt unverändert"

# On layer H a line and a text; on layer 0 a line above them and an upright
# line at x -10 (a mirror axis). The work list takes the three of the line
# and the text on H and the line on 0; then H is frozen or turned off.
DRAW = ["-LAYER", "M", "H", "", "_line", "0,0", "40,0", "", "_text", "0,5", "2.5", "0", "Welle",
        "-LAYER", "S", "0", "", "_line", "0,20", "40,20", "", "_line", "-10,-10", "-10,40", "",
        "cv 1000 5 x", "20,0", "20,20", "2,6", "^C"]


def typed(x, y, turned):
    """A world point as typed in the UCS turned 30 degrees about Z (or in the world)."""
    if not turned:
        return f"{x},{y}"
    c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
    return f"{x * c + y * s:.9f},{-x * s + y * c:.9f}"


# (case, the request's lines given the typing of a point); each would take
# the whole work list.
REQUESTS = [
    ("move", lambda t: ["cv 1004 0 x", t(0, 0), t(10, 10), t(30, 10), "^C"]),
    ("copy", lambda t: ["cv 1004 1 x", t(0, 0), t(10, 10), t(30, 10), "^C"]),
    ("rotate", lambda t: ["cv 1004 2 x", t(0, 0), t(10, 0), t(0, 10), "^C"]),
    ("turned copy", lambda t: ["cv 1004 3 x", t(0, 0), t(10, 0), t(0, 10), "^C"]),
    ("mirror", lambda t: ["cv 1004 4 x", t(-10, 5), "^C"]),
    ("mirrored copy", lambda t: ["cv 1004 5 x", t(-10, 5), "^C"]),
    ("row", lambda t: ["cv 1004 6 x", t(0, 0), t(0, 50), "0", "2", "^C"]),
    ("move repeated", lambda t: ["cv 1004 0 x", t(0, 0), t(10, 10), t(30, 10), "^C", "cv 1004 7 x", "^C"]),
    ("erase", lambda t: ["cv 1002 1 x", "Ja", "^C"]),
    ("group", lambda t: ["cv 1002 2 arg", "Teil1", "^C"]),
    ("offset", lambda t: ["cv 1002 14 x", "5", t(20, 30), "^C"]),
    ("offset through", lambda t: ["cv 1002 15 x", t(20, 30), "^C"]),
]


def on_layer(doc, layer):
    """The entities of a layer by handle, with all their DXF values."""
    return {e.dxf.handle: (e.dxftype(), sorted((k, str(v)) for k, v in e.dxf.all_existing_dxf_attribs().items()))
            for e in doc.modelspace() if e.dxf.layer == layer}


class EditsLeaveTheWorkListsHiddenMembers(harness.E2ETest):
    prefix = "cv-e2e-hidden-work-list-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_edits_of_the_work_list_leave_its_hidden_members_and_say_so(self):
        for hide, turned in (("F", False), ("OFF", True)):
            ucs = ["_ucs", "_z", "30"] if turned else []
            setup = DRAW + ucs + ["-LAYER", hide, "H", ""]
            _, before = self.session(f"before-{hide}", setup)
            hidden = on_layer(before, "H")
            self.assertEqual(len(hidden), 2)
            for case, request in REQUESTS:
                with self.subTest(case=case, hide=hide, turned=turned):
                    lines = request(lambda x, y: typed(x, y, turned))
                    out, doc = self.session(f"{case.replace(' ', '-')}-{hide}", setup + lines)
                    self.assertEqual(on_layer(doc, "H"), hidden, out)
                    self.assertIn("2 Elemente liegen auf gefrorenen oder ausgeschalteten Layern", out)
                    # The shown line took the step.
                    self.assertNotEqual(on_layer(doc, "0"), on_layer(before, "0"), out)

    def test_the_found_move_in_a_turned_ucs_leaves_the_frozen_dimension_across_a_save(self):
        # The drafter's recipe: a dimension drawn on L1 in a UCS turned about
        # Z, the drawing scale changed, the dimension listed, L1 frozen, a
        # part placed and stored as a symbol and inserted, the suite's move.
        dwg = self.path("found.dwg")
        recipe = ["_ucs", "_z", "30", "cv 1006 0 x", "1", "^C",
                  "_-layer", "_m", "L1", "",
                  "cv 1000 24 x", "385,235", "220,220", "296.339746,236.830127", "^C", "^C",
                  "cv 1006 0 x", "0.5", "^C",
                  "cv 1000 5 x", "275,225", "^C", "_dxfout", self.path("listed.dxf"),
                  "_-layer", "_m", "L1", "_s", "0", "_f", "L1", "",
                  "(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
                  "set edb1 30", "ok", "75,280", "0",
                  "cv 1000 51 x", "75,281", "75,280", "C:\\S901660.dwg", "^C",
                  "cv 1003 6 C:\\S901660.dwg", "", "", "", "40,250", "0", "^C",
                  "cv 1004 0 x", "135,277.333333", "0,0", "90,-10", "@10,0", "^C"]
        out, moved = self.session("found", recipe, save=dwg)
        listed = on_layer(harness.read_dxf(self.path("listed.dxf")), "L1")
        self.assertTrue(listed)
        self.assertEqual(on_layer(moved, "L1"), listed, out)
        self.assertIn(SAID, out)
        # Reopened in another process, L1 is frozen and holds what it held;
        # thawed, it shows the dimension where it was drawn.
        out, doc = self.session("reopened", ["-LAYER", "T", "L1", ""], open_dwg=dwg)
        self.assertEqual(on_layer(doc, "L1"), listed, out)


if __name__ == "__main__":
    harness.main()
