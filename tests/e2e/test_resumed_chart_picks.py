"""A remembered chart resumed after what it had picked went away (ERASE, or U
and UNDO 2 taking it back) starts again at its first prompt instead of going
on with entities that no longer exist; a chart whose picks are still there
resumes where it was left. With every module of the suite loaded; the
chart is continued with `cv last`, which goes on where it was left (a
service request brings a chart back at its first prompt only)."""

import re

import harness
from harness import suite_modules

# Drawn one command each; the second line (0,0)-(0,100) is drawn last, so
# that the undo steps after a cancelled request take it back.
DRAWING = ["_circle", "300,0", "20", "_arc", "500,0", "540,40", "580,0",
           "_line", "0,0", "100,0", "", "_line", "0,0", "0,100", ""]
RESUME = ["cv last"]


def erase(point):
    return ["_erase", point, ""]


U_TWICE = ["_u", "_u"]  # the cancelled request, then the line drawn last
UNDO_2 = ["_undo", "2"]
U_REQUEST = ["_u"]  # the request alone, with what it made

DIMENSION_OF_LINE = ["cv 1000 25 x", "50,0", "50,-20", "^C"]

# name: (set-up, the request and its answers up to a prompt that holds picks,
#        what takes them away, the prompt it was left at, its first prompt)
CHARTS = {
    "two-point on entities": ([], ["cv 1000 24 x", "50,0", "0,50"], erase("0,50"),
                              "Lage der Maßlinie:", "Erster Maßpunkt:"),
    "entity": ([], ["cv 1000 25 x", "50,0"], erase("50,0"), "Lage der Maßlinie:", "Element wählen:"),
    "two-line angle, UNDO 2": ([], ["cv 1000 27 x", "50,0", "0,50"], UNDO_2,
                               "Lage der Maßlinie:", "Erste Linie wählen:"),
    "two-line angle, U": ([], ["cv 1000 27 x", "50,0", "0,50"], U_TWICE,
                          "Lage der Maßlinie:", "Erste Linie wählen:"),
    "two-line angle, ERASE": ([], ["cv 1000 27 x", "50,0", "0,50"], erase("50,0"),
                              "Lage der Maßlinie:", "Erste Linie wählen:"),
    "two-line angle at the second line": ([], ["cv 1000 27 x", "0,50"], U_TWICE,
                                          "Zweite Linie wählen:", "Erste Linie wählen:"),
    "three-point angle of an arc": ([], ["cv 1000 28 x", "540,40"], erase("540,40"),
                                    "Lage der Maßlinie:", "Linie oder Bogen wählen:"),
    "three-point angle of lines": ([], ["cv 1000 28 x", "50,0", "0,50"], UNDO_2,
                                   "Lage der Maßlinie:", "Linie oder Bogen wählen:"),
    # The chain's first member was placed by the request U takes back.
    "continued chain": ([], ["cv 1000 29 x", "0,0", "100,0", "50,-20"], U_REQUEST,
                        "Zweiter Maßpunkt:", "Erster Maßpunkt:"),
    "running chain": ([], ["cv 1000 63 x", "0,0", "100,0", "50,-20"], U_REQUEST,
                      "Zweiter Maßpunkt:", "Erster Maßpunkt:"),
    "added to a running chain": (["cv 1000 63 x", "0,0", "100,0", "50,-20", "^C"],
                                 ["cv 1000 64 x", "50,-20"], erase("50,-20"),
                                 "Zweiter Maßpunkt:", "Bemaßung der Kette wählen:"),
    "ordinate": ([], ["cv 1000 87 x", "100,0", "120,-20"], U_REQUEST, "Maßpunkt:", "Ursprung:"),
    "added to an ordinate chain": (["cv 1000 87 x", "100,0", "120,-20", "^C"],
                                   ["cv 1000 88 x", "120,-20"], erase("120,-20"),
                                   "Maßpunkt:", "Bemaßung der Kette wählen:"),
    "dimension line moved": (DIMENSION_OF_LINE, ["cv 1000 26 x", "50,-20"], erase("50,-20"),
                             "Lage der Maßlinie:", "Bemaßung wählen:"),
    "dimension text moved": (DIMENSION_OF_LINE, ["cv 1000 30 x", "50,-20"], erase("50,-20"),
                             "Lage der Maßlinie:", "Bemaßung wählen:"),
    "trim": ([], ["cv 1000 42 x", "50,0"], erase("50,0"), "Neuer Endpunkt:",
             "Linie, Bogen oder Ellipse wählen:"),
    "break": ([], ["cv 1000 86 x", "50,0"], erase("50,0"), "Zu unterbrechendes Element wählen:",
              "Schneidendes Element wählen:"),
    "tangent": ([], ["cv 1000 65 x", "300,20"], erase("320,0"), "Endpunkt der Tangente:",
                "Kreis oder Bogen wählen:"),
    "tangent of two": ([], ["cv 1000 66 x", "300,20"], erase("320,0"), "Berührpunkt:",
                       "Startpunkt der Tangente:"),
    "fillet": ([], ["cv 1000 40 x", "10", "50,0"], erase("50,0"), "Zweites Element wählen:",
               "Erstes Element wählen:"),
    "chamfer": ([], ["cv 1000 39 x", "5", "5", "0,50"], UNDO_2, "Zweites Element wählen:",
                "Erstes Element wählen:"),
}


def resumed_prompts(out):
    """The first prompt shown by each resuming request, in order."""
    return re.findall(r"ExeId: last\n\s*([^\n]*?:)(?: |\n|$)", out)


class ResumedChartPicks(harness.E2ETest):
    prefix = "cv-e2e-resumed-picks-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_a_chart_resumed_after_its_picks_went_away_asks_its_first_pick_again(self):
        for name, (setup, request, away, held, first) in CHARTS.items():
            with self.subTest(name):
                left = DRAWING + setup + request + ["^C"]
                # An erase leaves the undo history alone: the chart is first
                # resumed with its picks there, and goes on where it was left.
                control = RESUME + ["^C"] if away[0] == "_erase" else []
                out, _ = self.session("s", left + control + away + RESUME + ["^C"])
                expected = [held, first] if control else [first]
                self.assertEqual(resumed_prompts(out), expected, out)

    def test_no_dimension_is_placed_between_lines_taken_back(self):
        # The angle's lines: one is taken back; the point given after the
        # resume is no dimension line position but a pick that finds nothing.
        dwg = self.path("d.dwg")
        lines = DRAWING + ["cv 1000 27 x", "50,0", "0,50", "^C"] + UNDO_2 + RESUME + ["30,30", "^C"]
        out, doc = self.session("s", lines, save=dwg)
        self.assertEqual(len(doc.modelspace().query("DIMENSION")), 0, out)
        self.assertEqual(len(doc.modelspace().query("LINE")), 1, out)
        # Nor is one saved: the drawing opened again holds none.
        out, doc = self.session("s", [], open_dwg=dwg)
        self.assertEqual(len(doc.modelspace().query("DIMENSION")), 0, out)

    def test_a_chart_whose_picks_are_there_places_its_dimension_when_resumed(self):
        # U takes back the cancelled request alone: the lines stay picked.
        lines = DRAWING + ["cv 1000 27 x", "50,0", "0,50", "^C"] + U_REQUEST + RESUME + ["30,30", "^C"]
        out, doc = self.session("s", lines)
        self.assertEqual(resumed_prompts(out), ["Lage der Maßlinie:"], out)
        self.assertEqual(len(doc.modelspace().query("DIMENSION")), 1, out)


if __name__ == "__main__":
    harness.main()
