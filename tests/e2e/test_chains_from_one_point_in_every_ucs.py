"""Chains of dimensions whose first two points are one (a running chain, a
continued chain, with and without tolerances) and ordinates whose origin's
leader ends on the origin, placed in a UCS, lie where their twins placed in
the world lie, carried by the UCS's matrix: the first member runs along the
UCS's X axis as the world twin runs along the world's, its dimension line
stays where it was put when the entity under its points is one the suite
follows, the ordinates measure along the same axis, and the members added
later (after the drawing was opened in a second process) continue it."""

from ezdxf.math import Vec3

import harness
from harness import unmatched, ucs_of, suite_modules

UCSS = {
    "about Z": ["_ucs", "_z", "30"],
    "front view": ["_ucs", "_x", "90"],
    "about Y": ["_ucs", "_y", "60"],
    "tilted by three points": ["_ucs", "_3", "10,20,30", "110,70,80", "-20,120,60"],
}

END = ["^C", "^C"]

# A rectangle of the suite's lines and a symbol inserted at drawing scale 5;
# then chains starting at a corner and on the symbol, each with a first
# member of length 0 whose dimension line lies as far across as along; an
# ordinate set whose origin's leader ends on the origin.
RECIPE = [
    "cv 1000 4 x", "0,0", "100,0", "100,60", "0,60", "0,0", "^C",
    "cv 1006 0 x", "5", "^C",
    "cv 1003 6 C:\\temp\\sym.dwg", "150,20", "0", "^C",
    "cv 1006 0 x", "1", "^C",
    "cv 1000 63 x", "100,0", "100,0", "125,-25", "60,0", "30,0"] + END + [
    "cv 1000 29 x", "0,60", "0,60", "-20,80", "50,60"] + END + [
    "cv 1000 63 x", "158,20", "158,20", "178,0", "150,20"] + END + [
    "cv 1006 57 1", "^C",
    "cv 1000 63 x", "100,60", "100,60", "120,80", "", "0.05", "40,60", "_a", "0.1", "-0.2"] + END + [
    "cv 1006 57 0", "^C",
    "cv 1000 87 x", "0,0", "0,0", "100,60", "60,30"] + END

# A member added to the first running chain, picked on its first member's
# dimension line.
ADDED = ["cv 1000 64 x", "100,-25", "20,0"] + END


def rows_of(doc, matrix=None):
    """Each dimension as a row, sorted: its kind, value, dimension line point,
    measured points and measuring direction in the world; moved by `matrix`
    first when given."""
    rows = []
    for dim in doc.modelspace().query("DIMENSION"):
        if matrix is not None:
            dim.transform(matrix)
        ocs = dim.ocs()
        along = ocs.to_wcs(Vec3.from_deg_angle(dim.dxf.get("angle", 0.0))) if dim.dimtype & 7 == 0 else Vec3()
        rows.append((dim.dimtype & 7, round(dim.dxf.get("actual_measurement", 0.0), 6),
                     tuple(dim.dxf.defpoint), tuple(dim.dxf.defpoint2), tuple(dim.dxf.defpoint3), tuple(along)))
    return rows


class ChainsFromOnePointInEveryUcs(harness.E2ETest):
    prefix = "cv-e2e-chains-one-point-ucs-"
    maxDiff = None

    @property
    def modules(self):
        return suite_modules()

    def assertTwins(self, doc, world, count):
        expected = rows_of(world, ucs_of(doc).matrix)
        self.assertEqual(len(expected), count)
        self.assertEqual(unmatched(rows_of(doc), expected), [])

    def test_chains_from_one_point_lie_as_their_world_twins_carried_by_the_ucs(self):
        self.symbol_drawing()
        lines = []
        for name, ucs in UCSS.items():
            lines += ["_erase", "_all", "", "_ucs", "_w"] + RECIPE + [f"@world {name}"]
            lines += ["_erase", "_all", "", "_ucs", "_w"] + ucs + RECIPE + [f"@{name}"]
        out, docs = self.run_states(lines)
        world = docs["world about Z"].modelspace().query("DIMENSION")
        # The first members measure nothing and run along the world's X axis.
        firsts = [d for d in world if d.dimtype & 7 == 0 and abs(d.dxf.actual_measurement) < 1e-9]
        self.assertEqual(len(firsts), 4, out)
        self.assertEqual({round(d.dxf.get("angle", 0.0), 9) for d in firsts}, {0.0}, out)
        for name in UCSS:
            with self.subTest(ucs=name):
                self.assertTwins(docs[name], docs["world " + name], 12)

    def test_a_chain_from_one_point_grows_as_its_world_twin_after_the_drawing_is_opened_again(self):
        self.symbol_drawing()
        ucs = UCSS["tilted by three points"]
        for name, frame in (("world", []), ("tilted", ucs)):
            self.session(name, frame + RECIPE, save=self.path(f"{name}.dwg"))
        states = {}
        for name, frame in (("world", []), ("tilted", ucs)):
            out, states[name] = self.session(name + "-opened", ["_ucs", "_w"] + frame + ADDED,
                                             open_dwg=self.path(f"{name}.dwg"))
        self.assertTwins(states["tilted"], states["world"], 13)


if __name__ == "__main__":
    harness.main()
