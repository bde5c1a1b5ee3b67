"""The suite as a drafter meets it with every module scripts/run loads: what
the prompts take (LISP functions, the rotation after a move, picks on
entities the suite did not draw, sizes of nothing), and the lists written
from balloons."""

import os

import openpyxl

import harness


def suite_modules():
    """The --load arguments of every module scripts/run loads."""
    listing = os.path.join(os.path.dirname(harness.BIN), "corvane-modules.txt")
    with open(listing, encoding="utf-8") as f:
        names = [n.strip() for n in f if n.strip()]
    return [arg for n in names for arg in ("--load", n)]


class PromptsAndWords(harness.E2ETest):
    prefix = "cv-e2e-prompts-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()
    def test_lisp_functions_as_the_platform(self):
        out, doc = self.run_script([
            "(rtos 1.23456 2 2)", "(rtos 17.5 1 3)", "(rtos 17.5 4 2)", "(rtos 17.5 5 2)",
            "_line", "0,0", "10,0", "",
            "_line", "0,10", "10,10", "",
            "(setq ss (ssget \"_X\"))",
            "(command \"_move\" ss \"\" \"0,0\" \"5,5\")",
            "_circle", "100,0", "5",
            "CHANGE", "10,15", "", "20,20",     # the nearer end of the upper line
            "CHANGE", "105,0", "", "100,8",     # the circle through the point
        ])
        for text in ('"1.23"', '"1.750E+01"', '"1\'-5 1/2\\""', '"17 1/2"'):
            self.assertIn(text, out)
        self.assertNotIn("bad argument type", out)
        self.assertEqual(harness.line_segments(doc.modelspace()),
                         [((5.0, 5.0), (15.0, 5.0)), ((5.0, 15.0), (20.0, 20.0))], out)
        self.assertAlmostEqual(doc.modelspace().query("CIRCLE")[0].dxf.radius, 8.0)

    def test_the_chamfer_shows_each_host_prompt_once(self):
        out, doc = self.run_script(["_line", "0,0", "100,0", "", "_line", "0,0", "0,100", "",
                                    "cv 1000 39 x", "2", "2", "50,0", "0,50", "^C"])
        self.assertEqual(out.count("Select first line or"), 1, out)
        self.assertEqual(out.count("Select second line or"), 1, out)
        self.assertIn(((2.0, 0.0), (0.0, 2.0)), harness.line_segments(doc.modelspace()), out)


if __name__ == "__main__":
    harness.main()
