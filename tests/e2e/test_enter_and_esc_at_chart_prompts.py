"""Enter at a chart's point prompt with no cursor there ends the chart, as
Enter ends the host's LINE, and Esc at a value a chart asks before its first
point (the polygon's sides, the distance of parallels, a chamfer's lengths, a
fillet's radius) ends it as at every prompt, as do Enter and Esc at the
points and picks of the dimension chains: the command typed next runs, in a
script, through `--serve` and at a terminal alike. With every module of the
suite loaded."""

import subprocess

import harness
from harness import suite_modules
from test_cvhost_terminal import Terminal

# A line for the work list of the row of copies.
SETUP = ["_line", "0,0", "10,0", "", "cv 1000 5 x", "5,0", "^C"]

# name: the request and its answers up to the Enter ("") or Esc ("^C")
CASES = {
    "line at its start": ["cv 1000 1 x", ""],
    "line at its end": ["cv 1000 1 x", "0,100", ""],
    "circle at its centre": ["cv 1000 14 x", ""],
    "text at its start point": ["cv 1000 50 x", ""],
    "row of copies at the first copy": ["cv 1004 6 x", "0,0", ""],
    "polygon, Esc at the sides": ["cv 1000 23 x", "^C"],
    "parallels, Esc at the distance": ["cv 1000 37 x", "^C"],
    "chamfer, Esc at the first length": ["cv 1000 39 x", "^C"],
    "fillet, Esc at the radius": ["cv 1000 41 x", "^C"],
    "running chain at its dimension line": ["cv 1000 63 x", "0,0", "10,0", ""],
    "running chain at its next point": ["cv 1000 63 x", "0,0", "10,0", "5,-10", ""],
    "running chain, Esc at its next point": ["cv 1000 63 x", "0,0", "10,0", "5,-10", "^C"],
    "continued chain at its next point": ["cv 1000 29 x", "0,0", "10,0", "5,-20", ""],
    "ordinate set at its next point": ["cv 1000 87 x", "0,0", "0,-10", ""],
    "adding to a running chain, Esc at the pick": ["cv 1000 64 x", "^C"],
}


def next_command(n):
    """The command typed after case n: a circle of its own."""
    return ["_circle", f"500,{100 * n}", "5"]


def centres(doc):
    return sorted((round(c.dxf.center.x, 6) + 0.0, round(c.dxf.center.y, 6) + 0.0)
                  for c in doc.modelspace().query("CIRCLE"))


class EnterAndEscAtChartPrompts(harness.E2ETest):
    prefix = "cv-e2e-enter-esc-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def lines(self):
        lines = list(SETUP)
        for n, request in enumerate(CASES.values()):
            lines += request + next_command(n)
        return lines

    def check(self, out, doc):
        self.assertEqual(centres(doc), [(500.0, 100.0 * n) for n in range(len(CASES))], out[-4000:])
        self.assertNotIn("Kein Punkt gefunden", out)
        self.assertNotIn("Invalid point", out)
        # Nothing else was drawn: the work list's line alone.
        self.assertEqual(len(doc.modelspace().query("LINE")), 1, out[-4000:])
        self.assertEqual(len(doc.modelspace().query("TEXT LWPOLYLINE POLYLINE")), 0, out[-4000:])

    def test_the_next_command_runs_in_a_script(self):
        dwg = self.path("d.dwg")
        r = self.session_process("s", self.lines(), save=dwg)
        self.assertEqual(r.returncode, 0, r.stdout[-4000:] + r.stderr)
        self.check(r.stdout, harness.read_dxf(self.path("s.dxf")))
        # The drawing saved holds what the commands made, and nothing else.
        out, doc = self.session("again", [], open_dwg=dwg)
        self.check(out, doc)

    def test_the_next_command_runs_through_serve(self):
        dxf = self.path("served.dxf")
        p = subprocess.run([harness.program("cvhost"), "--root", self.root, *self.modules, "--serve"],
                           input="\n".join(self.lines() + ["_dxfout", dxf, "QUIT", "_y", ""]) + "\n",
                           capture_output=True, text=True, timeout=harness.TIMEOUT)
        self.assertEqual(p.returncode, 0, p.stdout[-4000:] + p.stderr)
        self.check(p.stdout, harness.read_dxf(dxf))

    def test_the_next_command_runs_at_a_terminal(self):
        # The recipe as typed: Enter at both points of the line chart, then
        # the circle request reaches the command prompt.
        t = Terminal(self.root, self.modules)
        try:
            self.assertTrue(t.read_until("Command: "), t.out)
            self.assertTrue(t.type("cv 1000 1 x\r", "Startpunkt:"), t.out)
            mark = len(t.out)
            self.assertTrue(t.type("\r", "Command: "), t.out)
            self.assertTrue(t.type("cv 1000 1 x\r", "Startpunkt:"), t.out)
            self.assertTrue(t.type("0,0\r", "Endpunkt:"), t.out)
            self.assertTrue(t.type("\r", "Command: "), t.out)
            self.assertTrue(t.type("cv 1000 14 x\r", "Mittelpunkt:"), t.out)
            self.assertTrue(t.type("\x1b", "*Cancel*"), t.out)
            self.assertNotIn("Kein Punkt gefunden", t.out[mark:])
            self.assertNotIn("Press Enter to continue", t.out[mark:])
        finally:
            t.proc.kill()
            t.close()


if __name__ == "__main__":
    harness.main()
