"""Groups turned into group blocks and back, dissolved and given a new origin
as a drafter does it, with every module scripts/run loads: through the group
editor palette's tree and through the requests. A request that runs a chart
of its own leaves the chart remembered before it to one Esc; a copy of a
dissolved group's member names no group that does not list it."""

import harness
from harness import read_dxf, suite_modules

TITLE = "Corvane 2024  Gruppeneditor"


def palette(*actions):
    lines = []
    for a in actions:
        lines += ["UIACTION", TITLE, a]
    return lines


# A line made the group Teil1 through the work list; the work list's chart
# stays remembered, and every request that is not cancelled resumes it.
GROUPED = ["_line", "0,0", "100,0", "", "cv 1000 5 x", "50,0", "^C", "cv 1002 2 arg", "Teil1", "^C",
           "cv 1000 5 x", "50,0", "^C"]


class GroupBlocksAndOrigins(harness.E2ETest):
    prefix = "cv-e2e-grpblk-"

    def run_lines(self, lines, name="s", args=()):
        dxf = self.path(name + ".dxf")
        r = self.cvhost(suite_modules() + list(args) + ["--script", self.script(name + ".scr", lines), "--dxf", dxf])
        return r, read_dxf(dxf) if r.returncode == 0 else None

    def test_one_escape_ends_the_chart_a_request_resumed_after_its_own(self):
        # The new origin through the palette's menu (the request with the
        # group's id), and the UCS turned by a picked line: each chart ends and
        # resumes the work list's chart, which one Esc ends; the circle typed
        # next is drawn, not taken as the work list's pick.
        cases = [
            ("palette origin", palette("expand 200 0", "rclick 200 0/0") + ["choose 32789", "20,20"]),
            ("ucs by a line", ["cv 1005 13 1", "50,0"]),
        ]
        for name, request in cases:
            with self.subTest(name):
                r, doc = self.run_lines(GROUPED + request + ["^C", "_circle", "10,10", "5"])
                self.assertEqual(r.returncode, 0, r.stdout[-3000:])
                self.assertEqual(len(doc.modelspace().query("CIRCLE")), 1, r.stdout[-3000:])
                if name == "palette origin":
                    markers = [e for e in doc.modelspace().query("INSERT") if e.dxf.name == "CV_GRPBLK"]
                    self.assertEqual([tuple(m.dxf.insert)[:2] for m in markers], [(20.0, 20.0)])

    def test_a_copy_of_a_dissolved_groups_member_is_in_no_group_and_saved_so(self):
        # Dissolved with the root group actual, the group's line is listed by
        # the root group's record; picks take whole groups from then on. The
        # copy is a new entity of the root: it names no group, and the
        # drawing opened again has nothing to repair.
        dissolved = ["_line", "0,0", "100,0", "", "cv 1000 5 x", "50,0", "^C", "cv 1002 2 arg", "Teil1", "^C",
                     "cv 1000 17 x", "50,0", "", "^C"]
        cases = [("request", ["cv 1004 1 x", "50,0", "0,0", "0,40", "@10,0", "^C"]),
                 ("host", ["_copy", "50,0", "", "0,0", "0,40", ""])]
        for name, copy in cases:
            with self.subTest(name):
                dwg = self.path(name + ".dwg")
                r, doc = self.run_lines(dissolved + copy, name, ["--save", dwg])
                self.assertEqual(r.returncode, 0, r.stdout[-3000:])
                lines = {e.dxf.start[1]: e for e in doc.modelspace().query("LINE")}
                self.assertEqual(sorted(lines), [0.0, 40.0], r.stdout[-3000:])
                self.assertEqual(lines[40.0].reactors.get() if lines[40.0].reactors else [], [])
                r, _ = self.run_lines([], name + "-opened", ["--open", dwg])
                self.assertIn("Keine Fehler in den Gruppen gefunden.", r.stdout)
                self.assertNotIn("repariert", r.stdout)


if __name__ == "__main__":
    harness.main()
