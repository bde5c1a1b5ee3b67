"""Undo and the change count with every module of the suite loaded (the
build's corvane-modules.txt, as scripts/run loads them): a drawing starts
with nothing to undo, U from LISP works as typed, one U takes back a host
command with what the suite's reactors did at its end, a changed setting of
the suite counts as a change, and WBLOCK asks before it replaces a file."""

import os
import shutil

import harness
from harness import read_dxf, suite_modules


def drawn(doc):
    """What model space shows, as comparable text: each entity's kind, its
    points and the suite's extended data."""
    shown = []
    for e in doc.modelspace():
        points = {k: tuple(round(c, 6) + 0.0 for c in v) for k, v in e.dxfattribs().items()
                  if isinstance(v, tuple) or hasattr(v, "x")}
        xdata = e.get_xdata("CORVANEQ9Z4") if e.has_xdata("CORVANEQ9Z4") else None
        shown.append(f"{e.dxftype()} {sorted(points.items())} {xdata}")
    return sorted(shown)


def pictures(doc):
    """What the dimensions' blocks hold, as comparable text."""
    shown = []
    for block in doc.blocks:
        if not block.name.startswith("*D"):
            continue
        for e in block:
            points = {k: tuple(round(c, 6) + 0.0 for c in v) for k, v in e.dxfattribs().items()
                      if isinstance(v, tuple) or hasattr(v, "x")}
            text = e.dxf.text if e.dxftype() == "TEXT" else ""
            shown.append(f"{block.name} {e.dxftype()} {sorted(points.items())} {text}")
    return sorted(shown)


def hatches(doc):
    """Each hatch's associativity and boundary paths, as comparable text."""
    def rounded(v):
        return tuple(round(c, 6) + 0.0 for c in v)

    def path(p):
        if hasattr(p, "vertices"):
            return [rounded(v) for v in p.vertices]
        return [(e.EDGE_TYPE, [rounded(v) if isinstance(v, tuple) or hasattr(v, "x") else round(v, 6)
                               for v in (getattr(e, a) for a in ("center", "radius", "start", "end") if hasattr(e, a))])
                for e in p.edges]

    return sorted(f"{h.dxf.associative} {[path(p) for p in h.paths]}" for h in doc.modelspace().query("HATCH"))


class SuiteUndoTest(harness.E2ETest):
    """Runs scripts with every module of the suite and compares the drawing
    before and after a step, after U and after REDO."""
    prefix = "cv-e2e-undo-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def states(self, lines, names):
        """Runs the lines with a DXFOUT at each name's place ("@name" in the
        lines); the output and each state's drawing."""
        self.runs = getattr(self, "runs", 0) + 1
        script = []
        for line in lines:
            script += ["_dxfout", self.path(f"{self.runs}-{line[1:]}.dxf")] if line.startswith("@") else [line]
        out, _ = self.run_script(script)
        return out, {name: read_dxf(self.path(f"{self.runs}-{name}.dxf")) for name in names}

    def assertStepUndone(self, out, docs, show=drawn):
        """U gave back the drawing before, REDO the drawing after the step."""
        self.assertNotEqual(show(docs["after"]), show(docs["before"]), out)
        self.assertEqual(show(docs["undone"]), show(docs["before"]), out)
        self.assertEqual(show(docs["redone"]), show(docs["after"]), out)


class UndoAndChanges(SuiteUndoTest):
    def assertSuiteData(self, doc, out):
        self.assertTrue({"CV_OBJREACTOR_DICT", "CV_ROOTGROUP_DICT", "CV_VARS"} <= set(doc.rootdict.keys()), out)
        self.assertTrue({"corvane", "corvane$4"} <= {s.dxf.name for s in doc.dimstyles}, out)
        self.assertIn("CORVANEQ9Z4", [a.dxf.name for a in doc.appids], out)

    def test_the_first_undo_never_takes_what_the_modules_set_up(self):
        line = ["_line", "0,100", "50,100", ""]
        saved = self.drive("a.dwg")
        self.assertRan(self.cvhost(self.modules + ["--script", self.script("a.scr", ["_saveas", "C:\\a.dwg"])]))
        cases = {
            "new": ([], line + ["_u", "_u"]),
            "undo first": ([], ["_u"]),
            "undo back": ([], line + ["_undo", "_b", ""]),
            "qnew": ([], ["_qnew", "."] + line + ["_u", "_u"]),
            "opened": (["--open", saved], line + ["_u", "_u"]),
        }
        scale = ["cv 1006 0 x", "", "^C"]
        for i, (name, (extra, lines)) in enumerate(cases.items()):
            with self.subTest(name):
                out, doc = self.run_script(lines + ["cv 1006 0 x", "5"] + scale + ["_saveas", f"C:\\b{i}.dwg"], extra)
                self.assertSuiteData(doc, out)
                self.assertIn("Maßstab 1:n, n <5.000000>:", out)
                # The saved drawing keeps the scale and the suite's data.
                out, doc = self.run_script(scale, ["--open", self.drive(f"b{i}.dwg")])
                self.assertSuiteData(doc, out)
                self.assertIn("Maßstab 1:n, n <5.000000>:", out)

    def test_undo_and_redo_from_lisp_work_as_typed(self):
        three = [a for y in (0, 10, 20) for a in ("_line", f"0,{y}", f"10,{y}", "")]
        count = """(sslength (ssget "_X" '((0 . "LINE"))))"""
        for how in ['(command "_u")', '(command "_undo" "1")']:
            with self.subTest(how):
                out, doc = self.run_script(three + [how, count, "_redo"])
                self.assertIn(f"Command: {count}\n2\n", out)
                self.assertNotIn("Nothing to redo", out)
                self.assertNotIn("Everything has been undone", out)
                self.assertEqual(len(doc.modelspace().query("LINE")), 3, out)

    def test_wblock_asks_before_it_replaces_a_drawing(self):
        keep = self.drive("keep.dwg")
        self.assertRan(self.cvhost(self.modules + ["--script", self.script("k.scr", ["_saveas", "C:\\keep.dwg"])]))
        with open(keep, "rb") as f:
            before = f.read()
        circle = ["_circle", "5,5", "2"]
        cases = [
            # No asks for the name again; Esc ends; Yes replaces.
            (["No", "C:\\other.dwg", "*"], False, True),
            (["^C"], False, False),
            (["Yes", "*"], True, False),
        ]
        for answers, replaced, other in cases:
            with self.subTest(answers):
                out, _ = self.run_script(circle + ["WBLOCK", "C:\\keep.dwg"] + answers)
                self.assertIn("A drawing with this name already exists.", out)
                with open(keep, "rb") as f:
                    self.assertEqual(f.read() != before, replaced, out)
                self.assertEqual(os.path.exists(self.drive("other.dwg")), other, out)
                if other:
                    os.remove(self.drive("other.dwg"))

    def test_one_undo_takes_back_a_host_command_with_what_the_suite_did_at_its_end(self):
        # A line with a dimension linked to its end, and a line to make a corner with.
        setup = ["_line", "100,100", "100,50", "", "_line", "110,110", "160,110", "",
                 "cv 1000 24 x", "100,100", "150,100", "125,130", "^C"]
        commands = {
            "MOVE": ["_move", "100,75", "", "0,0", "10,0"],
            "COPY": ["_copy", "100,75", "", "0,0", "-10,0", ""],
            "FILLET": ["_fillet", "_r", "0", "100,70", "158,110"],
            "CHAMFER": ["_chamfer", "_d", "5", "5", "100,70", "158,110"],
        }
        for name, command in commands.items():
            with self.subTest(name):
                before, after, undone = (self.path(f"{name}-{state}.dxf") for state in ("before", "after", "undone"))
                out, redone = self.run_script(setup + ["_dxfout", before] + command +
                                              ["_dxfout", after, "_u", "_dxfout", undone, "_redo"])
                self.assertIn(f"Command: _u\n{name}\n", out)
                self.assertIn(f"Command: _redo\n{name}\n", out)
                self.assertNotEqual(drawn(read_dxf(after)), drawn(read_dxf(before)), out)
                self.assertEqual(drawn(read_dxf(undone)), drawn(read_dxf(before)), out)
                self.assertEqual(drawn(redone), drawn(read_dxf(after)), out)

    def test_a_changed_setting_of_the_suite_is_a_change_of_the_drawing(self):
        base = self.drive("base.dwg")
        self.assertRan(self.cvhost(self.modules + ["--script", self.script("b.scr", ["_saveas", "C:\\base.dwg"])]))
        settings = [["cv 1006 39 1"], ["cv 1006 40 2"], ["cv 1006 37 1"], ["cv 1006 0 x", "5"]]
        for setting in settings:
            with self.subTest(setting[0]):
                shutil.copyfile(base, self.drive("a.dwg"))
                r = self.cvhost(self.modules + ["--open", self.drive("a.dwg"), "--script", self.script(
                    "a.scr", setting + ["^C", '(getvar "DBMOD")', "_quit", "_yes"])])
                self.assertRan(r)
                self.assertNotIn('Command: (getvar "DBMOD")\n0\n', r.stdout)
                self.assertIn("Save changes to a.dwg?", r.stdout)
        # The scale (the last setting changed) was saved with the drawing.
        r = self.cvhost(self.modules + ["--open", self.drive("a.dwg"), "--script", self.script(
            "c.scr", ["cv 1006 0 x", "", "^C"])])
        self.assertIn("Maßstab 1:n, n <5.000000>:", r.stdout)
        # A new drawing made in the session, changed only in a setting.
        r = self.cvhost(self.modules + ["--script", self.script(
            "n.scr", ["_qnew", ".", "cv 1006 0 x", "0.5", "^C", "_close", "_no"])])
        self.assertRan(r)
        self.assertIn("Save changes to Drawing2.dwg?", r.stdout)

    def test_one_undo_takes_back_a_tarvix_import_into_a_drawing(self):
        welle = "C:\\Program Files\\Wexmoor\\Corvane 2024\\samples\\welle.tvx"
        circle = ["_circle", "0,0", "5"]
        before, imported, undone = (self.path(f"{state}.dxf") for state in ("before", "imported", "undone"))
        out, doc = self.run_script(circle + ["_dxfout", before, "cv 1001 3 arg", welle, "_dxfout", imported,
                                             "_u", "_dxfout", undone, "_u"])
        self.assertIn("Tarvix-Import:", out)
        self.assertGreater(len(read_dxf(imported).modelspace()), len(read_dxf(before).modelspace()), out)
        self.assertIn("Command: _u\nCV\n", out)
        self.assertEqual(drawn(read_dxf(undone)), drawn(read_dxf(before)), out)
        # The next U takes the circle, nothing else is left.
        self.assertIn("Command: _u\nCIRCLE\n", out)
        self.assertEqual(drawn(doc), [], out)

    def test_undo_with_a_number_keeps_redo_and_the_names(self):
        # A line with a dimension linked to its end, moved.
        line = ["_line", "100,100", "100,50", ""]
        dimension = ["cv 1000 24 x", "100,100", "150,100", "125,130", "^C"]
        move = ["_move", "100,75", "", "0,0", "10,0"]
        states = {state: self.path(f"{state}.dxf") for state in ("line", "dimensioned", "moved", "undone", "redone")}
        out, doc = self.run_script(line + ["_dxfout", states["line"]] + dimension + ["_dxfout", states["dimensioned"]] +
                                   move + ["_dxfout", states["moved"], "_undo", "1", "_dxfout", states["undone"],
                                           "_redo", "_dxfout", states["redone"], "_u", "_u"])
        shown = {state: drawn(read_dxf(path)) for state, path in states.items()}
        self.assertNotEqual(shown["moved"], shown["dimensioned"], out)
        self.assertEqual(shown["undone"], shown["dimensioned"], out)
        self.assertEqual(shown["redone"], shown["moved"], out)
        self.assertNotIn("Nothing to redo", out)
        self.assertIn("Command: _redo\nMOVE\n", out)
        # Each U takes one named step: the move, then the dimension.
        self.assertIn("Command: _u\nMOVE\n", out)
        self.assertIn("Command: _u\nCV\n", out)
        self.assertEqual(drawn(doc), shown["line"], out)

    def test_undo_options_work_as_on_the_platform(self):
        # (name, the script after three lines, the lines left, a text shown)
        lines = [a for y in (0, 10, 20) for a in ("_line", f"0,{y}", f"10,{y}", "")]
        circle = ["_circle", "50,50", "5"]
        cases = [
            ("back to the mark", lines[:8] + ["_undo", "_m"] + lines[8:] + circle + ["_undo", "_b"], 2,
             "Mark encountered"),
            ("back without a mark asks", lines + ["_undo", "_b", "_n"], 3, "This will undo everything. OK? <Y>:"),
            ("back without a mark undoes all", lines + ["_undo", "_b", "_y"], 0, "Everything has been undone"),
            ("U stops at a mark", lines[:8] + ["_undo", "_m"] + lines[8:] + ["_u", "_u", "_u"], 1,
             "Mark encountered"),
            ("a group is one step", ["_undo", "_be"] + lines[:8] + ["_undo", "_e"] + lines[8:] + ["_u", "_u"], 0,
             "Command: _u\nGROUP\n"),
            ("U in an open group stops at its start", lines[:4] + ["_undo", "_be"] + lines[4:] + ["_u", "_u", "_u"],
             1, "Start of group encountered"),
            ("a new group ends the open one", ["_undo", "_be"] + lines[:4] + ["_undo", "_be"] + lines[4:] +
             ["_undo", "_e", "_u"], 1, "Command: _u\nGROUP\n"),
            ("control none", lines[:4] + ["_undo", "_c", "_n"] + lines[4:] + ["_u"], 3,
             "U command disabled. Use UNDO command to turn it on."),
            ("control none and back to all", ["_undo", "_c", "_n", "_undo", "_a"] + lines + ["_u"], 2,
             "Enter an UNDO control option [All/None/One] <All>:"),
            ("control one", lines + ["_undo", "_c", "_o", "_u", "_u"], 2, "Everything has been undone"),
            ("auto asks and keeps", lines + ["_undo", "_a", "_off", "_undo", "1"], 2, "Auto = Off, Control = All"),
        ]
        for name, script, left, shown in cases:
            with self.subTest(name):
                out, doc = self.run_script(script)
                self.assertIn(shown, out)
                self.assertEqual(len(doc.modelspace().query("LINE")), left, out)
                self.assertNotIn("Unknown command", out)

    def test_a_change_from_the_group_editor_is_one_named_step(self):
        editor = "Corvane 2024  Gruppeneditor"
        renamed, undone = self.path("renamed.dxf"), self.path("undone.dxf")
        out, doc = self.run_script(["_circle", "50,50", "10", "_line", "0,0", "100,0", "",
                                    "cv 1002 7 arg", "^C", "cv 1002 2 arg", "Motor", "^C",
                                    "UIACTION", editor, "expand 200 0", "UIACTION", editor, "rename 200 0/0 Antrieb",
                                    "_dxfout", renamed, "_u", "_dxfout", undone, "_u", "_u", "_u", "_u"])

        def groups(drawing):
            return list(drawing.rootdict["CV_ROOTGROUP_DICT"].keys())

        self.assertEqual(groups(read_dxf(renamed)), ["$CV$AAAAAntrieb"], out)
        self.assertEqual(groups(read_dxf(undone)), ["$CV$AAAAMotor"], out)
        # Each U names what it takes back, the rename first; the request that
        # changed nothing (cv 1002 7) is a step too.
        taken = [out[i + len("Command: _u\n"):].split("\n", 1)[0] for i in range(len(out))
                 if out.startswith("Command: _u\n", i)]
        self.assertEqual(taken, ["CVGED_RENAME", "CV", "CV", "LINE", "CIRCLE"], out)
        self.assertEqual(len(doc.modelspace()), 0, out)

    def test_redo_brings_back_a_dimension_beside_an_associative_hatch(self):
        # A screw, a circle with a hatch inside it, then a dimension from the screw to the circle.
        screw = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 2", "ok",
                 "set edb1 35", "ok", "230,255", "0"]
        setup = screw + ["cv 1000 14 x", "175,0", "5,205", "^C", "cv 1007 1 x", "175,50", ""]
        dimension = ["cv 1000 24 x", "170,95", "265,260", "217.5,192.5", "^C"]
        out, docs = self.states(setup + ["@before"] + dimension + ["@after", "_u", "@undone", "_redo", "@redone"],
                                ("before", "after", "undone", "redone"))
        self.assertIn("Command: _redo\nCV\n", out)
        self.assertNotIn("Nothing to redo", out)
        self.assertEqual(len(docs["redone"].modelspace().query("DIMENSION")), 1, out)
        self.assertStepUndone(out, docs, lambda d: drawn(d) + pictures(d) + hatches(d))

    def test_undo_of_an_edit_of_a_hatch_boundary_gives_back_the_hatch(self):
        # A hatch in a circle beside a copy of it, with a dimension between their centres.
        setup = ["cv 1000 14 x", "40,105", "125,85", "^C", "_copy", "87.179871,178.478295", "", "0,0", "-80,-25",
                 "", "cv 1000 24 x", "40,105", "-40,80", "0,72.5", "^C", "cv 1007 1 x", "-40,80", ""]
        cases = {
            "ERASE": ["_erase", "87.179871,178.478295", ""],
            "MOVE": ["_move", "87.179871,178.478295", "", "0,0", "10,5"],
        }
        for name, edit in cases.items():
            with self.subTest(name):
                out, docs = self.states(setup + ["@before"] + edit + ["@after", "_u", "@undone", "_redo", "@redone"],
                                        ("before", "after", "undone", "redone"))
                self.assertIn(f"Command: _u\n{name}\n", out)
                self.assertStepUndone(out, docs, lambda d: drawn(d) + hatches(d))


if __name__ == "__main__":
    harness.main()
