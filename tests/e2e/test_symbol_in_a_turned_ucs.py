"""A part stored as a symbol (its base point typed in a turned UCS) and
inserted, in a second process, in the same UCS lies as the same stored and
inserted in the world, turned and moved by the UCS."""

import harness
from harness import suite_modules

PART = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
        "set edb1 30", "ok", "100,100", "0"]
UCS = ["_ucs", "_o", "30,40,0", "_ucs", "_z", "90"]


def by_ucs(p):
    """A world point moved by the UCS (origin 30,40, turned by 90): the world
    point where the UCS has those coordinates."""
    return (30.0 - p[1], 40.0 + p[0], p[2])


def rounded(p):
    return tuple(round(c, 5) + 0.0 for c in p)


class SymbolInATurnedUcs(harness.E2ETest):
    prefix = "cv-e2e-symbol-ucs-"

    @property
    def modules(self):
        return suite_modules()

    def placed(self, case, ucs, move):
        """Stores the part as a symbol in one process and inserts it in a
        second one, both in `ucs`; the lines and the part markers (place and
        turn) of the second drawing, their world points taken through `move`."""
        path = "C:\\" + case + ".dwg"
        self.session(case + "-store", ucs + PART + ["cv 1000 51 x", "110,102", "100,100", path, "^C"])
        out, doc = self.session(case + "-insert", ucs + [f"cv 1003 6 {path}", "", "", "", "200,150", "0", "^C",
                                                         "_ucs", "_w"])
        msp = doc.modelspace()
        lines = {frozenset((rounded(move(l.dxf.start)), rounded(move(l.dxf.end)))) for l in msp.query("LINE")}
        inserts = {(rounded(move(e.dxf.insert)), round(e.dxf.rotation % 360, 5)) for e in msp.query("INSERT")}
        return out, lines, inserts

    def test_the_symbol_keeps_its_base_point_and_directions_in_the_ucs(self):
        _, lines, inserts = self.placed("world", [], by_ucs)
        self.assertEqual(len(inserts), 1)
        self.assertTrue(lines)
        out, turned_lines, turned_inserts = self.placed("turned", UCS, lambda p: p)
        self.assertEqual(turned_lines, lines, out)
        self.assertEqual(turned_inserts, {(p, (r + 90) % 360) for p, r in inserts}, out)


if __name__ == "__main__":
    harness.main()
