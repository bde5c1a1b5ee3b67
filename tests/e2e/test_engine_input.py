"""The engine's point and entity getters end to end: CVTESTINPUT of
enginetestplugin builds a one-state chart of a getter and a sampler named in
the script, on a record filled from a selection and a base point, and prints
the record that the getter filled."""

import re

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]


class EngineInput(harness.E2ETest):
    prefix = "cv-e2e-engine-input-"
    modules = MODULES

    def run_script(self, lines, extra=()):
        r = self.cvhost(MODULES + ["--script", self.script("input.scr", lines)] + list(extra))
        return r.stdout, re.findall(r"TESTREC [^\n]*", r.stdout)

    def test_plain_getters(self):
        out, records = self.run_script([
            "_line", "0,0", "10,0", "",
            # a pick; nothing selected, no base point
            "CVTESTINPUT", "GetPoint", "Sampler", "", "", "3,4",
            # Enter appends the last point (the base point) twice
            "CVTESTINPUT", "GetPoint", "Sampler", "", "1,2", "",
            # "mb2" appends it once
            "CVTESTINPUT", "GetPoint", "Sampler", "", "2,3", "mb2",
            # a rectangle dragged from the base point, picked at its corner
            "CVTESTINPUT", "GetPoint", "SamplerSelectRect", "", "1,1", "~5,5", "6,7",
            # Enter during the drag: the cursor point twice
            "CVTESTINPUT", "GetPoint", "SamplerSelectPoly", "", "1,1", "~4,4", "",
            # an entity picked: the selection is the record's ids
            "CVTESTINPUT", "GetEntities", "Sampler", "ALL", "", "", "5,0",
            # cancelled: no record
            "CVTESTINPUT", "GetPoint", "Sampler", "", "", "^C",
            "CVTESTINPUT", "GetNothing",
            "CVTESTINPUT", "GetPoint", "SamplerNone",
        ])
        self.assertEqual(records, [
            "TESTREC option=0 value=0 ids=0 points=3,4,0",
            "TESTREC option=0 value=0 ids=0 points=1,2,0 1,2,0 1,2,0",
            "TESTREC option=0 value=0 ids=0 points=2,3,0 2,3,0",
            "TESTREC option=0 value=0 ids=0 points=1,1,0 6,7,0",
            "TESTREC option=0 value=0 ids=0 points=1,1,0 4,4,0 4,4,0",
            "TESTREC option=0 value=0 ids=1 points=5,0,0",
        ], out)
        self.assertEqual(out.count("Testpunkt: "), 7, out)
        self.assertIn('Unknown getter "GetNothing".', out)
        self.assertIn('Unknown sampler "SamplerNone".', out)

    def test_points_are_world_points_in_a_turned_ucs(self):
        out, records = self.run_script([
            "_ucs", "_z", "90",
            "CVTESTINPUT", "GetPoint", "Sampler", "", "1,2", "3,4",
            "CVTESTINPUT", "GetPoint", "Sampler", "", "1,2", "",
            "_redraw",  # the script's last Enter must not be its end
        ])
        self.assertEqual(records, [
            "TESTREC option=0 value=0 ids=0 points=-2,1,0 -4,3,0",
            "TESTREC option=0 value=0 ids=0 points=-2,1,0 -2,1,0 -2,1,0",
        ], out)

    def test_trim_drag_cancelled_leaves_the_line(self):
        dxf = self.path("out.dxf")
        out, records = self.run_script([
            "_line", "0,0", "10,0", "",
            "CVTESTINPUT", "GetPoint", "SamplerTrim", "ALL", "", "9,0", "~12,0", "^C",
            "CVTESTINPUT", "GetPoint", "SamplerTrim", "ALL", "", "9,0", "~12,0", "7,0",
        ], ["--dxf", dxf])
        self.assertEqual(records, ["TESTREC option=0 value=0 ids=1 points=9,0,0 7,0,0"], out)
        doc = harness.read_dxf(dxf)
        lines = [e for e in doc.modelspace() if e.dxftype() == "LINE"]
        self.assertEqual(len(lines), 1)
        self.assertEqual(tuple(lines[0].dxf.start)[:2], (0, 0))
        self.assertEqual(tuple(lines[0].dxf.end)[:2], (7, 0))


    def test_enter_and_mb2_at_an_entity_pick_pick_at_the_cursor_given_there(self):
        for key in ("", "mb2"):
            with self.subTest(key=key):
                out, doc = harness.E2ETest.run_script(self, [
                    "_line", "0,5", "10,5", "",
                    "_line", "0,0", "10,0", "",       # the last point lies on this line
                    "cv 1000 12 arg", key,             # no cursor: nothing picked, asked again
                    "~5,5", key, "^C",                 # at the cursor: that line is erased
                ])
                self.assertEqual(harness.line_segments(doc.modelspace()), [((0.0, 0.0), (10.0, 0.0))], out)


if __name__ == "__main__":
    harness.main()
