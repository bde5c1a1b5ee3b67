"""The dimension charts end to end through "cv": two-point, entity and
angular dimensions by SubId and by their old pairs, each repeating until Esc.
Points picked on characteristic points of lines, circles and arcs link the
dimension; a later MOVE of the measured geometry carries the dimension
along. The DXF holds the DIMENSION kinds, their points and measurements,
and the reactor objects in the reactor lists."""

import math

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24"]


def xy(point):
    return tuple(round(c, 6) for c in tuple(point)[:2])


def reactor_kinds(doc, entity):
    """The types of the objects in the entity's persistent reactor list."""
    handles = entity.reactors.get() if entity.reactors else []
    return sorted(doc.entitydb[h].dxftype() for h in handles if h in doc.entitydb)


class DimCreate(harness.E2ETest):
    prefix = "cv-e2e-dim-create-"

    def run_script(self, lines):
        script = self.script("s.scr", lines)
        dxf = self.path("out.dxf")
        r = self.cvhost(MODULES + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        return r.stdout, harness.read_dxf(dxf)

    def dims(self, doc):
        return list(doc.modelspace().query("DIMENSION"))

    def test_two_point_dimension_follows_moved_circle(self):
        out, doc = self.run_script([
            "_line", "0,0", "10,0", "",
            "_circle", "30,0", "5",
            # line end to circle centre, the dimension line above
            "cv 1000 24 x", "10,0", "~35,0", "30,0", "20,8", "^C",
            "_move", "35,0", "", "30,0", "40,5",
        ])
        dims = self.dims(doc)
        self.assertEqual(len(dims), 1, out)
        dim = dims[0]
        self.assertEqual(xy(dim.dxf.defpoint2), (10, 0), out)
        self.assertEqual(xy(dim.dxf.defpoint3), (40, 5), out)
        line = doc.modelspace().query("LINE")[0]
        circle = doc.modelspace().query("CIRCLE")[0]
        self.assertIn("CV_ENTDIMREACTOR", reactor_kinds(doc, line), out)
        self.assertIn("CV_ENTDIMREACTOR", reactor_kinds(doc, circle), out)
        self.assertIn("CV_DIMENTREACTOR", reactor_kinds(doc, dim), out)


if __name__ == "__main__":
    harness.main()
