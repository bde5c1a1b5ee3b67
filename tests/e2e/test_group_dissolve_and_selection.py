"""A group with child groups dissolved as a drafter does it, with every module
scripts/run loads: its children move into the actual group, U gives the group
back with its children, REDO dissolves it again, and the drawing saved so
opens in a second process with nothing to repair. The host's selections of
ALL with picks removed and added again take each entity once."""

import ezdxf

import harness
from harness import suite_modules

# Teil1 (the line at y=0) and Teil2 (y=50) made groups through the work list,
# then, the group mode on, both lines made the group Baugruppe, which takes
# the two groups in.
TREE = [
    "_line", "0,0", "100,0", "", "_line", "0,50", "100,50", "",
    "cv 1000 5 x", "50,0", "^C", "cv 1002 2 arg", "Teil1", "^C",
    "cv 1000 5 x", "50,50", "^C", "cv 1002 2 arg", "Teil2", "^C",
    "cv 1006 39 1", "^C", "cv 1000 5 x", "50,0", "50,50", "^C", "cv 1002 2 arg", "Baugruppe", "^C",
]
DISSOLVE = ["cv 1000 17 x", "50,0", "", "^C"]


def tree(doc):
    """The group tree below the root as nested dicts of the groups' names."""
    def walk(d):
        return {(k[8:] if k.startswith("$CV$") else k): walk(v) for k, v in d.items()
                if isinstance(v, ezdxf.entities.Dictionary)}
    return walk(doc.rootdict["CV_ROOTGROUP_DICT"])


class GroupDissolveAndSelection(harness.E2ETest):
    prefix = "cv-e2e-dissolve-"
    modules = suite_modules()

    def test_a_dissolved_group_gives_its_children_to_the_actual_group_and_comes_back_with_u(self):
        nested = {"Baugruppe": {"Teil1": {}, "Teil2": {}}}
        flat = {"Teil1": {}, "Teil2": {}}
        dwg = self.path("dissolved.dwg")
        out, states = self.run_states(TREE + ["@made"] + DISSOLVE + ["@dissolved", "_u", "@undone", "_redo",
                                                                       "@redone"], ["--save", dwg])
        for name, want in [("made", nested), ("dissolved", flat), ("undone", nested), ("redone", flat)]:
            with self.subTest(name):
                self.assertEqual(tree(states[name]), want, out[-3000:])
                self.assertEqual(len(states[name].modelspace().query("LINE")), 2)
                self.assertAuditClean(states[name])
        # Saved dissolved, the drawing opens in another process as it was.
        out, opened = self.session("opened", [], open_dwg=dwg)
        self.assertEqual(tree(opened), flat)
        self.assertIn("Keine Fehler in den Gruppen gefunden.", out)
        self.assertNotIn("repariert", out)

    def test_all_with_picks_removed_takes_every_other_entity_once(self):
        lines = []
        for i in range(5):
            lines += ["_line", f"0,{10 * i}", f"100,{10 * i}", ""]
        # ALL twice takes each line once; R takes 20 and 40 out, A adds 20
        # back: the host's COPY and a LISP (ssget) alike.
        picks = ["ALL", "ALL", "R", "50,20", "50,40", "A", "50,20", ""]
        out, doc = self.session("sel", lines + ["(setq s (ssget))"] + picks + [
            '(princ (strcat "N=" (itoa (sslength s))))',
            "_copy"] + picks + ["0,0", "0,100", ""])
        self.assertIn("N=4", out)
        starts = sorted(e.dxf.start[1] for e in doc.modelspace().query("LINE"))
        self.assertEqual(starts, [0.0, 10.0, 20.0, 30.0, 40.0, 100.0, 110.0, 120.0, 130.0], out[-3000:])


if __name__ == "__main__":
    harness.main()
