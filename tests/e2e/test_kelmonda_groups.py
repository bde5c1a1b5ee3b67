"""Standard parts and bolted joints with the whole suite loaded (every module
of the build's corvane-modules.txt, as scripts/run loads them), worked as a
drafter works with them: placed from the shipped menu at 1:1, 1:5 and 2:1,
in the world and in a turned UCS, the part grouped with its origin at its
insertion point, the joint spanning its picks; saved, reopened in a second
process and edited; an edit offering the part's own answers. The edits
themselves are in test_kelmonda_group_edits.py."""

import math

import harness
from harness import suite_modules

ELEM = "KelmondaElem07329581736402"
JOINT = "KelmondaJoint07329581736402"

# A hexagon head screw of length 40 at 100,50, turned 0.
PART = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok", "set edb1 40",
        "ok", "100,50", "0"]
# An M10 bolted joint through plates from x 0 to x 40.
BOLTED = ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "ok", "0,0", "10,0", "40,0"]
# (name, drawing scale as the settings take it, UCS Z rotation in degrees)
SCALES = [("1:1", 1.0, 0), ("1:5", 5.0, 0), ("2:1", 0.5, 0), ("1:1 UCS", 1.0, 30), ("1:5 UCS", 5.0, 30),
          ("2:1 UCS", 0.5, 30)]


def setup(scale, ucs):
    lines = [] if scale == 1.0 else ["cv 1006 0 x", f"{scale:g}"]
    return lines + (["UCS", "_z", str(ucs)] if ucs else [])


def to_ucs(point, ucs):
    a = math.radians(-ucs)
    x, y = point[0], point[1]
    return (x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a))


def segments(doc, ucs=0):
    """The LINEs of model space in UCS terms, rounded, sorted."""
    found = []
    for line in doc.modelspace().query("LINE"):
        a, b = (tuple(round(c, 4) + 0.0 for c in to_ucs(p, ucs)) for p in (line.dxf.start, line.dxf.end))
        found.append(tuple(sorted((a, b))))
    return sorted(found)


def markers(doc, app):
    """The group origin markers that carry the application's record."""
    return [e for e in doc.modelspace().query("INSERT")
            if e.dxf.name.startswith("CV_GRP") and e.has_xdata(app)]


def midpoint(segment):
    (x1, y1), (x2, y2) = segment
    return f"{(x1 + x2) / 2:.4f},{(y1 + y2) / 2:.4f}"


class GroupsTest(harness.E2ETest):
    """cvhost with every module of the suite; drawings written as DXF."""

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def drawing(self, lines, name="s", open_file=None, save=None):
        script = self.script(name + ".scr", lines)
        dxf = self.path(name + ".dxf")
        args = self.modules + (["--open", open_file] if open_file else []) + ["--script", script, "--dxf", dxf]
        r = self.cvhost(args + (["--save", save] if save else []))
        self.assertRan(r)
        self.assertNotIn("Fatal error", r.stdout + r.stderr)
        return r.stdout, harness.read_dxf(dxf)

    def assertNear(self, a, b, what):
        self.assertTrue(all(abs(p - q) < 1e-6 for p, q in zip(a, b)), f"{what}: {a} is not at {b}")


class KelmondaGroups(GroupsTest):
    prefix = "cv-e2e-kelmonda-groups-"

    def test_parts_and_joints_lie_where_they_were_placed(self):
        overhang = None
        for name, scale, ucs in SCALES:
            with self.subTest(name):
                out, doc = self.drawing(setup(scale, ucs) + PART + BOLTED, name.replace(" ", "-").replace(":", "_"))
                # The part's origin is its insertion point.
                parts = markers(doc, ELEM)
                part = [m for m in parts if to_ucs(m.dxf.insert, ucs)[1] > 25]
                self.assertEqual(len(part), 1, [tuple(m.dxf.insert) for m in parts])
                self.assertNear(to_ucs(part[0].dxf.insert, ucs), (100, 50), "the part's origin")
                # The joint's origin is its first pick; it spans the picks, its
                # overhangs (head, washer and nut) are the same real lengths at
                # every scale; each component's origin lies on its axis.
                joint = markers(doc, JOINT)
                self.assertEqual(len(joint), 1)
                self.assertNear(to_ucs(joint[0].dxf.insert, ucs), (0, 0), "the joint's origin")
                # (the part lies beyond x 80 whatever its scale)
                xs = [p[0] for s in segments(doc, ucs) if max(s[0][0], s[1][0]) < 80 for p in s]
                ends = (round(-min(xs) * scale, 3), round((max(xs) - 40) * scale, 3))
                self.assertTrue(ends[0] > 0 and ends[1] > 0, f"{ends} (x {min(xs)} to {max(xs)})")
                if overhang is None:
                    overhang = ends
                self.assertEqual(ends, overhang, "the joint does not reach its picks")
                for m in parts:
                    if m is part[0]:
                        continue
                    x, y = to_ucs(m.dxf.insert, ucs)
                    self.assertTrue(abs(y) < 1e-6 and min(xs) - 1e-6 <= x <= max(xs) + 1e-6,
                                    f"a component's origin at {(x, y)}")
                # The clamp length is a real length.
                self.assertIn(f"setlength : {40 * scale:.15f}", self.joint_record(doc))

    def joint_record(self, doc):
        joint = markers(doc, JOINT)[0]
        return " | ".join(str(v) for _, v in joint.get_xdata(JOINT))

    def test_a_reopened_drawing_edits_its_part_in_place(self):
        saved = self.path("part.dwg")
        _, before = self.drawing(PART, "placed", save=saved)
        pick = midpoint(max(segments(before), key=lambda s: abs(s[1][0] - s[0][0])))
        out, after = self.drawing(["cv 1000 101 x", pick, "ok", "ok", "^C"], "reopened", open_file=saved)
        self.assertEqual(segments(after), segments(before), out[-3000:])

    def test_an_edit_offers_the_part_s_own_answers(self):
        # With the plug-in alone too: the length request of an edit opens with
        # the part's length, not with the view number, and two OKs keep it.
        for modules in (["--load", "brvKmd24"], self.modules):
            with self.subTest(modules=" ".join(modules[1::2])):
                self.modules = modules
                out, doc = self.drawing(PART + ["(C:fKelmondaEdit (entlast))", "ok", "ok"], "answers")
                self.assertIn('Editor', out)
                self.assertIn('edb1  edit_box "Eingabe" = "40"', out.split("Editor")[-1])
                records = [" | ".join(str(v) for _, v in e.get_xdata(ELEM))
                           for e in doc.modelspace().query("INSERT") if e.has_xdata(ELEM)]
                self.assertEqual(len(records), 1)
                self.assertIn("Schaftl/aenge l : 40", records[0])


if __name__ == "__main__":
    harness.main()
