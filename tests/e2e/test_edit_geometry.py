"""The geometry edits end to end through "cv 1000": a window stretch, a
trim, a break at a crossing line and a division in split mode; the DXF holds
the changed lines and the group of the divided parts; a trim that would
leave a line of no length takes it away."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class EditGeometry(harness.E2ETest):
    prefix = "cv-e2e-geometry-"
    modules = MODULES

    def test_stretch_and_trim(self):
        out, doc = self.run_script([
            "cv 1000 1 x", "0,0", "10,0", "^C",
            "cv 1000 1 x", "0,20", "10,20", "^C",
            "cv 1000 18 x", "8,-2", "12,2", "0,0", "3,0", "^C",       # the end in the window
            "cv 1000 42 x", "1,20", "-4,20", "^C",                     # the start, picked near it
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), [((-4, 20), (10, 20)), ((0, 0), (13, 0))], out)
        self.assertNotIn("Not implemented yet", out)

    def test_a_trim_onto_the_other_end_takes_the_line_away(self):
        # The start brought onto the end (the point typed as a drafter types
        # it, within its rounding, in a turned UCS) leaves no line of no
        # length: the line goes and the user is told; U brings it back.
        said = "Die Linie hat die Länge 0 und wird gelöscht."
        for ucs in ([], ["_ucs", "_z", "135"]):
            with self.subTest(ucs=ucs):
                out, docs = self.run_states(ucs + [
                    "cv 1000 1 x", "0,0", "-14.142136,-14.142136", "^C", "@drawn",
                    "cv 1000 42 x", "-1,-1", "-14.142135,-14.142136", "^C", "@trimmed", "_u", "@undone"])
                self.assertIn(said, out)
                self.assertEqual(len(docs["drawn"].modelspace().query("LINE")), 1, out)
                self.assertEqual(len(docs["trimmed"].modelspace().query("LINE")), 0, out)
                self.assertEqual(harness.line_segments(docs["undone"].modelspace()),
                                 harness.line_segments(docs["drawn"].modelspace()), out)

    def test_break_and_divide(self):
        out, doc = self.run_script([
            "cv 1000 1 x", "20,0", "20,40", "^C",
            "cv 1000 1 x", "0,20", "40,20", "^C",
            "cv 1000 86 x", "20,30", "5,20", "^C",                     # break width 5: a gap of 10
            "cv 1000 1 x", "0,60", "30,60", "^C",
            "cv 1000 69 x", "10,60", "3", "^C",                        # split mode: three parts
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), [
            ((0, 20), (15, 20)), ((0, 60), (10, 60)), ((10, 60), (20, 60)),
            ((20, 0), (20, 40)), ((20, 60), (30, 60)), ((25, 20), (40, 20))], out)
        # The parts are the members of the new group below the root.
        root = doc.rootdict["CV_ROOTGROUP_DICT"]
        keys = [k for k in root.keys() if k.endswith("CV_TEILE")]
        self.assertEqual(len(keys), 1, list(root.keys()))
        record = root[keys[0]]["CV_GRPMEMBERS"]
        parts = [l for l in doc.modelspace().query("LINE")
                 if l.reactors and record.dxf.handle in l.reactors.get()]
        self.assertEqual(sorted(round(l.dxf.start[0]) for l in parts), [0, 10, 20])


if __name__ == "__main__":
    harness.main()
