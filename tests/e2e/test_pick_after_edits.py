"""Picks after the drawing changed: engine lines drawn, one moved, one
erased and the erase undone, then picked by "cv 1000 12" (erase whole) where
they are now and where one was before; the DXF holds what is left."""

import harness
from harness import suite_modules

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


class PickAfterEdits(harness.E2ETest):
    prefix = "cv-e2e-pick-edits-"
    modules = MODULES

    def test_picks_find_entities_where_they_are_now(self):
        out, doc = self.run_script([
            "cv 1000 1 x", "0,0", "10,0", "^C",
            "cv 1000 1 x", "0,20", "10,20", "^C",
            "cv 1000 1 x", "0,40", "10,40", "^C",
            "_move", "5,20", "", "0,0", "100,0",       # the middle line to x 100..110
            "_erase", "5,0", "",                        # the first line erased ...
            "_u",                                       # ... and back
            "cv 1000 12 x", "5,20", "^C",              # where the moved line was: nothing
            "cv 1000 12 x", "105,20", "^C",            # where it is now: erased
            "cv 1000 12 x", "5,40", "^C",              # the last line: erased
        ])
        self.assertEqual(harness.line_segments(doc.modelspace()), [((0, 0), (10, 0))], out)

    def test_a_pick_beside_a_long_slanted_line_takes_nothing(self):
        # 150,20 lies inside the extents of the line from 0,0 to 200,200 but
        # 92 units from it: no pick takes it there, in the world or in a
        # turned UCS (150,20 typed there as 120.208153,-91.923882).
        self.modules = suite_modules()
        for name, ucs, at in (("world", [], "150,20"), ("UCS Z 45", ["_ucs", "_z", "45"], "120.208153,-91.923882")):
            with self.subTest(name):
                out, doc = self.run_script(["_line", "0,0", "200,200", ""] + ucs + ["cv 1000 12 x", at, "^C"])
                self.assertEqual(harness.line_segments(doc.modelspace()), [((0, 0), (200, 200))], out[-2000:])


if __name__ == "__main__":
    harness.main()
