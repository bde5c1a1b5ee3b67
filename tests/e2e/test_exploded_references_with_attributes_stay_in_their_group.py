"""EXPLODE of a group's block reference that carries attributes (a balloon,
a block with an attribute definition), with every module of the suite
loaded: its pieces take its place in the group, as those of a reference
without attributes do; the group is not left empty. In one process, and in
a second one that opened the drawing saved before the EXPLODE."""

import os
import sys

import harness
from harness import suite_modules

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sessions"))
import cvdwg  # noqa: E402  (the reader of the stand-in's drawing file)

AT = "100,100"
# (case, the lines that make a reference at AT, a point on it)
REFERENCES = [
    ("balloon", ["cv 1000 75 x", AT, "115,110", "", "", "Welle", "", "", "", "^C"], "106,104"),
    ("attributed block", ["_circle", AT, "5", "_-attdef", "", "ZN", "Nummer", "1", "96,100", "2.5", "0",
                          "_-block", "B1", AT, "96,100", "100,105", "", "_-insert", "B1", AT, "1", "1", "0", "7"],
     "100,105"),
    ("plain block", ["_circle", AT, "5", "_-block", "B2", AT, "100,105", "", "_-insert", "B2", AT, "1", "1", "0"],
     "100,105"),
]


def grouped(on):
    """The reference taken into the work list and made the group Teil1."""
    return ["cv 1000 5 x", on, "^C", "cv 1002 2 arg", "Teil1", "^C"]


class ExplodedReferencesWithAttributesStayInTheirGroup(harness.E2ETest):
    prefix = "cv-e2e-explode-attributes-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def teil1(self, dwg):
        """The members of the one group of the saved drawing (as handles)."""
        groups = [members for members, *_ in cvdwg.groups(dwg).values() if members]
        self.assertEqual(len(groups), 1, cvdwg.groups(dwg))
        return {m for m in groups[0] if m}

    def test_the_pieces_take_the_references_place_in_its_group(self):
        for case, reference, on in REFERENCES:
            explode = ["_explode", on, ""]
            for second in (False, True):
                with self.subTest(case=case, second_process=second):
                    name = f"{case.replace(' ', '-')}-{int(second)}"
                    if second:
                        before = self.path(name + "-before.dwg")
                        self.session(name + "-before", reference + grouped(on), save=before)
                        lines, opened = explode, before
                    else:
                        lines, opened = reference + grouped(on) + explode, None
                    after = self.path(name + ".dwg")
                    out, doc = self.session(name, lines, open_dwg=opened, save=after)
                    self.assertEqual(list(doc.modelspace().query("INSERT")), [], out)
                    pieces = {int(e.dxf.handle, 16) for e in doc.modelspace()
                              if e.dxftype() in ("LINE", "CIRCLE", "TEXT", "ATTDEF")}
                    self.assertTrue(pieces, out)
                    self.assertEqual(self.teil1(after), pieces, out)


if __name__ == "__main__":
    harness.main()
