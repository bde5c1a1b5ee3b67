"""Balloons and coordinate markers on a locked layer. On a locked current
layer each is drawn whole (its block reference with all its attributes, its
number among them) and the layer stays locked; the host's attribute dialog
then says that the attributes lie on a locked layer instead of asking. One U
takes back all of it, REDO brings it back whole, and a second process reads
it whole from the saved drawing. A reference whose block draws on a locked
layer (a balloon, a user's block) is not made a group: it stays as it was,
leader and circle included, and the user is told; on a frozen or turned off
layer it is made a group as on any other."""

import os

import harness
from harness import suite_modules

LOCKED = ["_-layer", "_m", "L2", "_s", "0", "_lo", "L2", "", "_-layer", "_m", "L2", ""]
BALLOON_TAGS = ["CV_POS1", "CV_POS_ARTNR", "CV_POS_BENENNUNG", "CV_POS_MENGE", "CV_POS_WERKSTOFF", "CV_POS_NORM"]
COORD_TAGS = ["CV_COORD1", "CV_COORDXPOS", "CV_COORDYPOS", "CV_COORD2"]

# (what, request lines, block name, tags of its reference)
REQUESTS = [
    ("balloon", ["cv 1000 75 x", "5,0", "20,20", "^C"], "CV_POSNR1_0", BALLOON_TAGS),
    ("coordinate marker", ["cv 1000 84 x", "5,0", "20,20", "^C"], "CV_COORD1_0", COORD_TAGS),
]


def marker_blocks(doc):
    return sorted(b.name for b in doc.blocks if b.name.upper().startswith(("CV_POSNR", "CV_COORD")))


def references(doc):
    """Each block reference: its name, layer and its attributes' tags and values."""
    return [(i.dxf.name, i.dxf.layer, [(a.dxf.tag, a.dxf.text.strip()) for a in i.attribs])
            for i in doc.modelspace().query("INSERT")]


class BalloonsOnALockedCurrentLayer(harness.E2ETest):
    prefix = "cv-e2e-locked-balloon-"
    modules = suite_modules()

    def test_drawn_whole_and_one_u_takes_all_back(self):
        for what, lines, name, tags in REQUESTS:
            with self.subTest(what):
                out, docs = self.run_states(["LINE", "0,0", "10,0", ""] + LOCKED + ["@before"] + lines + [
                    "@drawn", "_u", "@undone", "_redo", "@redone"])
                for state in ("drawn", "redone"):
                    doc = docs[state]
                    self.assertTrue(doc.layers.get("L2").is_locked(), out)
                    [(ref, layer, attribs)] = references(doc)
                    self.assertEqual(ref, name, out)
                    self.assertEqual([t for t, _ in attribs], tags, (state, out))
                    self.assertEqual(attribs[0][1], "1", out)
                    self.assertEqual(marker_blocks(doc), [name], out)
                undone = docs["undone"]
                self.assertEqual(references(undone), [], out)
                self.assertEqual(marker_blocks(undone), marker_blocks(docs["before"]), out)
                self.assertEqual(len(undone.modelspace()), len(docs["before"].modelspace()), out)
                if what == "balloon":
                    # The attribute dialog asks nothing it could not take: the
                    # attributes lie on the current layer.
                    self.assertIn("6 were on a locked layer.", out)

    def test_balloon_crosses_a_save(self):
        script = self.script("b.scr", ["LINE", "0,0", "10,0", ""] + LOCKED + [
            "cv 1000 75 x", "5,0", "20,20", "^C", "_saveas", "C:\\b.dwg"])
        self.assertRan(self.cvhost(self.modules + ["--script", script]))
        dxf = self.path("b.dxf")
        self.assertRan(self.cvhost(self.modules + ["--open", os.path.join(self.root, "drives", "c", "b.dwg"),
                                                   "--dxf", dxf]))
        doc = harness.read_dxf(dxf)
        [(ref, layer, attribs)] = references(doc)
        self.assertEqual(ref, "CV_POSNR1_0")
        self.assertEqual([t for t, _ in attribs], BALLOON_TAGS)
        self.assertEqual(attribs[0][1], "1")
        self.assertTrue(doc.layers.get("L2").is_locked())


    def test_reference_whose_block_draws_on_a_locked_layer_stays_one(self):
        balloon = ["_-layer", "_m", "L2", "", "LINE", "0,0", "10,0", "",
                   "cv 1000 75 x", "5,0", "20,20", "", "", "Welle", "", "", "", "^C"]
        # The block's line on L2, its reference on layer 0.
        block = ["_-layer", "_m", "L2", "", "LINE", "0,0", "10,0", "", "_-block", "B", "0,0", "5,0", "",
                 "_-layer", "_s", "0", "", "_-insert", "B", "0,0", "1", "1", "0"]
        convert = ["cv 1002 0 x", "^C", "cv 1002 17 arg", "5,0", "", "^C"]
        for what, first, at in (("balloon", balloon, "5,0"), ("block", block, "5,0")):
            for how in ("_lo", "_f", "_off"):
                with self.subTest(what=what, layer=how):
                    layer = ["_-layer", "_s", "0", how, "L2", ""]
                    out, docs = self.run_states(first + layer + ["@before"] + convert + [
                        "@after", "_u", "_u", "@undone", "_redo", "_redo", "@redone"])
                    before = references(docs["before"])
                    if how != "_lo":
                        # Made a group as on an unlocked layer.
                        self.assertNotEqual(references(docs["after"]), before, out)
                        continue
                    self.assertIn("Die Blockreferenz liegt auf einem gesperrten Layer und bleibt unver", out)
                    for state in ("after", "undone", "redone"):
                        doc = docs[state]
                        self.assertEqual(references(doc), before, (state, out))
                        name = before[-1][0]
                        shape = sorted(e.dxftype() for e in doc.blocks.get(name))
                        self.assertEqual(shape, sorted(e.dxftype() for e in docs["before"].blocks.get(name)))
                        self.assertIn("LINE", shape)
                        self.assertEqual(len(doc.modelspace()), len(docs["before"].modelspace()), (state, out))

    def test_balloon_refused_a_group_crosses_a_save(self):
        script = self.script("g.scr", ["_-layer", "_m", "L2", "", "LINE", "0,0", "10,0", "",
                                       "cv 1000 75 x", "5,0", "20,20", "", "", "Welle", "", "", "", "^C",
                                       "_-layer", "_s", "0", "_lo", "L2", "",
                                       "cv 1002 0 x", "^C", "cv 1002 17 arg", "5,0", "", "^C",
                                       "_saveas", "C:\\g.dwg"])
        self.assertRan(self.cvhost(self.modules + ["--script", script]))
        dxf = self.path("g.dxf")
        self.assertRan(self.cvhost(self.modules + ["--open", os.path.join(self.root, "drives", "c", "g.dwg"),
                                                   "--dxf", dxf]))
        doc = harness.read_dxf(dxf)
        [(ref, _, attribs)] = references(doc)
        self.assertEqual(ref, "CV_POSNR1_0")
        self.assertEqual(dict(attribs)["CV_POS_BENENNUNG"], "Welle")
        self.assertEqual(sorted(e.dxftype() for e in doc.blocks.get(ref) if e.dxftype() != "ATTDEF"),
                         ["CIRCLE", "LINE"])


if __name__ == "__main__":
    harness.main()
