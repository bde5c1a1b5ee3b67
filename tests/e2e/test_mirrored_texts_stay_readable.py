"""The suite's mirror honours MIRRTEXT, with every module scripts/run loads:
with 0 (the default) a mirrored copy of a text, a turned centred text, a
multiline text and a balloon keeps them readable (the point each hangs on
mirrored, the text written forwards and upright from there); the suite's own
switch turns MIRRTEXT on, the drawing keeps it, and in a second process the
mirror turns the texts over."""

import os

import harness
from harness import suite_modules

# A text, a centred text turned by 30 degrees, a multiline text and a
# balloon; two mirror lines, x = 50 and y = -50; all four in the work list.
DRAWING = [
    "cv 1000 50 x", "10,10", "ABC", "", "^C",
    "_text", "_j", "_c", "30,20", "2.5", "30", "DEF",
    "cv 1000 70 x", "10,40", "GHI", "^C",
    "cv 1000 75 x", "10,10", "10,30", "", "", "", "", "", "", "^C",
    "_line", "50,-50", "50,100", "",
    "_line", "0,-50", "100,-50", "",
]
WORK_LIST = ["cv 1000 79 x", "12,11", "30,20", "11,39", "10,30", "^C"]


def texts(doc):
    """Each text, multiline text and balloon number as (what it says, the point
    it hangs on, its rotation in degrees or direction, its mirror flags)."""
    def pt(p):
        return (round(p.x, 4) + 0.0, round(p.y, 4) + 0.0)

    shown = []
    msp = doc.modelspace()
    for t in msp.query("TEXT"):
        hang = t.dxf.insert if t.dxf.halign == 0 and t.dxf.valign == 0 else t.dxf.align_point
        shown.append((t.dxf.text, pt(hang), round(t.dxf.rotation % 360, 4), t.dxf.text_generation_flag))
    for m in msp.query("MTEXT"):
        shown.append((m.text, pt(m.dxf.insert), pt(m.dxf.text_direction), 0))
    for ref in msp.query("INSERT"):
        for a in ref.attribs:
            if a.dxf.tag == "CV_POS1":
                shown.append(("balloon " + a.dxf.text, pt(a.dxf.align_point), round(a.dxf.rotation % 360, 4),
                              a.dxf.text_generation_flag))
    return sorted(shown)


class MirroredTextsStayReadable(harness.E2ETest):
    prefix = "cv-e2e-mirrtext-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_mirrtext_0_keeps_texts_readable_and_1_turns_them_over(self):
        originals = [("ABC", (10.0, 10.0), 0.0, 0), ("DEF", (30.0, 20.0), 30.0, 0),
                     ("GHI", (10.0, 40.0), (1.0, 0.0), 0), ("balloon 1", (10.0, 30.0), 0.0, 0)]
        dwg = self.drive("proj", "mirrored.dwg")
        os.makedirs(os.path.dirname(dwg), exist_ok=True)
        out, copied = self.session("copied", DRAWING + WORK_LIST + [
            "cv 1004 5 x", "50,20", "^C",          # mirrored copies at x = 50, MIRRTEXT 0
            "cv 1006 77 arg", "^C",                 # the suite's switch: MIRRTEXT on
            "_saveas", "C:\\proj\\mirrored.dwg"])
        self.assertEqual(copied.header["$MIRRTEXT"], 1, out[-3000:])
        # The copies read as the originals do, each from its mirrored point;
        # the turned text runs along its mirrored baseline, forwards.
        self.assertEqual(texts(copied), sorted(originals + [
            ("ABC", (90.0, 10.0), 0.0, 0), ("DEF", (70.0, 20.0), 330.0, 0),
            ("GHI", (90.0, 40.0), (1.0, 0.0), 0), ("balloon 1", (90.0, 30.0), 0.0, 0)]), out[-3000:])

        # The next session takes MIRRTEXT 1 from the drawing: mirrored in place
        # at y = -50, the originals are turned over (drawn upside down).
        out, turned = self.session("turned", WORK_LIST + ["cv 1004 4 x", "20,-50", "^C"], open_dwg=dwg)
        self.assertEqual(texts(turned), sorted([
            ("ABC", (10.0, -110.0), 0.0, 4), ("DEF", (30.0, -120.0), 330.0, 4),
            ("GHI", (10.0, -140.0), (1.0, 0.0), 0), ("balloon 1", (10.0, -130.0), 0.0, 4),
            ("ABC", (90.0, 10.0), 0.0, 0), ("DEF", (70.0, 20.0), 330.0, 0),
            ("GHI", (90.0, 40.0), (1.0, 0.0), 0), ("balloon 1", (90.0, 30.0), 0.0, 0)]), out[-3000:])


if __name__ == "__main__":
    harness.main()
