"""The group editor palette shows a group that was made empty and got its
members afterwards: a grouped line divided by the suite (its pieces go into
a new group) is found in the palette's tree and dissolved from its menu,
whether the drawing's node was opened before the group was made, while it
was empty, or not at all."""

import harness
from harness import suite_modules

TITLE = "Corvane 2024  Gruppeneditor"
OPEN_DRAWING = ["UIACTION", TITLE, "expand 200 0"]
LINE = ["cv 1000 1 x", "165,210", "370,215", "^C"]
DIVIDE = ["cv 1000 69 x", "233.333333,211.666667", "3", "^C"]
DISSOLVE = OPEN_DRAWING + ["UIACTION", TITLE, "rclick 200 0/CV_TEILE", "choose 32780"]


class GroupTreeAfterDivide(harness.E2ETest):
    prefix = "cv-e2e-group-tree-after-divide-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_the_group_of_a_divided_line_is_dissolved_from_the_palette(self):
        recipes = [
            ("tree never opened", LINE + DIVIDE),
            ("drawing's node opened while the drawing had no group", OPEN_DRAWING + LINE + DIVIDE),
        ]
        for name, recipe in recipes:
            with self.subTest(recipe=name):
                out, doc = self.session(name.replace(" ", "-").replace("'", ""), recipe + DISSOLVE, errors=True)
                self.assertNotIn("No tree item", out)
                self.assertIn("Auflösen", out, "the group's menu")
                msp = doc.modelspace()
                self.assertEqual(len(msp.query("LINE")), 3, out)
                self.assertEqual([e.dxf.name for e in msp.query("INSERT")], [], "the group's marker went with it")


if __name__ == "__main__":
    harness.main()
