"""A bolted joint drawn in 3D (solid bodies), its group made a block by the
group editor, a line drawn 0.66 beside the edge of its washer: the part
edit picked on that edge takes the joint (the nearest of what the pick box
holds, its bodies measured by the lines they draw, as the host's pick
measures them) and opens its editor; it took the line before and said
"unzulässiges Element!". In the process that drew it and in a second one
that opens it saved."""

import harness
from harness import suite_modules

MADE = [
    "(C:fKelmonda)", "select libralist 1", "select screwlist 0", "select sizelist 0", "press butt5", "ok",
    "115,80", "115,80,45",
    "UIACTION", "Corvane 2024  Gruppeneditor", "expand 200 0",
    "UIACTION", "Corvane 2024  Gruppeneditor", "rclick 200 0/Schraubverbindung", "choose 32783",
    "_line", "60,87.588203", "200,87.588203", "",
]
EDIT = ["cv 1000 101 x", "111,86.928203", "cancel", "^C"]


class PartEditPicksASolidJointBesideALine(harness.E2ETest):
    prefix = "cv-e2e-solid-joint-pick-"

    @property
    def modules(self):
        return suite_modules()

    def test_the_joint_is_picked_on_its_edge(self):
        saved = self.path("joint.dwg")
        out, docs = self.run_states(MADE + ["_saveas", saved] + EDIT + ["@once"])
        again, _ = self.run_states(EDIT + ["@reopened"], extra=["--open", saved])
        blocks = [e for e in docs["once"].modelspace().query("INSERT") if e.dxf.name.upper().startswith("$KELMON")]
        self.assertEqual(len(blocks), 1, out[-3000:])
        for state, text in (("once", out), ("reopened", again)):
            with self.subTest(state=state):
                edit = text[text.index("Variantenteil zum Bearbeiten wählen: 111"):]
                self.assertNotIn("unzulässiges Element", edit, edit[-1500:])
                self.assertIn("Kelmonda - Editor", edit, edit[-1500:])


if __name__ == "__main__":
    harness.main()
