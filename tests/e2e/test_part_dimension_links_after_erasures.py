"""Dimensions on standard parts and bolted joints whose lines were erased
whole: each member of a part keeps its place in the part's definition, so
a size changed in the edit (in the session or after a save, also of a
joint or a copied part) keeps each dimension on its own line."""

import harness
import test_part_dimension_links as links
from harness import suite_modules
from test_part_dimension_links import JOINT, dimension, lines, measured, part


class PartDimensionLinksAfterErasures(harness.E2ETest):
    prefix = "cv-e2e-part-erased-links-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    run_drawing = links.PartDimensionLinks.run_drawing

    def test_a_line_erased_whole_from_a_part_moves_no_other_line_for_the_edit(self):
        # An M6x40 at 230,90; its lines in order: the shank's edges and end
        # face, the axis, the head's left edge (226,85 to 226,95), top, right
        # face (230,95 to 230,85) and bottom. The shank's end face (by the
        # host's ERASE) or the head's top (by the suite's erase of a piece
        # that is the whole line) is erased, a dimension measures the right
        # face (and an edit of the part is cancelled, which makes it a group
        # of the same lines again), and the part becomes an M12x60 (head from
        # x 222.5 to 230, y 81 to 99): in the same session, or in a second one
        # after a save. The dimension stays on the right face, and follows it
        # in the next session.
        cancelled = ["cv 1000 101 x", "250,87", "cancel", "^C"]
        erasures = [("the host's ERASE", ["_erase", "270,88.5", ""], []),
                    ("the suite's erase of a whole line", ["cv 1000 13 x", "228,95", "^C"], []),
                    ("an edit cancelled", ["_erase", "270,88.5", ""], cancelled)]
        edit = ["cv 1000 101 x", "250,87", "select valuelist 3", "ok", "set edb1 60", "ok", "^C"]
        face = [((230.0, 81.0), (230.0, 99.0))]
        for name, erase, then in erasures:
            for reopened in (False, True):
                with self.subTest(name, edited_after_a_save=reopened):
                    first, second = self.path("1.dwg"), self.path("2.dwg")
                    script = part("230,90", 40, 0) + erase + dimension("230,85", "230,95", "245,90") + then
                    out, doc = self.run_drawing("erase", script + ([] if reopened else edit), save=first)
                    if reopened:
                        out, doc = self.run_drawing("edit", edit, open_file=first, save=second)
                    self.assertEqual(measured(doc), face, out[-3000:])
                    self.assertIn(face[0][::-1], lines(doc))
                    out, moved = self.run_drawing("move", ["cv 1004 0 x", "250,84", "0,0", "0,100", "@10,0", "^C"],
                                                  open_file=second if reopened else first)
                    self.assertEqual(measured(moved), [((230.0, 181.0), (230.0, 199.0))], out[-3000:])

    def test_a_line_erased_whole_keeps_no_place_in_a_joint_or_a_copied_part(self):
        # (name, what is placed and erased and dimensioned, the edit, the
        # measured points after it): the M10 joint's nut (its left face at x
        # 42, right face from 50.4,-8 to 50.4,8) loses its lower edge and
        # becomes M12 (right face at x 53.3, y -9 to 9); the M6x40 of the
        # test above loses its shank's end face, is copied 100 up, and the
        # copy's head's right face is measured when it becomes an M12x60.
        cases = [
            ("a joint", JOINT + ["_erase", "46,-8", ""] + dimension("50.4,-8", "50.4,8", "70,0"),
             ["cv 1000 101 x", "20,5", "select sizelist 2", "ok", "^C"], [((53.3, -9.0), (53.3, 9.0))]),
            ("a copied part", part("230,90", 40, 0) + ["_erase", "270,88.5", "", "cv 1006 39 1",
                                                        "_copy", "ALL", "", "0,0", "@0,100", ""]
             + dimension("230,185", "230,195", "245,190"),
             ["cv 1000 101 x", "250,187", "select valuelist 3", "ok", "set edb1 60", "ok", "^C"],
             [((230.0, 181.0), (230.0, 199.0))]),
        ]
        for name, made, edit, expected in cases:
            for reopened in (False, True):
                with self.subTest(name, edited_after_a_save=reopened):
                    saved = self.path("1.dwg")
                    if reopened:
                        self.run_drawing("made", made, save=saved)
                        out, doc = self.run_drawing("edit", edit, open_file=saved)
                    else:
                        out, doc = self.run_drawing("edit", made + edit)
                    self.assertEqual(measured(doc), expected, out[-3000:])
                    self.assertIn(expected[0], lines(doc) | {l[::-1] for l in lines(doc)})


if __name__ == "__main__":
    harness.main()
