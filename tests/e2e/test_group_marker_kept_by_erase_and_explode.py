"""A group's origin marker carries what the group has nowhere else: a variant
part's record (its extended data) and the group's attribute values. The
user's EXPLODE leaves the marker whole (its block cannot be exploded), and
an ERASE, a CUTCLIP or the suite's erase and piece erase that took the
marker alone give it back at the end of the command. So a joint's washer
given a new origin through the group editor palette, its marker then picked,
is still the washer when the joint goes to another level (the plug-in's
properties make it a block and back), and a plain group with attributes
made a group block through the palette and back keeps its name and values:
after the step, and in a second process after a save. U after the step
gives back the drawing as it was before it."""

import harness
from harness import suite_modules

PALETTE = "Corvane 2024  Gruppeneditor"
ELEM = "KelmondaElem07329581736402"
JOINT = "KelmondaJoint07329581736402"
# The new origin of the group given through the palette: away from
# everything else, so that a pick there takes the marker alone.
ORIGIN = "100,100"


def palette(*actions):
    lines = []
    for a in actions:
        lines += ["UIACTION", PALETTE, a]
    return lines


# An M10 bolted joint through plates from x 0 to x 40, its first washer's
# origin moved through the palette.
BOLTED = ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "ok", "0,0", "10,0", "40,0"]
WASHER = "Schraubverbindung/Scheibe_ISO_7089_M10"
WASHER_ORIGIN = BOLTED + palette("expand 200 0", "expand 200 0/Schraubverbindung", "rclick 200 0/" + WASHER) + [
    "choose 32789", ORIGIN, "^C"]
# The joint's properties: to level 2 (made a block and back).
LEVEL = ["(C:fKelmondaProp)", "20,5", "set regionedb 2", "ok"]

# The user's default group attributes (one of them the group's name); a line
# made the group Teil1 through the work list, given them and a new origin
# through the palette.
ATTRIBUTES = ["CVGRPATTSETTINGS", "rclick 1028", "choose 1029", "set 1032 BENENNUNG", "set 1033 Welle", "ok",
              "rclick 1028", "choose 1029", "set 1032 NAME", "set 1033 CV_GROUPNAME", "ok", "ok"]
TEIL1 = ["_line", "0,0", "100,0", "", "cv 1000 5 x", "50,0", "^C", "cv 1002 2 arg", "Teil1", "^C"] + \
    palette("expand 200 0", "rclick 200 0/Teil1") + ["choose 32793", "press 6"] + \
    palette("expand 200 0", "rclick 200 0/Teil1") + ["choose 32789", ORIGIN, "^C"]
# Teil1 made a group block through the palette, and the block a group again.
BLOCK_AND_BACK = palette("expand 200 0", "rclick 200 0/Teil1") + ["choose 32783", "cv 1002 0 x", "^C",
                                                                   "cv 1002 17 arg", "50,0", "", "^C"]

# What takes the marker alone, and what it says.
STEPS = {
    "EXPLODE": (["_explode", ORIGIN, ""], "1 could not be exploded."),
    "ERASE": (["_erase", ORIGIN, ""], None),
    "CUTCLIP": (["_cutclip", ORIGIN, ""], None),
    "the suite's erase": (["cv 1000 12 x", ORIGIN, "^C"], None),
    "the suite's piece erase": (["cv 1000 13 x", ORIGIN, "^C"], None),
}


def group_names(doc):
    """The path of every group of the tree, sorted."""
    names = []

    def walk(group, path, depth):
        for key, value in group.items():
            if key.startswith("$CV$") and hasattr(value, "items") and depth < 64:
                names.append("/".join(path + (key[8:],)))
                walk(value, path + (key[8:],), depth + 1)
    walk(doc.rootdict["CV_ROOTGROUP_DICT"], (), 0)
    return sorted(names)


def markers(doc):
    """Each group origin marker: where it stands, the variant-part records
    it carries and its attribute values, sorted."""
    found = []
    for e in doc.modelspace().query("INSERT"):
        if e.dxf.name.upper().startswith("CV_GRP"):
            found.append((tuple(round(c, 6) + 0.0 for c in e.dxf.insert)[:2],
                          tuple(app for app in (ELEM, JOINT) if e.has_xdata(app)),
                          tuple(sorted((a.dxf.tag, a.dxf.text) for a in e.attribs))))
    return sorted(found)


def moved_marker(doc):
    """The marker at the new origin (None when there is none)."""
    at = tuple(float(c) for c in ORIGIN.split(","))
    return next((m for m in markers(doc) if m[0] == at), None)


def state(doc):
    """What the user sees of the drawing: the groups, their markers, and the
    kinds of the other entities."""
    kinds = sorted(e.dxftype() for e in doc.modelspace() if e.dxftype() != "INSERT")
    return group_names(doc), markers(doc), kinds


class GroupMarkerKeptByEraseAndExplode(harness.E2ETest):
    prefix = "cv-e2e-marker-kept-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def check(self, recipe, step, said, after, expect_names, expect_marker):
        """The recipe, the step and what follows it (`after`, a conversion
        to a block and back) in this process and, after a save, in a second
        one; U after the step gives back what was before."""
        out, docs = self.run_states(recipe + ["@before"] + step + ["@step"] + after + ["@after"] +
                                    ["_saveas", "C:\\kept.dwg"])
        before = docs["before"]
        self.assertEqual(moved_marker(before), expect_marker, out[-3000:])
        if said:
            self.assertTrue(said in out, out[-3000:])
        for name in ("step", "after"):
            self.assertEqual(group_names(docs[name]), expect_names, f"{name}: {out[-3000:]}")
            self.assertEqual(moved_marker(docs[name]), expect_marker, f"{name}: {out[-3000:]}")
        self.assertEqual(state(docs["step"]), state(before), "the step changed nothing a user sees")
        out, docs = self.run_states(after + ["@reopened"], ["--open", self.drive("kept.dwg")])
        self.assertEqual(group_names(docs["reopened"]), expect_names, out[-3000:])
        self.assertEqual(moved_marker(docs["reopened"]), expect_marker, out[-3000:])
        out, docs = self.run_states(recipe + step + ["_u", "@undone"])
        self.assertEqual(state(docs["undone"]), state(before), out[-3000:])

    def test_a_joint_s_washer_stays_a_variant_part_at_another_level(self):
        names = ["Schraubverbindung", WASHER, WASHER, "Schraubverbindung/Sechskantmutter_ISO_4032_M10",
                 "Schraubverbindung/Sechskantschraube_ISO_4017_M10x52.4"]
        washer = ((100.0, 100.0), (ELEM,), (("BEZEICHNUNG", "Scheibe"), ("GRÖßE", "M10"), ("NORM", "ISO 7089")))
        for name, (step, said) in STEPS.items():
            with self.subTest(name):
                self.check(WASHER_ORIGIN, step, said, LEVEL, sorted(names), washer)

    def test_a_plain_group_keeps_its_attribute_values_through_a_group_block(self):
        teil1 = ((100.0, 100.0), (), (("BENENNUNG", "Welle"), ("NAME", "Teil1")))
        self.run_states(ATTRIBUTES)
        for name in ("EXPLODE", "ERASE", "CUTCLIP"):
            step, said = STEPS[name]
            with self.subTest(name):
                self.check(TEIL1, step, said, BLOCK_AND_BACK, ["Teil1"], teil1)


if __name__ == "__main__":
    harness.main()
