"""Dimension chains, ordinate sets, dimension editing and measuring end to end
through "cv": continued and running chains by SubId and by their old pairs,
members added and removed, ordinate dimensions from one origin, dragged
dimension lines and texts taken back with undo, the measure alert and the
dimension override that CVTESTDIMOVR starts as the work-list service does.
The DXF holds the DIMENSION points, their DSTYLE overrides and the chain
reactors in the reactor lists."""

import harness

MODULES = ["--load", "cvacaddb24", "--load", "drafter24", "--load", "enginetestplugin"]
# A view over the whole work area, so that picks find what lies under them.
VIEW = ["_zoom", "_w", "0,0", "300,300"]


def xy(point):
    return tuple(round(c, 6) for c in tuple(point)[:2])


def reactors(doc, entity):
    """The handles and types of the objects in the entity's reactor list."""
    handles = entity.reactors.get() if entity.reactors else []
    return [(h, doc.entitydb[h].dxftype()) for h in handles if h in doc.entitydb]


def chain(doc, entity, kind):
    """The handle of the entity's chain reactor of the kind, or None."""
    found = [h for h, t in reactors(doc, entity) if t == kind]
    return found[0] if found else None


class DimChains(harness.E2ETest):
    prefix = "cv-e2e-dim-chains-"
    modules = MODULES

    def run_script(self, lines):
        return super().run_script(VIEW + lines)

    def dims(self, doc):
        return list(doc.modelspace().query("DIMENSION"))

    def test_continued_chain_stays_aligned(self):
        out, doc = self.run_script([
            "_line", "100,100", "100,50", "",
            "cv 1000 29 x", "~100,100", "100,100", "150,100", "125,120", "220,100", "^C",
            # the first member's dimension line dragged: the chain follows
            "cv 1000 26 x", "125,120", "125,140", "^C",
            # the same chart by its old pair
            "cv 20 57 x", "0,200", "40,200", "20,230", "90,200", "^C",
        ])
        dims = self.dims(doc)
        self.assertEqual(len(dims), 4, out)
        first, second = dims[0], dims[1]
        self.assertEqual([d.dxf.dimtype & 0xF for d in dims], [0, 0, 0, 0], out)
        self.assertEqual(xy(first.dxf.defpoint2), (100, 100))
        self.assertEqual(xy(first.dxf.defpoint3), (150, 100))
        self.assertEqual(xy(second.dxf.defpoint2), (150, 100))
        self.assertEqual(xy(second.dxf.defpoint3), (220, 100))
        # one dimension line, moved with the first member
        self.assertEqual([round(d.dxf.defpoint[1], 6) for d in dims[:2]], [140, 140], out)
        self.assertEqual([round(d.dxf.defpoint[1], 6) for d in dims[2:]], [230, 230], out)
        overrides = second.override().dimstyle_attribs
        self.assertEqual(overrides.get("dimse1"), 1, overrides)
        self.assertEqual(overrides.get("dimtmove"), 1, overrides)
        self.assertIsNone(first.override().dimstyle_attribs.get("dimse1"))
        reactor = chain(doc, first, "CV_CONTDIMREACTOR")
        self.assertIsNotNone(reactor, reactors(doc, first))
        self.assertEqual(chain(doc, second, "CV_CONTDIMREACTOR"), reactor)
        self.assertNotEqual(chain(doc, dims[2], "CV_CONTDIMREACTOR"), reactor)
        self.assertIn("CV_DIMENTREACTOR", [t for _, t in reactors(doc, first)])
        line = doc.modelspace().query("LINE")[0]
        self.assertIn("CV_ENTDIMREACTOR", [t for _, t in reactors(doc, line)])

    def test_running_chain_add_and_remove(self):
        out, doc = self.run_script([
            "_line", "100,100", "100,50", "",
            "cv 20 58 x", "~100,100", "100,100", "150,100", "125,120", "220,100", "^C",
            # added through the last member (picked at its own extension line):
            # from the same base
            "cv 1000 64 x", "220,110", "260,100", "^C",
            # the second member leaves the chain (Enter means yes); the third
            # is asked and kept
            "cv 1000 89 x", "220,110", "", "260,110", "Nein", "^C",
        ])
        self.assertIn("Aus der Kette entfernen?", out)
        dims = self.dims(doc)
        self.assertEqual(len(dims), 3, out)
        self.assertEqual([xy(d.dxf.defpoint2) for d in dims], [(100, 100)] * 3, out)
        self.assertEqual([xy(d.dxf.defpoint3) for d in dims], [(150, 100), (220, 100), (260, 100)], out)
        self.assertEqual([round(d.dxf.defpoint[1], 6) for d in dims], [120, 120, 120], out)
        reactor = chain(doc, dims[0], "CV_NCDIMREACTOR")
        self.assertIsNotNone(reactor, reactors(doc, dims[0]))
        self.assertIsNone(chain(doc, dims[1], "CV_NCDIMREACTOR"), reactors(doc, dims[1]))
        self.assertEqual(chain(doc, dims[2], "CV_NCDIMREACTOR"), reactor)
        overrides = dims[2].override().dimstyle_attribs
        self.assertEqual(overrides.get("dimse1"), 1, overrides)
        self.assertEqual(overrides.get("dimblk1"), "NONE", overrides)

    def test_ordinate_set(self):
        out, doc = self.run_script([
            "_line", "100,100", "50,100", "",
            "_line", "140,120", "160,120", "",
            "cv 1000 87 x", "~100,100", "100,100", "100,130", "~140,120", "140,120", "^C",
            # picked by its second member, one more from the same origin
            "cv 1000 88 x", "140,130", "180,150", "^C",
        ])
        dims = self.dims(doc)
        self.assertEqual(len(dims), 3, out)
        self.assertEqual([d.dxf.dimtype & 0xF for d in dims], [6, 6, 6], out)
        self.assertEqual([xy(d.dxf.defpoint) for d in dims], [(100, 100)] * 3, out)
        self.assertEqual([xy(d.dxf.defpoint2) for d in dims], [(100, 100), (140, 120), (180, 150)], out)
        # the leader ends level with the origin dimension's
        self.assertEqual([xy(d.dxf.defpoint3) for d in dims], [(100, 130), (140, 130), (180, 130)], out)
        reactor = chain(doc, dims[0], "CV_NCDIMREACTOR")
        self.assertIsNotNone(reactor)
        self.assertEqual([chain(doc, d, "CV_NCDIMREACTOR") for d in dims], [reactor] * 3)
        line = doc.modelspace().query("LINE")[0]
        # twice for the origin dimension, once for each further one
        self.assertEqual([t for _, t in reactors(doc, line)].count("CV_ENTDIMREACTOR"), 4, reactors(doc, line))

    def test_moves_are_undone(self):
        out, doc = self.run_script([
            "cv 1000 24 x", "0,0", "40,0", "20,20", "^C",
            # text moves with a leader; the dimension chart resumes and is cancelled
            "cv 1006 35 arg", "^C",
            "cv 1000 26 x", "20,20", "20,30", "^C",
            "cv 1000 30 x", "20,30", "30,45", "^C",
            "cv 1000 31 x", "30,45", "^C",
            "cv 1000 30 x", "20,30", "35,50", "^C",
        ])
        dims = self.dims(doc)
        self.assertEqual(len(dims), 1, out)
        dim = dims[0]
        self.assertEqual(round(dim.dxf.defpoint[1], 6), 30, out)
        self.assertEqual(xy(dim.dxf.text_midpoint), (35, 50), out)
        self.assertTrue(dim.dxf.dimtype & 128, out)
        self.assertEqual(dim.override().dimstyle_attribs.get("dimtmove"), 1)

        out, doc = self.run_script([
            "cv 1000 24 x", "0,0", "40,0", "20,20", "^C",
            "cv 1000 26 x", "20,20", "20,30", "^C",
            "cv 1000 30 x", "20,30", "30,45", "^C",
            "_u", "_u",
        ])
        dim = self.dims(doc)[0]
        self.assertEqual(round(dim.dxf.defpoint[1], 6), 20, out)
        self.assertFalse(dim.dxf.dimtype & 128, out)

    def test_measure(self):
        out, _ = self.run_script([
            "setvar", "DIMDEC", "3",
            "cv 1006 0 x", "2",
            "cv 1000 62 x", "0,0", "10,0", "^C",
            "cv 20 56 x", "0,0", "6,8", "^C",
        ])
        self.assertEqual(out.count("Gemessener Abstand:  20.000"), 2, out)

    def test_dimension_override_from_the_work_list_service(self):
        out, doc = self.run_script([
            "cv 1000 24 x", "0,0", "40,0", "20,20", "^C",
            "cv 1000 24 x", "0,100", "40,100", "20,120", "^C",
            "cv 1000 24 x", "0,200", "40,200", "20,220", "^C",
            "CVTESTDIMOVR", "20,120", "DIMSCALE", "3", "",
            "_redraw",
        ])
        self.assertIn("Enter dimension variable name to override", out)
        scales = [d.override().dimstyle_attribs.get("dimscale") for d in self.dims(doc)]
        self.assertEqual(scales, [None, 3, None], out)


if __name__ == "__main__":
    harness.main()
