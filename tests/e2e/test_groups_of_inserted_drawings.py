"""Group requests on a drawing file inserted as a block, with every module of
the suite loaded, as a user meets them: a pick on the inserted drawing leaves
the drawing as it was, and one U after each group request gives back the
drawing before it exactly (its blocks, their contents and the group tree),
REDO the drawing after it; the result goes through a save into a second
process unchanged."""

import harness
from harness import suite_modules

# A chain of two dimensions, the drawing written out and inserted again: the
# block holds the two dimensions, each shown by a picture block of its own.
def inserted(name):
    return ["cv 1000 29 x", "355,50", "61.405977,97.5", "350,60", "385,210", "^C",
            "_wblock", f"C:\\{name}.dwg", "*", "_-insert", f"C:\\{name}.dwg", "170,60", "1", "1", "0"]
# A point on the chain's second dimension in model space (the middle of its
# second extension line), and one on the same dimension in the inserted block.
ON_DIMENSION = "372.579296,133.228541"
ON_INSERT = "542.579296,193.228541"


def rounded(v):
    return tuple(round(c, 6) + 0.0 for c in v)


def entities(layout):
    """A layout's entities as comparable text: kind, points, block name."""
    shown = []
    for e in layout:
        attribs = e.dxfattribs()
        points = {k: rounded(v) for k, v in attribs.items() if isinstance(v, tuple) or hasattr(v, "x")}
        names = [attribs.get(k, "") for k in ("name", "geometry", "text")]
        shown.append(f"{e.dxftype()} {sorted(points.items())} {names}")
    return sorted(shown)


def group_tree(doc):
    """Each group's key path with the kinds of its members."""
    members = {}
    for e in doc.modelspace():
        for r in e.reactors.get() if e.reactors else []:
            members.setdefault(r, []).append(e.dxftype())
    out = []

    def walk(d, path):
        for key, entry in d.items():
            if entry.dxftype() == "DICTIONARY":
                walk(entry, path + [key])
            else:
                out.append(f"{'/'.join(path)} {key} {sorted(members.get(entry.dxf.handle, []))}")

    if "CV_ROOTGROUP_DICT" in doc.rootdict:
        walk(doc.rootdict["CV_ROOTGROUP_DICT"], [])
    return sorted(out)


def state(doc):
    """The drawing as a user meets it: every block with its contents (model
    space among them) and the group tree."""
    return {b.name: entities(b) for b in doc.blocks}, group_tree(doc)


def unshown_pictures(doc):
    """The dimension pictures no dimension of the drawing shows."""
    shown = {e.dxf.geometry for e in doc.entitydb.values() if e.dxftype() == "DIMENSION"}
    return sorted(b.name for b in doc.blocks if b.name.startswith("*D") and b.name not in shown)


class GroupsOfInsertedDrawings(harness.E2ETest):
    prefix = "cv-e2e-insgroup-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def assertUndoneAndRedone(self, lines, step, saved, pictures=True):
        """The step after the lines: one U gives back the drawing before it,
        REDO the one after; two U and two REDO go through a step before it
        alike; the drawing saved after it opens in a second process as it was."""
        out, docs = self.run_states(lines + ["@before"] + step + [
            "@after", "_u", "@undone", "_redo", "@redone",
            "_u", "_u", "@undone2", "_redo", "_redo", "@redone2", "_saveas", "C:\\" + saved])
        before, after = state(docs["before"]), state(docs["after"])
        self.assertNotEqual(after, before, out)
        self.assertEqual(state(docs["undone"]), before, out)
        self.assertEqual(state(docs["redone"]), after, out)
        self.assertEqual(state(docs["redone2"]), after, out)
        if pictures:
            self.assertEqual(unshown_pictures(docs["after"]), [], out)
        out, again = self.run_states(["@opened"], ["--open", self.drive(saved)])
        self.assertEqual(state(again["opened"]), after, out)
        return out, docs

    def test_a_group_made_from_a_pick_beside_an_inserted_drawing_is_one_step(self):
        # The pick, a query of the nearest entity, looks into the inserted
        # block: it adds nothing to the drawing, so the work list add is a
        # step that U takes back alone, changing nothing.
        for name, at, kind in (("dimension", ON_DIMENSION, "DIMENSION"), ("insert", ON_INSERT, "INSERT")):
            with self.subTest(name):
                pick = ["cv 1000 5 x", at, "^C"]
                out, docs = self.assertUndoneAndRedone(inserted(name) + ["@inserted"] + pick,
                                                       ["cv 1002 2 arg", "Teil2", "^C"], f"{name}-grouped.dwg")
                self.assertEqual(state(docs["before"]), state(docs["inserted"]), out)
                self.assertEqual(state(docs["undone2"]), state(docs["inserted"]), out)
                grouped = [g for g in state(docs["after"])[1] if "Teil2" in g and "CV_GRPMEMBERS" in g]
                self.assertEqual(grouped, [f"$CV$AAAATeil2 CV_GRPMEMBERS ['{kind}']"], out)

    def test_each_group_request_on_an_inserted_drawing_is_one_step(self):
        # Picks on the inserted dimension; a group of the reference, and the
        # reference made a group of the block's entities (named after it).
        grouped = ["cv 1000 5 x", ON_INSERT, "^C", "cv 1002 2 arg", "Teil2", "^C"]
        converted = ["cv 1002 17 arg", ON_INSERT, "", "", "^C"]
        cases = [
            ("rename", grouped, ["cv 1000 47 x", ON_INSERT, "Welle", "^C"], True),
            ("ungroup", grouped, ["cv 1000 17 x", ON_INSERT, "", "^C"], True),
            ("block to group from the work list", ["cv 1000 5 x", ON_INSERT, "^C"], ["cv 1002 17 arg", "", "^C"],
             True),
            ("block to group picked", [], converted, True),
            # A second reference of the block: its group gets a key of its own.
            ("block to group twice", converted + ["_-insert", "{block}", "0,300", "1", "1", "0"],
             ["cv 1002 17 arg", "372.579296,433.228541", "", "", "^C"], True),
            # The block is made again from the group: its dimensions before
            # go, their pictures stay for U.
            ("group to block", converted, ["cv 1002 18 arg", ON_INSERT, "", "", "^C"], False),
        ]
        for i, (name, setup, step, pictures) in enumerate(cases):
            with self.subTest(name):
                block = f"b{i}"
                setup = [line.format(block=block) for line in setup]
                self.assertUndoneAndRedone(inserted(block) + setup, step, f"{block}-changed.dwg", pictures)


if __name__ == "__main__":
    harness.main()
