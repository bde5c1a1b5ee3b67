"""Part and joint edits with the whole suite loaded leave no block
definitions behind: the definition an edit replaced is removed when nothing
inserts it and no group names it, and U brings it back."""

import harness
from test_kelmonda_groups import BOLTED, PART, GroupsTest, segments


def definitions(doc):
    """The names of the named block definitions (not layouts, dimensions or
    other anonymous blocks)."""
    return sorted(b.name for b in doc.blocks if not b.name.startswith("*"))


def inserted(doc):
    """The block names INSERTs use, in model space and in every block."""
    return {e.dxf.name for b in doc.blocks for e in b.query("INSERT")}


def unused_definitions(doc):
    """The named definitions that nothing drawn inserts: not from a layout,
    nor from a definition inserted so (a definition inside an unused one is
    unused too)."""
    reached, todo = set(), [b.name for b in doc.blocks if b.name.startswith("*")]
    while todo:
        name = todo.pop()
        if name in reached or name not in doc.blocks:
            continue
        reached.add(name)
        todo += [e.dxf.name for e in doc.blocks.get(name).query("INSERT")]
    return sorted(set(definitions(doc)) - reached)


def missing_definitions(doc):
    return sorted(n for n in inserted(doc) if n not in doc.blocks)


class KelmondaUnusedDefinitions(GroupsTest):
    prefix = "cv-e2e-kelmonda-unused-definitions-"

    def test_edits_leave_no_unused_block_definitions(self):
        # Block names are made anew in each process: the drawings compared
        # by name are written by one script (DXFOUT before and after).
        joint_edit = ["cv 1000 101 x", "20,5", "ok", "^C"]
        part_edit = ["cv 1000 101 x", "120,46", "ok", "set edb1 60", "ok", "^C"]
        copy = ["cv 1006 39 1", "_copy", "ALL", "", "0,0", "@0,100", ""]
        cases = [
            # (name, what is there before, the edits, how many more unused
            # definitions there are after them)
            ("ten unchanged joint edits", BOLTED, joint_edit * 10, 0),
            ("a part edited and changed", PART, part_edit, 0),
            # The copy keeps the definition it shared with the original; the
            # original gets its own.
            ("the original of a copied part edited", PART + copy, part_edit, 1),
        ]
        for k, (name, placed, edits, more) in enumerate(cases):
            with self.subTest(name):
                before, edited, undone = (self.path(f"{state}{k}.dxf") for state in ("before", "edited", "undone"))
                out, _ = self.drawing(placed + ["_dxfout", before] + edits + ["_dxfout", edited, "_u",
                                                                               "_dxfout", undone])
                self.assertNotIn("unzulässiges Element!", out)
                before, edited, undone = (harness.read_dxf(f) for f in (before, edited, undone))
                self.assertEqual(missing_definitions(edited), [], out[-3000:])
                self.assertEqual(len(unused_definitions(edited)), len(unused_definitions(before)) + more,
                                 (unused_definitions(edited), unused_definitions(before)))
                if more:
                    self.assertLessEqual(set(definitions(before)), set(definitions(edited)))
                # U brings back what the last edit replaced.
                self.assertEqual(missing_definitions(undone), [], out[-3000:])
                if len(edits) == len(part_edit):
                    self.assertEqual(definitions(undone), definitions(before))
                    self.assertEqual(segments(undone), segments(before))

    def test_edits_of_a_reopened_drawing_leave_no_unused_block_definitions(self):
        dwg = self.path("joint.dwg")
        joint_edit = ["cv 1000 101 x", "20,5", "ok", "^C"]
        _, placed = self.drawing(BOLTED + joint_edit, "placed", save=dwg)
        out, edited = self.drawing(joint_edit * 3, "edited", open_file=dwg)
        self.assertEqual(missing_definitions(edited), [], out[-3000:])
        self.assertEqual(len(unused_definitions(edited)), len(unused_definitions(placed)), out[-3000:])


if __name__ == "__main__":
    harness.main()
