"""A piece of a placed part copied (one line alone, or one line with the
part's origin marker, by COPY or by ARRAY) becomes a group that is not the
part's whole. Made a block from the group editor palette (with the default
setting that refills a block of the group's name) or picked for the work
list's groups to blocks, it gets a block of its own: the part's block, which
another reference of the part (the part made a block by the work list)
shows, keeps the whole part. A copy of the whole part is still the part:
made a block, it refills the part's block with the same part. With every
module of the suite loaded, in the world and in a UCS turned about Z, in one
process and in a second one that opened the drawing saved before the
conversion."""

import os

import harness

PALETTE = "Corvane 2024  Gruppeneditor"
# A screw placed at 375,210 and stored as a symbol, the symbol inserted at
# 10,230; the screw at 375,210 made a block reference (work list, groups to
# blocks); a copy of the inserted screw (or of a piece of it) made; the
# inserted screw edited to another size, so that only the copy's group keeps
# the first screw's name in the palette.
STORED = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok", "set edb1 40",
          "ok", "375,210", "0", "cv 1000 51 x", "375,211", "375,210", "C:\\S910090.dwg", "^C",
          "cv 1003 6 C:\\S910090.dwg", "", "", "", "10,230", "0", "^C",
          "cv 1002 0 x", "^C", "cv 1002 18 arg", "415,208.666667", "", "^C"]
EDITED = ["cv 1000 101 x", "36.666667,234", "select valuelist 0", "ok", "set edb1 45", "ok", "^C"]
# How the inserted screw (or a piece of it) is copied, a point on the copied
# line, and whether the copy is the whole part.
PIECE = ["50,228.666667", "10,230", ""]
COPIED = {"one line": (["_copy", "50,228.666667", "", "0,0", "50,-50", ""], "100,178.666667", False),
          "one line and the origin marker": (["_copy", *PIECE, "0,0", "50,-50", ""], "100,178.666667", False),
          "one line and the origin marker in an array": (["_array", *PIECE, "_r", "2", "1", "-50"],
                                                         "50,178.666667", False),
          "the whole part": (["_copy", "_c", "-20,200", "120,250", "", "0,0", "50,-50", ""], "100,178.666667",
                             True)}


def placed(copy):
    return STORED + copy + EDITED


# The copy's group made a block from the group editor palette, or picked for
# the work list's groups to blocks.
TO_BLOCK = {"palette": lambda at: ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE,
                                   "rclick 200 0/Sechskantschraube_ISO_4017_M8x40", "choose 32783"],
            "picked": lambda at: ["cv 1002 18 arg", at, "", "^C"]}


def references(doc):
    """The block references that are no group markers: {block name: [what
    each shows, as sorted (kind, rounded points)]}."""
    out = {}
    for e in doc.modelspace().query("INSERT"):
        if e.dxf.name.upper().startswith("CV_GRP"):
            continue
        shown = []
        for v in e.virtual_entities():
            points = [v.dxf.start, v.dxf.end] if v.dxftype() == "LINE" else []
            shown.append((v.dxftype(), tuple(tuple(round(c, 4) + 0.0 for c in p) for p in points)))
        out.setdefault(e.dxf.name, []).append(sorted(shown))
    return out


def copied_lines(doc):
    """The lines of model space that no reference shows (the copied piece
    among them)."""
    return sorted(tuple(tuple(round(c, 4) + 0.0 for c in p) for p in (e.dxf.start, e.dxf.end))
                  for e in doc.modelspace().query("LINE"))


class GroupBlockOfACopiedPiece(harness.E2ETest):
    prefix = "cv-e2e-copied-piece-block-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_the_parts_block_keeps_the_part(self):
        frames = {"world": [], "UCS turned about Z": ["_ucs", "_z", "30"]}
        for copied, (copy, at, whole) in COPIED.items():
            for way, to_block in TO_BLOCK.items():
                for frame, ucs in frames.items():
                    for second in (False, True):
                        with self.subTest(copied=copied, made_a_block=way, frame=frame, second_process=second):
                            self.check(ucs + placed(copy), to_block(at), whole, second)

    def check(self, lines, to_block, whole, second):
        # The symbol is stored afresh each time (SAVE asks before it
        # replaces a file).
        symbol = self.drive("S910090.dwg")
        if os.path.exists(symbol):
            os.remove(symbol)
        dwg = self.path("placed.dwg")
        _, before = self.session("before", lines, save=dwg)
        if second:
            _, after = self.session("after", to_block, open_dwg=dwg)
        else:
            os.remove(symbol)
            _, after = self.session("after", lines + to_block)
        # The part's block is named anew at each placement: the references
        # are told apart by what they show.
        was = references(before)
        self.assertEqual([len(refs) for refs in was.values()], [1], was)
        screw = next(iter(was.values()))[0]
        self.assertGreater(len(screw), 5, screw)
        now = references(after)
        shown = sorted(refs for name in now for refs in now[name])
        if whole:
            # The copy of the whole part refills the part's block with the
            # same part: both references show the screw (the copy's where it
            # lies), as one block.
            self.assertEqual(len(now), 1, now)
            self.assertIn(screw, shown)
            self.assertEqual([len(refs) for refs in shown], [len(screw)] * 2, now)
            return
        # The part's reference still shows the whole screw, and the copied
        # piece is a reference of a block of its own that shows it where it
        # lay.
        piece = [line for line in copied_lines(before) if line not in copied_lines(after)]
        self.assertEqual(len(piece), 1, piece)
        self.assertEqual((len(now), shown), (2, sorted([screw, [("LINE", piece[0])]])), now)


if __name__ == "__main__":
    harness.main()
