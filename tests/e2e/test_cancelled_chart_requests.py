"""A chart the user cancelled comes back after a later service request only at
its first prompt, never with what was typed or picked before the cancel; a
request that failed (a symbol drawing that cannot be read, a code the service
does not have) and another chart's request bring back nothing. `cv last`
still continues the chart where it was left. With every module of the suite
loaded, one cvhost run for the table."""

import os
import re

import harness
from harness import suite_modules

DRAWING = ["_line", "0,0", "100,0", "", "_circle", "50,50", "10"]

# name: (the request and its answers before the cancel, the prompt it is
#        left at, its first prompt)
CHARTS = {
    "line at its start": (["cv 1000 1 x"], "Startpunkt:", "Startpunkt:"),
    "line at its end": (["cv 1000 1 x", "0,100"], "Endpunkt:", "Startpunkt:"),
    "erase": (["cv 1000 12 x"], "Element zum Löschen wählen:", "Element zum Löschen wählen:"),
    "two-point dimension": (["cv 1000 24 x", "0,0", "100,0"], "Lage der Maßlinie:", "Erster Maßpunkt:"),
    "move of picked entities": (["cv 1004 0 x", "50,0"], "Basispunkt:", "Elemente zum Verschieben wählen:"),
}

# name: (the request, the last line it shows; what comes back: "first" the
#        chart's first prompt, "held" the prompt it was left at, None nothing)
REQUESTS = {
    "settings": (["cv 1002 0 x"], "ExeId: 1002\nSubId: 0\nArgs: x\n", "first"),
    "symbol drawing missing": (["cv 1003 6 C:\\nix.dwg"], "Die Datei wurde nicht gefunden. **\n", None),
    "no such code": (["cv 1002 99 x"], "Not implemented yet **\n", None),
    "another chart": (["cv 1000 3 x", "-10,-10", "200,200"], "Specify opposite corner: 200,200,0\n", None),
    "cv last": (["cv last"], "ExeId: last\n", "held"),
}


def shown_after(out, marker):
    """The first prompt (or the command prompt) shown after `marker`."""
    rest = out.split(marker, 1)[1]
    return re.match(r"\s*([^\n]*?:)(?: |\n|$)", rest).group(1)


class CancelledChartRequests(harness.E2ETest):
    prefix = "cv-e2e-cancelled-requests-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_what_a_request_after_a_cancel_brings_back(self):
        # One run: each case between two markers that LISP prints.
        lines, cases = list(DRAWING), []
        for chart, (request, held, first) in CHARTS.items():
            for name, (after, last, comes) in REQUESTS.items():
                n = len(cases)
                cases.append((chart + ", then " + name, last, {"first": first, "held": held, None: "Command:"}[comes]))
                lines += [f'(princ "<case {n}>")'] + request + ["^C"] + after + ["^C", f'(princ "</case {n}>")']
        r = self.session_process("s", lines)
        out = r.stdout
        for n, (name, last, expected) in enumerate(cases):
            with self.subTest(name):
                case = out.split(f'(princ "<case {n}>")', 1)[1].split(f'(princ "</case {n}>")', 1)[0]
                self.assertIn(last, case, case)
                self.assertEqual(shown_after(case, last), expected, case)
        # The line and the circle are there: no pick went to a chart brought back.
        doc = harness.read_dxf(self.path("s.dxf"))
        self.assertEqual(len(doc.modelspace().query("LINE")), 1, out[-3000:])
        self.assertEqual(len(doc.modelspace().query("CIRCLE")), 1, out[-3000:])

    def test_the_points_after_a_failed_request_erase_nothing_and_the_drawing_keeps_them(self):
        dwg = self.path("d.dwg")
        lines = DRAWING + ["cv 1000 12 x", "^C", "cv 1003 6 C:\\nix.dwg", "50,0", "40,50"]
        r = self.session_process("s", lines, save=dwg)
        self.assertIn("Die Symbolzeichnung kann nicht gelesen werden:\nC:\\nix.dwg\nDie Datei wurde nicht gefunden.",
                      r.stdout)
        self.assertNotIn("Element zum Löschen wählen: 50,0", r.stdout)
        # The points reach the command line as what they are.
        complaints = re.findall(r"cvhost: script line \d+: (.*)", r.stdout + r.stderr)
        self.assertEqual(complaints, ['Unknown command "50,0".', 'Unknown command "40,50".'], r.stdout)
        out, doc = self.session("again", [], open_dwg=dwg)
        self.assertEqual(len(doc.modelspace().query("LINE")), 1, out)
        self.assertEqual(len(doc.modelspace().query("CIRCLE")), 1, out)

    def test_a_line_brought_back_by_a_setting_starts_anew(self):
        # The start point typed before the cancel is no part of the next line.
        dwg = self.path("d.dwg")
        lines = ["cv 1000 1 x", "0,100", "^C", "cv 1006 0 x", "2", "100,100", "200,100", "^C"]
        out, doc = self.session("s", lines, save=dwg)
        self.assertIn("Maßstab 1:n, n <1.000000>: 2\nStartpunkt: 100,100\nEndpunkt: 200,100", out)
        rows = sorted((tuple(round(c, 6) + 0.0 for c in e.dxf.start), tuple(round(c, 6) + 0.0 for c in e.dxf.end))
                      for e in doc.modelspace().query("LINE"))
        self.assertEqual(rows, [((100.0, 100.0, 0.0), (200.0, 100.0, 0.0))], out)
        out, doc = self.session("again", [], open_dwg=dwg)
        self.assertEqual(len(doc.modelspace().query("LINE")), 1, out)


if __name__ == "__main__":
    harness.main()
