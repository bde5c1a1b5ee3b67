"""Dimension reactors end to end: a script through the test module links a
radial dimension to an arc and two rotated dimensions into a continued chain,
moves the arc with the host's MOVE and a chain member's dimension line, runs
the four passes, and the DXF export shows the refitted dimensions and the
reactor objects in CV_OBJREACTOR_DICT."""

import math

import harness
from harness import read_dxf

ARC_PICK = "109.9619470,0.8715574"  # on the arc at 5 degrees, away from the dimension
DIM_PICK = "101.7364818,9.8480775"  # the chord point at 80 degrees
MOVED_DIM_PICK = "121.7364818,9.8480775"


class DimReactors(harness.E2ETest):
    prefix = "cv-e2e-dimreact-"

    def test_link_move_and_refit(self):
        script = self.script("dims.scr", [
            "CVDBMAKE", "Arc", "100,0", "10", "0", "90",
            "CVDBMAKE", "Radial", "100,0", DIM_PICK, "5",
            "CVDBPROTO", "AttachEntDimReactor", ARC_PICK, DIM_PICK, "0", "1",
            "CVDBPROTO", "AttachDimEntReactor", DIM_PICK, ARC_PICK, "",
            "CVDBMAKE", "Rotated", "0", "0,0", "10,0", "0,5",
            "CVDBMAKE", "Rotated", "0", "10,0", "20,0", "10,8",
            "CVDBPROTO", "CreateContDimChain", "5,5",
            "CVDBPROTO", "JoinContDimChain", "15,8", "5,5",
            "CVDBPROTO", "HasContDimChain", "15,8",
            "MOVE", ARC_PICK, "", "0,0", "20,0",
            "CVDBPROTO", "SetDimLinePoint", "5,8", "0,12",  # on the chain's shared dimension line
            "CVDBPASSES",
            "CVDBPROTO", "GetMeasuredValue", MOVED_DIM_PICK,
            "CVDBPROTO", "GetDimLinePoint", "15,12",
            "CVDBPROTO", "GetDimEntReactorEntities", MOVED_DIM_PICK,
        ])
        dxf = self.path("dims.dxf")
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--script", script,
                         "--save", self.path("dims.dwg"), "--dxf", dxf])
        self.assertRan(r)
        self.assertIn("HasContDimChain: 1", r.stdout)
        self.assertIn("GetMeasuredValue: 10", r.stdout)
        # The other member's dimension line point moved onto the changed one's line.
        self.assertRegex(r.stdout, r"GetDimLinePoint: [-0-9.e]+,12,0")

        doc = read_dxf(dxf)
        self.assertAuditClean(doc)
        arcs = doc.modelspace().query("ARC")
        self.assertEqual(len(arcs), 1)
        self.assertAlmostEqual(arcs[0].dxf.center.x, 120.0)
        dims = doc.modelspace().query("DIMENSION")
        radial = [d for d in dims if d.dimtype & 7 == 4][0]
        # The centre and the chord point followed the arc.
        self.assertAlmostEqual(radial.dxf.defpoint.x, 120.0)
        chord = radial.dxf.defpoint4
        self.assertAlmostEqual(math.hypot(chord.x - 120.0, chord.y), 10.0, places=6)
        self.assertAlmostEqual(chord.x, 121.7364818, places=5)
        # The second member of the chain took the first one's dimension line.
        rotated = sorted((d for d in dims if d.dimtype & 7 == 0), key=lambda d: d.dxf.defpoint3.x)
        self.assertEqual(len(rotated), 2)
        self.assertAlmostEqual(rotated[0].dxf.defpoint.y, 12.0)
        self.assertAlmostEqual(rotated[1].dxf.defpoint.y, 12.0)

        reactors = doc.rootdict.get("CV_OBJREACTOR_DICT")
        self.assertIsNotNone(reactors)
        kinds = sorted(obj.dxftype() for _, obj in reactors.items())
        self.assertEqual(kinds, ["CV_CONTDIMREACTOR", "CV_DIMENTREACTOR", "CV_ENTDIMREACTOR"])

        # The reactors live on in the saved drawing: opened again, the link still works.
        again = self.script("again.scr", [
            "CVDBPROTO", "GetLinkedEntityPoints", MOVED_DIM_PICK,
            "CVDBPROTO", "HasContDimChain", "5,12",
        ])
        r = self.cvhost(["--load", "cvacaddb24", "--load", "cvdbtestplugin", "--open", self.path("dims.dwg"),
                         "--script", again])
        self.assertRan(r)
        self.assertIn("GetLinkedEntityPoints: - | 1 | 1", r.stdout)
        self.assertIn("HasContDimChain: 1", r.stdout)


if __name__ == "__main__":
    harness.main()
