"""Charts given their entities (the work-list transforms, the placement of an
inserted symbol) resumed after those entities were erased or taken back by U
end at once: nothing is moved, copied or placed, and no copy of what is gone
comes back. Where some of their entities are left they resume as before. A
transform asked for later finds the work list without the erased entities.
With every module of the suite loaded; `cv last` continues the chart where
it was left (a service request brings it back at its first prompt only)."""

import re

import harness
from harness import suite_modules

# Two lines; the work list takes the lower one.
DRAWING = ["_line", "0,0", "100,0", "", "_line", "0,50", "100,50", ""]
WORK_LIST = ["cv 1000 5 x", "50,0", "^C"]
RESUME = ["cv last"]
ERASE_LOWER = ["_erase", "50,0", ""]
# A window round the symbol placed at 20,10 (its lines and its group's origin).
ERASE_SYMBOL = ["_erase", "w", "15,5", "35,15", ""]
SYMBOL_PLACED = ["20,10", "30,10"]

# name: (the request and its answers up to a prompt it is left at, what
#        takes its entities away, that prompt)
CHARTS = {
    "move": (["cv 16 0 x"], ERASE_LOWER, "Basispunkt:"),
    "move at its target": (["cv 16 0 x", "0,0"], ERASE_LOWER, "Zielpunkt:"),
    "copy": (["cv 16 1 x"], ERASE_LOWER, "Basispunkt:"),
    "rotate": (["cv 16 2 x"], ERASE_LOWER, "Drehpunkt:"),
    "rotate with copies": (["cv 1004 3 x"], ERASE_LOWER, "Drehpunkt:"),
    "mirror": (["cv 16 9 x"], ERASE_LOWER, "Spiegelachse (Linie) wählen:"),
    "mirror with copies": (["cv 16 3 x"], ERASE_LOWER, "Spiegelachse (Linie) wählen:"),
    "copies in a row": (["cv 16 4 x"], ERASE_LOWER, "Basispunkt:"),
    # With copy mode on the copy is what the chart goes on with; U takes it back.
    "copy taken back by U": (["cv 16 1 x", "0,0", "10,10", "20,10"], ["_u"], "Zielpunkt:"),
    "symbol": (["cv 1003 6 {symbol}"] + SYMBOL_PLACED, ERASE_SYMBOL, "Einfügepunkt:"),
    "symbol taken back by U": (["cv 1003 6 {symbol}"] + SYMBOL_PLACED, ["_u"], "Einfügepunkt:"),
}


def resumed_prompts(out):
    """The first line shown by each resuming request: a chart's prompt, or
    the host's command prompt when nothing resumed."""
    return re.findall(r"ExeId: last\n\s*([^\n]*?:)(?: |\n|$)", out)


def shapes(doc):
    """Model space as comparable rows: each entity's kind and points."""
    rows = []
    for e in doc.modelspace():
        points = sorted((k, tuple(round(c, 6) + 0.0 for c in v)) for k, v in e.dxfattribs().items()
                        if k in ("start", "end", "insert"))
        rows.append((e.dxftype(), tuple(points)))
    return sorted(rows)


class ResumedGivenEntities(harness.E2ETest):
    prefix = "cv-e2e-resumed-given-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_a_chart_resumed_after_its_given_entities_went_away_ends(self):
        symbol = self.symbol_drawing()
        for name, (request, away, held) in CHARTS.items():
            with self.subTest(name):
                request = [line.format(symbol=symbol) for line in request]
                left = DRAWING + WORK_LIST + request + ["^C"]
                # An erase leaves the undo history alone: the chart is first
                # resumed with its entities there, and goes on where it was left.
                control = RESUME + ["^C"] if away[0] == "_erase" else []
                _, before = self.session("s", left + control + away)
                out, doc = self.session("s", left + control + away + RESUME + ["^C"] + RESUME + ["^C"])
                expected = ([held] if control else []) + ["Command:", "Command:"]
                self.assertEqual(resumed_prompts(out), expected, out)
                self.assertEqual(shapes(doc), shapes(before), out)

    def test_a_chart_with_some_of_its_entities_left_goes_on_with_them(self):
        symbol = self.symbol_drawing()
        # Both lines listed, the lower one erased: the upper one is copied.
        lines = DRAWING + ["cv 1000 5 x", "50,0", "50,50", "^C", "cv 16 1 x", "^C"] + ERASE_LOWER + RESUME
        out, doc = self.session("s", lines + ["0,0", "0,20", "10,20", "^C"])
        self.assertEqual(resumed_prompts(out), ["Basispunkt:"], out)
        self.assertIn(("LINE", (("end", (100.0, 70.0, 0.0)), ("start", (0.0, 70.0, 0.0)))), shapes(doc), out)
        self.assertEqual(len(doc.modelspace().query("LINE")), 2, out)
        # One line of the placed symbol erased: the other is placed again.
        lines = ["cv 1003 6 " + symbol] + SYMBOL_PLACED + ["^C", "_erase", "24,10", ""] + RESUME
        out, doc = self.session("s", lines + ["50,10", "60,10", "^C"])
        self.assertEqual(resumed_prompts(out), ["Einfügepunkt:"], out)
        self.assertEqual(sorted(s for s in shapes(doc) if s[0] == "LINE"),
                         [("LINE", (("end", (28.0, 13.0, 0.0)), ("start", (28.0, 10.0, 0.0)))),
                          ("LINE", (("end", (58.0, 13.0, 0.0)), ("start", (58.0, 10.0, 0.0))))], out)

    def test_no_copy_of_what_is_gone_is_placed_or_saved(self):
        # The user answers the prompts the old chart would have asked; with
        # the chart ended they reach the command line as unknown commands.
        symbol = self.symbol_drawing()
        answers = ["50,10", "60,10", "70,10"]
        cases = {
            "copy of the work list": DRAWING + WORK_LIST + ["cv 16 1 x", "^C"] + ERASE_LOWER,
            "symbol erased": ["cv 1003 6 " + symbol] + SYMBOL_PLACED + ["^C"] + ERASE_SYMBOL,
            "symbol taken back": DRAWING + ["cv 1003 6 " + symbol] + SYMBOL_PLACED + ["^C", "_u"],
        }
        for name, lines in cases.items():
            with self.subTest(name):
                dwg = self.path("d.dwg")
                _, before = self.session("s", lines)
                r = self.session_process("s", lines + RESUME + answers + ["^C"], save=dwg)
                doc = harness.read_dxf(self.path("s.dxf"))
                self.assertEqual(shapes(doc), shapes(before), r.stdout)
                # Nor does the drawing opened again hold one.
                out, reopened = self.session("s", [], open_dwg=dwg)
                self.assertEqual(shapes(reopened), shapes(before), out)
                # The run's only complaints are the answers nothing asked for.
                self.assertNotIn("ERROR", r.stderr)
                complaints = re.findall(r"cvhost: script line \d+: (.*)", r.stdout + r.stderr)
                self.assertEqual(complaints, [f'Unknown command "{a}".' for a in answers], r.stdout)

    def test_a_transform_asked_for_later_forgets_the_erased_work_list(self):
        # The work list names only the erased line: the move asks for the
        # entities to move rather than moving nothing.
        out, _ = self.session("s", DRAWING + WORK_LIST + ERASE_LOWER + ["cv 16 0 x", "^C"])
        self.assertRegex(out, r"ExeId: 16\nSubId: 0\nArgs: x\n\s*Elemente zum Verschieben wählen:")
        # A copy remembered for the repeat: replayed on the work list holding
        # only the erased copy, it would bring that copy back.
        copied = DRAWING + WORK_LIST + ["cv 16 1 x", "0,0", "0,10", "10,10", "^C", "_erase", "50,10", ""]
        _, before = self.session("s", copied)
        out, doc = self.session("s", copied + ["cv 99 0 x", "^C"])
        self.assertRegex(out, r"ExeId: 99\nSubId: 0\nArgs: x\n\s*Elemente zum Wiederholen wählen:")
        self.assertEqual(shapes(doc), shapes(before), out)


if __name__ == "__main__":
    harness.main()
