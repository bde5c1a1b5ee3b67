"""A line or arc of a user's group turned into a polyline by PEDIT keeps its
place in the group, with every module of the suite loaded: the group lists
the polyline in the saved drawing and still does when the drawing is opened
in a second process (it is not purged as empty). One U gives the line back
in its group."""

import re

import harness
from harness import suite_modules

# A line from (0,0) to (100,0) made the group "Teil1" through the work list.
LINE = ["cv 1000 1 x", "0,0", "100,0", "^C"]
ARC = ["_arc", "0,0", "50,20", "100,0"]
GROUP = ["cv 1000 5 x", "50,{y}", "^C", "cv 1002 2 arg", "Teil1", "^C"]
PEDIT = ["_pedit", "50,{y}", "", "_c", ""]


def groups(doc):
    """{group name: sorted kinds of its members} of the top-level groups."""
    root = doc.rootdict["CV_ROOTGROUP_DICT"]
    found = {}
    for key in root.keys():
        group = root[key]
        members = []
        if "CV_GRPMEMBERS" in group:
            handle = group["CV_GRPMEMBERS"].dxf.handle
            members = [e.dxftype() for e in doc.modelspace() if e.reactors and handle in e.reactors.get()]
        found[key[8:]] = sorted(members)
    return found


class PeditKeepsGroups(harness.E2ETest):
    prefix = "cv-e2e-pedit-groups-"

    def test_a_grouped_curve_turned_into_a_polyline_stays_in_its_group(self):
        # (name, what is drawn, where it is picked, what follows PEDIT, the
        # group's members after it: its origin marker is one of them)
        cases = [
            ("line", LINE, 0, [], ["INSERT", "LWPOLYLINE"]),
            ("arc", ARC, 20, [], ["INSERT", "LWPOLYLINE"]),
            ("line, then U", LINE, 0, ["_u"], ["INSERT", "LINE"]),
        ]
        for name, drawn, y, after, members in cases:
            with self.subTest(name):
                lines = drawn + [s.format(y=y) for s in GROUP + PEDIT] + after + [""]
                dwg, saved, reread = self.path("g.dwg"), self.path("a.dxf"), self.path("b.dxf")
                r = self.cvhost(suite_modules() + ["--script", self.script("s.scr", lines),
                                                   "--dxf", saved, "--save", dwg])
                self.assertRan(r)
                again = self.cvhost(suite_modules() + ["--open", dwg, "--dxf", reread,
                                                       "--script", self.script("q.scr", [])])
                self.assertRan(again)
                out = r.stdout + again.stdout
                self.assertIsNone(re.search(r"\d+ leere Gruppen? entfernt", out), out[-3000:])
                for path in (saved, reread):
                    self.assertEqual(groups(harness.read_dxf(path)), {"Teil1": members}, out[-3000:])


if __name__ == "__main__":
    harness.main()
