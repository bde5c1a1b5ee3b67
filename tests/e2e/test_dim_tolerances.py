"""Tolerances a drafter gives a dimension, with every module of the suite
loaded (the build's corvane-modules.txt, as scripts/run loads them): the host
draws the deviations in the dimension's block, as typed, and the picture
shows them; a pair of texts keeps only what was typed."""

import xml.etree.ElementTree as ET

import harness
from harness import suite_modules


def dimension(*answers):
    """A dimension of the shaft from 30,5 to 30,-5 with the tolerance prompt on."""
    return ["cv 1006 57 1", "cv 1000 24 x", "30,5", "30,-5", "36,0", *answers, "^C"]


def shown(text):
    """A text as the picture shows it: one sign for each special code."""
    return text.replace("%%c", "⌀").replace("%%p", "±").replace("%%d", "°")


class DimTolerances(harness.E2ETest):
    prefix = "cv-e2e-dimtol-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def session(self, lines, save=None, open_dwg=None):
        args = list(self.modules)
        if open_dwg:
            args += ["--open", open_dwg]
        args += ["--script", self.script("s.scr", lines), "--dxf", self.path("out.dxf"), "--svg",
                 self.path("out.svg")]
        if save:
            args += ["--save", save]
        r = self.cvhost(args)
        self.assertRan(r)
        doc = harness.read_dxf(self.path("out.dxf"))
        dim, = doc.modelspace().query("DIMENSION")
        texts = [e.dxf.text for e in doc.blocks[dim.dxf.geometry].query("TEXT")]
        return r.stdout, dim, texts

    def test_deviations_are_drawn_as_typed(self):
        dwg = self.path("tol.dwg")
        out, dim, texts = self.session(dimension("Abmaß", "0", "-0.016") + ["_zoom", "_e"], save=dwg)
        self.assertIn(dim.dxf.text, ("", "<>"), out)
        main, upper, lower = texts
        self.assertTrue(main.endswith("10.00") or main.endswith("10"), texts)
        self.assertEqual((upper, lower), ("0", "-0.016"), out)
        # The lower deviation is kept below the value, as other programs read it.
        self.assertAlmostEqual(dim.override().dimstyle_attribs.get("dimtm"), 0.016)
        # The picture shows every sign of the three texts.
        glyphs = list(ET.parse(self.path("out.svg")).getroot().iter("{http://www.w3.org/2000/svg}use"))
        self.assertEqual(len(glyphs), sum(len(shown(t)) for t in texts))
        # Reopened in a second process, the drawing shows them still.
        _, _, again = self.session(["_regen"], open_dwg=dwg)
        self.assertEqual(again, texts)

    def test_a_pair_of_texts_keeps_what_was_typed(self):
        out, dim, texts = self.session(dimension("Text", "k6", ""))
        self.assertEqual(dim.dxf.text, "<> k6", out)


if __name__ == "__main__":
    harness.main()
