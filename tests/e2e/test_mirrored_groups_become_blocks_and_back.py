"""A group mirrored through the work list (its origin marker mirrored with
it) made a block and a group again, and a mirrored standard part given the
part module's properties, with every module scripts/run loads: each is a
group again afterwards, its pieces where the mirror put them, in the
session and, for the block, in a second process after a save."""

import harness
from harness import suite_modules

# Picks take whole groups.
GROUP_PICK = ["cv 1006 39 1"]
# A line, an arc and a text made the group Teil1 through the work list.
USER_GROUP = ["_line", "0,0", "100,0", "", "_arc", "_c", "50,20", "60,20", "40,20", "_text", "10,10", "5", "0",
              "AB", "cv 1002 0 x", "^C", "cv 1000 5 x", "50,0", "60,20", "10,12", "^C", "cv 1002 2 arg", "Teil1",
              "^C"]
# An M10 hexagon head screw 50 long at 165,220 (its shank's edge through
# 190,225), a group of its own.
SCREW = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 2", "ok", "set edb1 50",
         "ok", "165,220", "0"]
# The axis, a line of its own, and the mirror of what the work list holds
# about it.
AXIS = ["_line", "35,55", "150,245", ""]


def mirrored(at):
    return ["cv 1002 0 x", "^C", "cv 1000 5 x", at, "^C", "cv 1004 4 x", "73.333333,118.333333", "^C"]


def reflected(p):
    """The typed point p mirrored about the axis."""
    (ax, ay), (dx, dy) = (35.0, 55.0), (115.0, 190.0)
    t = ((p[0] - ax) * dx + (p[1] - ay) * dy) / (dx * dx + dy * dy)
    fx, fy = ax + t * dx, ay + t * dy
    return harness.typed((2 * fx - p[0], 2 * fy - p[1]))


def shapes(doc):
    """What the model space draws, each entity as its sorted points."""
    out = []
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind in ("LINE", "ARC", "CIRCLE", "POLYLINE"):
            points = {"LINE": lambda: [e.dxf.start, e.dxf.end],
                      "POLYLINE": lambda: [v.dxf.location for v in e.vertices]}.get(kind, lambda: e.flattening(0.5))()
            out.append((kind, tuple(sorted(tuple(round(c, 5) + 0.0 for c in p) for p in points))))
        elif kind in ("TEXT", "ATTDEF", "INSERT"):
            out.append((kind, tuple(round(c, 5) + 0.0 for c in e.dxf.insert), round(e.dxf.rotation % 360, 5),
                        round(e.dxf.get("xscale", 1) if kind == "INSERT" else 1, 5),
                        round(e.dxf.get("yscale", 1) if kind == "INSERT" else 1, 5)))
    return sorted(out)


class MirroredGroupsBecomeBlocksAndBack(harness.E2ETest):
    prefix = "cv-e2e-mirrored-groups-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def groups(self, doc):
        return {tuple(sorted(m)) for m in harness.group_members(doc).values() if m}

    def test_a_mirrored_group_made_a_block_is_a_group_again(self):
        drawn = GROUP_PICK + USER_GROUP + AXIS + mirrored("50,0")
        # The group picked where the mirror put its line's middle.
        at = reflected((50, 0))
        to_block = ["cv 1002 0 x", "^C", "cv 1002 18 x", at, "Ja", "^C"]
        _, before = self.session("mirrored", drawn)
        markers = [e for e in before.modelspace().query("INSERT") if e.dxf.yscale < 0]
        self.assertEqual(len(markers), 1, "the group's marker is mirrored with it")
        dwg = self.path("block.dwg")
        out, block = self.session("block", drawn + to_block, save=dwg)
        self.assertEqual(len(block.modelspace().query("LINE")), 1, out[-2000:])
        for case, lines, opened in [("in the session", drawn + to_block, None), ("after a save", [], dwg)]:
            with self.subTest(case):
                back = ["cv 1002 17 arg", at, "", "^C"]
                out, doc = self.session("group", lines + back, open_dwg=opened)
                self.assertEqual(shapes(doc), shapes(before), out[-2000:])
                self.assertEqual(len(self.groups(doc)), 1, out[-2000:])

    def test_a_mirrored_part_given_its_properties_stays_a_group(self):
        drawn = GROUP_PICK + SCREW + AXIS + mirrored("190,225")
        _, before = self.session("mirrored", drawn)
        out, doc = self.session("properties", drawn + ["(C:fKelmondaProp)", reflected((190, 225)), "ok"])
        self.assertEqual(shapes(doc), shapes(before), out[-2000:])
        self.assertEqual(len(self.groups(doc)), 1, out[-2000:])


if __name__ == "__main__":
    harness.main()
