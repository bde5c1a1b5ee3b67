"""The hatch request after a dimension request ended with Esc, with every
module of the suite loaded. With an empty work list the request starts the
host's boundary hatch and resumes nothing, whatever kind of dimension was
ended at whichever prompt; with entities in the work list it hatches those
and, as every request that was neither cancelled nor failed, brings the
remembered chart back at its first prompt, until the work list is emptied;
a hatch that failed brings back nothing."""

import re

import harness
from harness import suite_modules

SQUARE = ["_line", "0,0", "100,0", "100,100", "0,100", "_c"]
# A separate outline to hatch, away from the square the dimensions pick.
OUTLINE = ["_circle", "500,500", "20"]
HATCH = ["cv 1007 1 x", "500,500", ""]

# Each dimension request and the answers to its prompts, in order.
DIMENSIONS = {
    "two-point": ("24", ["0,0", "100,0", "50,-20", "0,100"]),
    "entity": ("25", ["50,0", "50,-20"]),
    "two-line angle": ("27", ["50,0", "0,50", "30,30"]),
    "three-point angle": ("28", ["50,0", "100,0", "0,0", "60,-20"]),
    "continued": ("29", ["0,0", "100,0", "50,-20", "100,100"]),
    "running": ("63", ["0,0", "100,0", "50,-20", "100,100"]),
    "ordinate": ("87", ["0,0", "10,-10", "100,0"]),
}


class HatchAfterCancelledCharts(harness.E2ETest):
    prefix = "cv-e2e-hatch-cancel-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_empty_work_list_starts_the_boundary_hatch_after_each_cancelled_prompt(self):
        lines, cases = SQUARE + OUTLINE, []
        for kind, (sub, answers) in DIMENSIONS.items():
            for k in range(len(answers) + 1):
                lines += [f"cv 1000 {sub} x"] + answers[:k] + ["^C"] + HATCH
                cases.append(f"{kind} ended at prompt {k + 1}")
        # The session ends each line: the last empty one ends the host's hatch.
        out, doc = self.session("s", lines)
        # What follows each hatch request: the host's hatch command at once.
        after = re.findall(r"SubId: 1\nArgs: x\n(.*)\n", out)
        self.assertEqual(len(after), len(cases), out)
        for case, line in zip(cases, after):
            with self.subTest(case):
                self.assertEqual(line, "Command: _-bhatch", out)
        self.assertEqual(len(doc.modelspace().query("HATCH")), len(cases), out)

    def test_work_list_hatch_resumes_the_chart_until_the_list_is_emptied(self):
        sub, answers = DIMENSIONS["ordinate"]
        out, doc = self.session("s", SQUARE + OUTLINE + ["cv 1000 5 x", "50,0", "^C",
                                                         f"cv 1000 {sub} x"] + answers + ["^C",
                                                         "cv 1007 1 x", "^C",  # the work list's line: no hatch
                                                         "cv 1002 0 x", "^C"] + HATCH)
        requests = out.split("Command: cv\n")
        hatch_of_list, emptied, hatch = requests[-3], requests[-2], requests[-1]
        self.assertIn("Die Schraffur konnte nicht erzeugt werden.", hatch_of_list)
        # The hatch failed: nothing comes back; the list emptied brings the
        # ordinate chart back at its first prompt.
        self.assertNotIn("Maßpunkt:", hatch_of_list)
        self.assertNotIn("Ursprung:", hatch_of_list)
        self.assertIn("Ursprung:", emptied)
        self.assertIn("Command: _-bhatch", hatch)
        self.assertNotIn("Maßpunkt:", hatch)
        self.assertEqual(len(doc.modelspace().query("HATCH")), 1, out)


if __name__ == "__main__":
    harness.main()
