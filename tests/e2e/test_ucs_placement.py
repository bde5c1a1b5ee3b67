"""What the placing commands make under a turned or moved UCS, with every
module of the suite loaded (the build's corvane-modules.txt, as scripts/run
loads them): each recipe typed in a UCS gives what the same recipe gives in
the world, carried by the UCS (parts with their filled faces and region
heights, symbols turned by the picked direction, texts in the UCS plane)."""

import math

import harness
from harness import suite_modules


def screw(at, region=None):
    """A hexagon head screw M8 x 40 from the shipped menu at `at`, turned 0."""
    lift = [f"set regionedb {region}"] if region is not None else []
    return ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", *lift, "ok",
            "set edb1 40", "ok", at, "0"]


# The part editor on the screw's shank at 100,50 (seen from the view, where a
# UCS standing on edge shows it), its length made 60.
EDIT_AT_SHANK = ["cv 1000 101 x", "120,46", "ok", "set edb1 60", "ok", "^C"]


# The UCSs: how to make each, and what it does to a world point and a world vector.
def _rot_z(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return lambda v: (v[0] * c - v[1] * s, v[0] * s + v[1] * c, v[2])


def _rot_x(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return lambda v: (v[0], v[1] * c - v[2] * s, v[1] * s + v[2] * c)


def _rot_y(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return lambda v: (v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c)


UCSS = [
    # (name, the commands, point map, vector map)
    ("UCS Z 30", ["_ucs", "_z", "30"], _rot_z(30), _rot_z(30)),
    ("UCS X 90", ["_ucs", "_x", "90"], _rot_x(90), _rot_x(90)),
    ("UCS Y 90", ["_ucs", "_y", "90"], _rot_y(90), _rot_y(90)),
    ("UCS O 0,0,10", ["_ucs", "_o", "0,0,10"], lambda p: (p[0], p[1], p[2] + 10), lambda v: v),
]


def _r(v):
    return tuple(round(c, 3) + 0.0 for c in v)


def shapes(doc, point=lambda p: p, vector=lambda v: v):
    """What the model space shows, blocks taken apart, in world coordinates
    (carried by the maps given): sorted (kind, points, direction) rows."""
    rows = []

    def add(e):
        kind = e.dxftype()
        if kind == "INSERT":
            for sub in e.virtual_entities():
                add(sub)
        elif kind == "LINE":
            rows.append((kind, tuple(sorted([_r(point(e.dxf.start)), _r(point(e.dxf.end))])), ()))
        elif kind == "POLYLINE":
            rows.append((kind, tuple(sorted(_r(point(v.dxf.location)) for v in e.vertices
                                            if v.is_poly_face_mesh_vertex)), ()))
        elif kind in ("TEXT", "CIRCLE", "ARC"):
            ocs = e.ocs()
            at = e.dxf.insert if kind == "TEXT" else e.dxf.center
            turn = math.radians(e.dxf.get("rotation", 0) if kind == "TEXT" else e.dxf.get("start_angle", 0))
            direction = ocs.to_wcs((math.cos(turn), math.sin(turn), 0))
            rows.append((kind, (_r(point(ocs.to_wcs(at))),), (_r(vector(e.dxf.extrusion)), _r(vector(direction)))))
    for e in doc.modelspace():
        add(e)
    return sorted(rows)


class UcsPlacement(harness.E2ETest):
    prefix = "cv-e2e-ucs-placement-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_placing_commands_in_a_ucs_give_the_world_recipe_carried_by_it(self):
        symbol = self.symbol_drawing()
        recipes = [
            # (name, the recipe typed in the UCS and in the world)
            ("screw", screw("0,0")),
            ("screw lifted", screw("100,50", region=25)),
            ("screw edited", screw("100,50") + EDIT_AT_SHANK),
            ("symbol along X", [f"cv 1003 6 {symbol}", "20,10", "30,10", "^C"]),
            ("symbol along Y", [f"cv 1003 6 {symbol}", "20,10", "20,20", "^C"]),
            ("host text", ["_text", "0,80", "5", "0", "HOST"]),
            ("host text turned", ["_text", "0,80", "5", "15", "HOST"]),
            ("suite text", ["cv 1000 50 x", "0,80", "Hallo", "", "^C"]),
        ]
        for name, recipe in recipes:
            out, world = self.session("world", recipe)
            self.assertTrue(shapes(world), out)
            for ucs, commands, point, vector in UCSS:
                with self.subTest(recipe=name, ucs=ucs):
                    out, turned = self.session("ucs", commands + recipe)
                    self.assertEqual(shapes(turned), shapes(world, point, vector), out)

    def test_a_part_placed_in_a_ucs_is_picked_there_after_reopening(self):
        dwg = self.path("part.dwg")
        out, world = self.session("world", screw("100,50") + EDIT_AT_SHANK)
        for ucs, commands, point, vector in UCSS:
            with self.subTest(ucs=ucs):
                self.session("place", commands + screw("100,50"), save=dwg)
                out, edited = self.session("edit", EDIT_AT_SHANK, open_dwg=dwg)
                self.assertNotIn("Point or option keyword required.", out)
                self.assertEqual(shapes(edited), shapes(world, point, vector), out)

    def test_host_selections_find_a_part_in_a_ucs_on_edge_to_the_view(self):
        picks = ["(if (ssget '(120 46)) \"point found\")",
                 "(if (ssget \"_C\" '(119 45) '(121 47)) \"crossing found\")",
                 "(if (ssget \"_W\" '(90 40) '(170 60)) \"window found\")"]
        for ucs, commands, point, vector in UCSS:
            with self.subTest(ucs=ucs):
                out, _ = self.session("select", commands + screw("100,50") + picks)
                for found in ("point found", "crossing found", "window found"):
                    self.assertIn(f'\n"{found}"', out)

    def test_named_ucss_are_records_of_the_drawing(self):
        dwg = self.path("named.dwg")
        self.session("save", ["_ucs", "_z", "30", "_ucs", "_s", "mine", "_ucs", "_w"], save=dwg)
        xdir = '(getvar "UCSXDIR")'
        out, doc = self.session("reopen", [
            "_ucs", "_r", "mine", '(getvar "UCSNAME")', xdir,
            # A name saved through NAmed goes with U; a deleted one comes back with U.
            "_ucs", "_na", "_s", "two", "_u", "_ucs", "_d", "mine", "_u",
        ], open_dwg=dwg)
        self.assertIn('(getvar "UCSNAME")\n"MINE"', out)
        self.assertIn(xdir + "\n(0.866025", out)
        self.assertEqual([u.dxf.name for u in doc.ucs], ["MINE"])
        self.assertEqual(_r(doc.ucs.get("MINE").dxf.xaxis), _r((math.cos(math.radians(30)), 0.5, 0)))

    def test_ucs_object_aligns_to_the_picked_object(self):
        out, doc = self.session("object", [
            "_line", "10,10", "20,20", "",
            "_ucs", "_ob", "11,11",
            "_line", "0,0", "5,0", "",
        ])
        # The new line runs from the picked end along the first line.
        d = math.sqrt(12.5)
        self.assertIn(((10.0, 10.0, 0.0), _r((10 + d, 10 + d, 0))), [
            (_r(e.dxf.start), _r(e.dxf.end)) for e in doc.modelspace().query("LINE")], out)
        self.assertNotIn("Invalid option keyword.", out)


if __name__ == "__main__":
    harness.main()
