"""A part's group hides its attribute definitions: the drawing shows nothing
of them, so a hatch around the part keeps no box of theirs clear. A circle
with a bolted joint inside, hatched by the suite's request and by HATCH, in
the world and in a UCS moved off z 0: the hatch's loops are the circle and
what the joint draws, no text box; saved, a second process reads them so."""

import harness

UCSS = [("world", []), ("moved off z 0", ["_ucs", "_o", "40,-25,12", "_ucs", "_z", "30", "cv 1006 0 x", "0.5", "^C"])]
DRAWN = ["cv 1000 14 x", "0,200", "200,200", "^C",
         "(C:fKelmonda)", "select libralist 1", "select screwlist 0", "select sizelist 2", "press butt1", "ok",
         "200,5", "114,10", "100,0"]
ROADS = {"hatch request": ["cv 1002 0 x", "^C", "cv 1007 1 x", "35,175", ""], "HATCH": ["_-hatch", "35,175", ""]}
# A text box loop's flag in a hatch's boundary paths.
TEXTBOX = 8


class HatchThroughHiddenTexts(harness.E2ETest):
    prefix = "cv-e2e-hatch-hidden-texts-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_a_hatch_keeps_no_box_of_a_hidden_text_clear(self):
        for name, ucs in UCSS:
            for road, lines in ROADS.items():
                with self.subTest(ucs=name, road=road):
                    saved = self.path(f"{name}-{road}.dwg".replace(" ", "-"))
                    out, states = self.run_states(ucs + DRAWN + lines + ["@hatched"], extra=["--save", saved])
                    hidden = [a for a in states["hatched"].modelspace().query("ATTDEF") if a.is_invisible]
                    self.assertTrue(hidden, out[-1500:])
                    for doc in (states["hatched"], self.session(f"{name}-{road}-again", [], open_dwg=saved)[1]):
                        hatches = doc.modelspace().query("HATCH")
                        self.assertEqual(len(hatches), 1, out[-1500:])
                        self.assertEqual([p for p in hatches[0].paths if p.path_type_flags & TEXTBOX], [],
                                         out[-1500:])


if __name__ == "__main__":
    harness.main()
