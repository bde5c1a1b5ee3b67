"""The suite's requests with the modules the run command loads, as a user
meets them: a cancelled settings request changes nothing, the text request
never hands the host a height it refuses, a group name that is cut says so,
a cancel at a suite prompt shows "*Cancel*", and an interactive hatch takes
pen 1's colour without changing what is drawn afterwards."""

import struct
import zlib

import harness
from harness import suite_modules

CANCEL = "*Cancel*"


class SuiteRequests(harness.E2ETest):
    prefix = "cv-e2e-suite-requests-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def session(self, lines, extra=()):
        """cvhost on a script of the lines; its output (refused answers count
        as input errors, so the exit code may be 1)."""
        script = self.script("s.scr", lines)
        r = self.cvhost(self.modules + ["--script", script] + list(extra))
        self.assertIn(r.returncode, (0, 1), r.stdout + r.stderr)
        return r.stdout

    def test_cancelled_settings_request_changes_nothing(self):
        # A factor of 2 with the suffix "mm", then each request cancelled or
        # answered wrongly at one of its prompts. Codes 5, 28 to 31, 52, 54 and
        # 91 keep what their rules say a cancel stores: the fixed factor of 29
        # is stored before the question, and the snap spacing takes Y after a
        # cancelled X.
        unit = ["cv 1006 32 x", "2", "mm", ""]
        kept = [('(getvar "DIMPOST")', '"mm"'), ('(getvar "DIMLFAC")', "0.5")]
        cases = [
            ("unit factor: Esc at the factor", unit + ["cv 1006 32 x", "^C", "^C", "^C"], kept),
            ("unit factor: Esc at the suffix", unit + ["cv 1006 32 x", "4", "^C"], kept),
            ("unit factor: Esc at the question", unit + ["cv 1006 32 x", "4", "cm", "^C"], kept),
            ("unit factor: a wrong answer, then Esc", unit + ["cv 1006 32 x", "abc", "^C"], kept),
            ("fixed factor: Esc at the question", unit + ["cv 1006 29 x", "^C"], [('(getvar "DIMLFAC")', "0.001")]),
            ("snap spacing: Esc at X", ["cv 1006 54 x", "^C", "7"], [('(getvar "SNAPUNIT")', "(10 7)")]),
            ("dimension gap", ["cv 1006 17 x", "abc", "^C"], [('(getvar "DIMGAP")', "0.625")]),
            ("decimals", ["cv 1006 19 x", "^C"], [('(getvar "DIMDEC")', "2")]),
            ("pitch", ["cv 1006 24 x", "cv 1006 25 x", "^C"], [('(getvar "DIMPOST")', '"%%c<>"')]),
            ("hatch pattern", ["cv 1006 45 x", "^C"], [('(getvar "HPNAME")', '"ANSI31"')]),
            ("text height", ["cv 1006 47 x", "abc", "^C"], [('(getvar "TEXTSIZE")', "2.5")]),
        ]
        for what, lines, reads in cases:
            with self.subTest(what):
                out = self.session(lines + [expr for expr, _ in reads])
                for expr, value in reads:
                    self.assertIn(f"{expr}\n{value}\n", out)

    def test_text_height_zero_is_refused_and_read_as_the_default(self):
        # The host refuses 0 as it refuses negative heights; the text request
        # then writes with the default height and the next line is a command.
        out = self.session(["_setvar", "TEXTSIZE", "0", "^C", '(setvar "TEXTSIZE" 0)',
                            "cv 1000 50 x", "0,0", "Hallo", "", "^C", "_redraw", '(getvar "TEXTSIZE")'],
                           ["--dxf", self.path("a.dxf")])
        self.assertIn("Invalid value.", out)
        self.assertNotIn("Requires numeric distance", out)
        self.assertNotIn('Unknown command "REDRAW"', out)
        self.assertIn('(getvar "TEXTSIZE")\n2.5\n', out)
        texts = [(e.dxf.text, e.dxf.height) for e in harness.read_dxf(self.path("a.dxf")).modelspace().query("TEXT")]
        self.assertEqual(texts, [("Hallo", 2.5)], out)

        # A drawing that holds 0 (written before the host refused it) is read
        # with the default, and the text request works in it.
        dwg = self.path("t.dwg")
        self.session(["_setvar", "TEXTSIZE", "7.123456"], ["--save", dwg])
        with open(dwg, "rb") as f:
            data = bytearray(f.read())
        marker = struct.pack("<d", 7.123456)
        self.assertEqual(data.count(marker), 1)
        data = data[:-4].replace(marker, struct.pack("<d", 0.0))
        data += struct.pack("<I", zlib.crc32(bytes(data)) & 0xFFFFFFFF)
        with open(dwg, "wb") as f:
            f.write(data)
        out = self.session(['(getvar "TEXTSIZE")', "cv 1000 50 x", "0,0", "Hallo", "", "^C", "_redraw"],
                           ["--open", dwg])
        self.assertIn('(getvar "TEXTSIZE")\n2.5\n', out)
        self.assertNotIn("Requires numeric distance", out)
        self.assertNotIn('Unknown command "REDRAW"', out)

    def test_a_group_name_cut_to_the_key_says_so(self):
        # The rename request, the palette's label edit and a new group alike.
        cut = "Der Name wurde auf 132 Zeichen gekürzt."
        name = "G" * 140
        group = ["_line 0,0 100,0", "", "cv 1002 7 arg", "cv 1002 2 arg"]
        palette = "Corvane 2024  Gruppeneditor"
        cases = [
            ("rename request", group + ["Motor", "cv 1000 47 x", "50,0", name, "^C"]),
            ("palette", group + ["Motor", "UIACTION", palette, "expand 200 0", "UIACTION", palette,
                                 "rename 200 0/0 " + name]),
            ("new group", group + [name]),
        ]
        for what, lines in cases:
            with self.subTest(what):
                dxf = self.path("g.dxf")
                out = self.session(lines, ["--dxf", dxf])
                self.assertIn(cut, out)
                keys = list(harness.read_dxf(dxf).rootdict["CV_ROOTGROUP_DICT"].keys())
                self.assertEqual([k[8:] for k in keys], ["G" * 132], out)

    def test_interactive_hatch_takes_pen_one_and_leaves_the_current_properties(self):
        # The host's hatch command ends, is cancelled or finds no area; what is
        # drawn afterwards, and the drawing saved and opened again, keeps the
        # user's colour, linetype and lineweight.
        frame = ["cv 1000 2 x", "0,0", "60,30", "^C"]
        after = ["_line 0,50 10,50", "", "cv 1000 1 x", "0,60", "10,60", "^C"]
        cases = [
            ("ended", ["cv 1007 1 x", "30,15", ""], 1),
            ("cancelled", ["cv 1007 1 x", "^C"], 0),
            ("no area", ["cv 1007 1 x", "500,500", ""], 0),
        ]
        current = ['(getvar "CECOLOR")', '(getvar "CELTYPE")', '(getvar "CELWEIGHT")']
        for what, hatch, hatches in cases:
            with self.subTest(what):
                dwg, dxf = self.path("h.dwg"), self.path("h.dxf")
                out = self.session(frame + hatch + after + current, ["--save", dwg, "--dxf", dxf])
                for expr, value in zip(current, ['"BYLAYER"', '"ByLayer"', "-1"]):
                    self.assertIn(f"{expr}\n{value}\n", out)
                msp = harness.read_dxf(dxf).modelspace()
                made = [(h.dxf.color, h.dxf.linetype.upper()) for h in msp.query("HATCH")]
                self.assertEqual(made, [(1, "CONTINUOUS")] * hatches, out)
                lines = [l for l in msp.query("LINE") if l.dxf.start[1] >= 50]
                self.assertEqual(len(lines), 2, out)
                for line in lines:
                    self.assertEqual(line.dxf.color, 256)
                    self.assertEqual(line.dxf.linetype.upper(), "BYLAYER")
                reopened = self.session(current[:1], ["--open", dwg])
                self.assertIn('(getvar "CECOLOR")\n"BYLAYER"\n', reopened)

    def test_a_cancel_at_a_suite_prompt_is_shown(self):
        # A question, a number, a name and a point of the suite's requests,
        # each cancelled as at the host's own prompts.
        out = self.session(["cv 1002 1 x", "^C", "cv 1006 0 x", "^C", "cv 1006 45 x", "^C",
                            "cv 1000 1 x", "0,0", "^C", "_line 0,0", "^C"])
        for prompt in ["<Ja>: ", "<1.000000>: ", "<ANSI31>: ", "Endpunkt: ", "[Undo]: "]:
            with self.subTest(prompt):
                self.assertIn(prompt + "\n" + CANCEL + "\n", out)
        self.assertEqual(out.count(CANCEL), 5, out)


if __name__ == "__main__":
    harness.main()
