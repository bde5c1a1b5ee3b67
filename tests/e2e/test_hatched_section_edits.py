"""Edits of a hatched section at 1:5: a shaft's outline with a bore, hatched
above and below the bore by the suite's hatch request. A chamfer or a
rounding of a hatched corner reshapes the hatch with the outline; a trim that
opens the section into the bore leaves the hatch where it was, no longer
associative, and says so; none puts the hatch into the bore. U gives back the
hatch before the edit and REDO the one after it; a section saved after a
chamfer follows a rounding of another corner in a second process. The hatch
takes the drawing scale as the lines do: rescaled with them, and cut and
inserted at another scale. Two points picked in one area hatch it once."""

import harness
from harness import suite_modules

SECTION = [
    "cv 1006 0 x", "5", "^C",
    "cv 1000 4 x", "0,-6", "0,6", "20,6", "20,4", "40,4", "40,-4", "20,-4", "20,-6", "0,-6", "^C",
    "cv 1000 1 x", "0,2", "40,2", "0,-2", "40,-2", "^C",   # the bore
    "cv 1000 35 x", "0,5", "-5,0", "45,0", "^C",           # its axis
    "cv 1007 1 x", "10,4", "10,-4", "",
]
UPPER = {(0, 6), (0, 2), (40, 2), (40, 4), (20, 4), (20, 6)}
LOWER = {(0, -2), (0, -6), (20, -6), (20, -4), (40, -4), (40, -2)}
MADE = (1, [UPPER, LOWER])
REMOVED = "Hatch boundary associativity removed."

# name: (the edit, the hatch after it: associativity and loops)
EDITS = {
    "chamfer": (["cv 1000 39 x", "5", "5", "30,4", "40,1", "^C"],
                (1, [UPPER - {(40, 4)} | {(40, 3), (39, 4)}, LOWER])),
    "rounding": (["cv 1000 41 x", "2.5", "40,4", "^C"],
                 (1, [UPPER - {(40, 4)} | {(40, 3.5), (39.5, 4)}, LOWER])),
    "trim into the bore": (["cv 1000 42 x", "39,2", "30,2", "^C"], (0, [UPPER, LOWER])),
    "outline moved without the hatch": (["_move", "_c", "45,7", "-5,-7", "_r", "10,-4", "", "0,0", "100,50"],
                                        (1, [{(x + 100, y + 50) for x, y in UPPER},
                                             {(x + 100, y + 50) for x, y in LOWER}])),
    "rescale to 1:2": (["cv 1000 6 x", "-10,-10", "50,10", "^C", "cv 1006 0 x", "2", "^C",
                        "cv 1004 8 x", "0,0", "Ja", "^C"],
                       (1, [{(2.5 * x, 2.5 * y) for x, y in UPPER}, {(2.5 * x, 2.5 * y) for x, y in LOWER}])),
}


def hatch_of(doc):
    """The one hatch: its associativity and its loops as sets of vertices
    (rounded), upper loop first."""
    hatch, = doc.modelspace().query("HATCH")
    loops = [{(round(v[0], 6) + 0.0, round(v[1], 6) + 0.0) for v in path.vertices} for path in hatch.paths]
    return hatch.dxf.associative, sorted(loops, key=lambda l: -max(y for _, y in l))


def scale_of(entity):
    if not entity.has_xdata("CORVANEQ9Z4"):
        return None
    return next(value for code, value in entity.get_xdata("CORVANEQ9Z4") if code == 1040)


class HatchedSectionEdits(harness.E2ETest):
    prefix = "cv-e2e-section-"

    @property
    def modules(self):
        return suite_modules()

    def test_edits_of_the_section_keep_the_hatch_on_its_material_through_u_and_redo(self):
        lines = []
        for name, (edit, _) in EDITS.items():
            lines += SECTION + [f"@{name} made"] + edit + [f"@{name}", "_u", f"@{name} U", "_redo", f"@{name} REDO",
                                                          "_erase", "_all", ""]
        out, docs = self.run_states(lines)
        self.assertEqual(out.count(REMOVED), 1, out)  # the trim
        for name, (_, expected) in EDITS.items():
            with self.subTest(name):
                self.assertEqual(hatch_of(docs[f"{name} made"]), MADE, out)
                self.assertEqual(hatch_of(docs[name]), expected, out)
                self.assertEqual(hatch_of(docs[f"{name} U"]), MADE, out)
                self.assertEqual(hatch_of(docs[f"{name} REDO"]), expected, out)
                if name.startswith("rescale"):
                    hatch, = docs[name].modelspace().query("HATCH")
                    self.assertEqual(scale_of(hatch), 2.0, out)

    def test_a_chamfered_section_saved_follows_a_rounding_after_a_reopen(self):
        dwg = self.path("welle.dwg")
        chamfer, chamfered = EDITS["chamfer"]
        self.session("chamfered", SECTION + chamfer, save=dwg)
        out, states = self.run_states(["cv 1000 41 x", "2.5", "40,-4", "^C", "@rounded", "_u", "@U", "_redo", "@REDO"],
                                      extra=["--open", dwg])
        rounded = (1, [chamfered[1][0], LOWER - {(40, -4)} | {(40, -3.5), (39.5, -4)}])
        self.assertEqual(hatch_of(states["rounded"]), rounded, out)
        self.assertEqual(hatch_of(states["U"]), chamfered, out)
        self.assertEqual(hatch_of(states["REDO"]), rounded, out)

    def test_a_hatch_cut_and_inserted_at_another_scale_keeps_the_scale_of_its_lines(self):
        out, doc = self.run_script([
            "cv 1006 0 x", "5", "^C",
            "cv 1000 2 x", "0,0", "20,10", "^C",
            "cv 1007 1 x", "5,5", "15,5", "",          # two points in one area: one loop
            "cv 1000 52 arg", "-5,-5", "25,15", "1,1",
            "cv 1006 0 x", "0.5", "^C",
            "cv 1003 6 C:\\temp\\CandP.dwg", "100,10", "110,10", "^C",
        ])
        msp = doc.modelspace()
        hatches = msp.query("HATCH")
        self.assertEqual([len(h.paths) for h in hatches], [1, 1], out)
        self.assertEqual(sorted(scale_of(h) for h in hatches), [0.5, 5.0], out)
        self.assertEqual(sorted({scale_of(l) for l in msp.query("LINE")}), [0.5, 5.0], out)


if __name__ == "__main__":
    harness.main()
