"""A line or arc of a user's group turned into a polyline by PEDIT (or a
polyline of one closed) keeps its place in the group, with every module of the suite loaded: the group lists
the polyline in the saved drawing and still does when the drawing is opened
in a second process (it is not purged as empty). One U gives the line back
in its group."""

import re

import harness
from harness import group_members, suite_modules

# A line from (0,0) to (100,0), an arc over it through (50,20), and a line
# on from (100,0) to (100,100).
LINE = ["cv 1000 1 x", "0,0", "100,0", "^C"]
ARC = ["_arc", "0,0", "50,20", "100,0"]
UP = ["cv 1000 1 x", "100,0", "100,100", "^C"]


def grouped(*points):
    """What is at the points made the group "Teil1" through the work list."""
    return ["cv 1000 5 x", *points, "^C", "cv 1002 2 arg", "Teil1", "^C"]


def pedit(point, *options):
    """PEDIT of what is at the point, turned into a polyline, the options given."""
    return ["_pedit", point, "", *options, ""]


class PeditKeepsGroups(harness.E2ETest):
    prefix = "cv-e2e-pedit-groups-"

    def test_a_grouped_curve_turned_into_a_polyline_stays_in_its_group(self):
        # (name, the lines, the group's members after them: its origin
        # marker is one of them)
        cases = [
            ("line", LINE + grouped("50,0") + pedit("50,0", "_c"), ["INSERT", "LWPOLYLINE"]),
            ("arc", ARC + grouped("50,20") + pedit("50,20"), ["INSERT", "LWPOLYLINE"]),
            ("line, then U", LINE + grouped("50,0") + pedit("50,0", "_c") + ["_u"], ["INSERT", "LINE"]),
            ("two lines joined", LINE + UP + grouped("50,0", "100,50") + pedit("50,0", "_j", "100,50", ""),
             ["INSERT", "LWPOLYLINE"]),
            ("a polyline closed",
             LINE + UP + pedit("50,0", "_j", "100,50", "") + grouped("50,0") + ["_pedit", "50,0", "_c", ""],
             ["INSERT", "LWPOLYLINE"]),
        ]
        for name, lines, members in cases:
            with self.subTest(name):
                lines = lines + [""]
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
                    doc = harness.read_dxf(path)
                    # Nothing is left outside the group.
                    self.assertEqual(sorted(e.dxftype() for e in doc.modelspace()), members, out[-3000:])
                    self.assertEqual(group_members(doc), {"Teil1": members}, out[-3000:])

    def test_a_line_of_another_group_is_not_joined_and_its_group_stays(self):
        # The line 0,0 100,0 in "Teil1", the line on up in "Teil2" as its
        # only curve: PEDIT turns the first into a polyline but joins nothing
        # of Teil2 and says so; Teil2 keeps its line, its name and its marker
        # across a save and a second process. U gives the first line back.
        # A line of no group is not joined into a group's line either.
        two = LINE + UP + grouped("50,0") + ["cv 1000 5 x", "100,50", "^C", "cv 1002 2 arg", "Teil2", "^C"]
        refused = "1 was tied to other objects and not joined."
        cases = [
            ("another group", two + pedit("50,0", "_j", "100,50", ""),
             {"Teil1": ["INSERT", "LWPOLYLINE"], "Teil2": ["INSERT", "LINE"]}, refused, [((100, 0), (100, 100))]),
            ("another group, undone", two + pedit("50,0", "_j", "100,50", "") + ["_u"],
             {"Teil1": ["INSERT", "LINE"], "Teil2": ["INSERT", "LINE"]}, refused,
             [((0, 0), (100, 0)), ((100, 0), (100, 100))]),
            ("no group into a group", LINE + UP + grouped("50,0") + pedit("100,50", "_j", "50,0", ""),
             {"Teil1": ["INSERT", "LINE"]}, refused, [((0, 0), (100, 0))]),
        ]
        for name, lines, members, said, left in cases:
            with self.subTest(name):
                dwg = self.path("g.dwg")
                out, _ = self.session("joined", lines, save=dwg, modules=suite_modules())
                self.assertIn(said, out)
                again, doc = self.session("reopened", [], open_dwg=dwg, modules=suite_modules())
                self.assertIsNone(re.search(r"\d+ leere Gruppen? entfernt", again), again[-3000:])
                self.assertEqual(group_members(doc), members, out[-3000:])
                # The lines not joined are still there, each where it was.
                self.assertEqual(harness.line_segments(doc.modelspace()), left, out[-3000:])

if __name__ == "__main__":
    harness.main()
