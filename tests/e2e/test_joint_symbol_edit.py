"""A bolted joint stored as a symbol and inserted into another drawing is a
joint there, with every module of the suite loaded: the drawings know the
applications of its records (the symbol file, and the drawing it goes
into), so the part's edit opens the joint's dialog and rebuilds it, in the
session of the insert and after a save in a second one."""

import os

import harness
from harness import suite_modules

SCALE_1_2 = ["cv 1006 0 x", "2"]
# An M10 joint at 1:2 through plates from x 60 to x 90, stored as a symbol.
JOINT = SCALE_1_2 + ["(C:fKelmonda)", "select libralist 1", "select screwlist 0", "select sizelist 1",
                     "press butt1", "ok", "60,100", "70,100", "90,100"]
STORE = ["cv 1000 51 x", "75,103", "60,100", "C:\\sym\\joint2.dwg", "^C"]
INSERT = SCALE_1_2 + ["cv 1003 6 C:\\sym\\joint2.dwg", "100,100", "0", "^C"]
EDIT = ["(C:fKelmondaEdit)", "115,103", "select sizelist 2", "ok"]

JOINT_APP = "KelmondaJoint07329581736402"


def joint_sizes(doc):
    """The size each joint's record names."""
    sizes = []
    for e in doc.modelspace().query("INSERT"):
        if e.has_xdata(JOINT_APP):
            sizes += [t.value.split(":", 1)[1].strip() for t in e.get_xdata(JOINT_APP)
                      if t.code == 1000 and t.value.startswith("selection")]
    return sizes


class JointSymbolEdit(harness.E2ETest):
    prefix = "cv-e2e-joint-symbol-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_an_inserted_joint_symbol_is_edited_as_a_joint(self):
        os.makedirs(os.path.dirname(self.drive("sym", "joint2.dwg")), exist_ok=True)
        self.session("stored", JOINT + STORE)
        # Edited in the session of the insert, and after a save in a second one.
        dwg = self.path("inserted.dwg")
        for name, lines, opened in [("same session", INSERT + EDIT, None), ("reopened", EDIT, dwg)]:
            with self.subTest(name):
                if opened:
                    self.session("inserted", INSERT, save=dwg)
                out, doc = self.session("edited", lines, open_dwg=opened)
                self.assertIn('Dialog "Verschraubung" action: ok', out, out[-3000:])
                self.assertEqual(joint_sizes(doc), ["M12"], out[-3000:])
        _, symbol = self.session("symbol", [], open_dwg=self.drive("sym", "joint2.dwg"))
        self.assertIn(JOINT_APP, [a.dxf.name for a in symbol.appids])


if __name__ == "__main__":
    harness.main()
