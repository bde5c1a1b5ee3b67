"""The session tester's own checks, proved on planted faults: each invariant
fails on a session where a fault is planted (a dimension's link changed in
the saved drawing, an entity lost in the save, a group that forgot one of
its members, a step that empties a group, one step that makes two undo steps, a UCS placement shifted, a
member's place in its part lost in the save, a
command the host does not know, a line sent far off), a sound session passes, and the shrinker
brings a 20-step failing session down to the steps that matter."""

import atexit
import json
import math
import os
import random
import re
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import ezdxf  # noqa: E402

import cvdwg  # noqa: E402
import drawing  # noqa: E402
import invariants  # noqa: E402
import main  # noqa: E402
from session import Frame, Session, own_host, prepared_root, scratch  # noqa: E402
from steps import stretch_dim as stretch_dim_step, stretch_dim_polygon as stretch_dim_polygon_step  # noqa: E402
from steps import perpendicular as perpendicular_step, window_about, z_of  # noqa: E402
from steps import COMMAND, PALETTE, PALETTE_ORIGIN, PICKED, Step, World, fmt, hatch as hatch_step, joint_pick  # noqa: E402
from steps import palette_menu  # noqa: E402
import steps  # noqa: E402

BIN = os.path.abspath(os.environ.get("CORVANE_BIN", ""))
LINE = Step("LINE", ["_line", "10,10", "60,10", ""])
DIM = Step("cv dim", ["cv 1000 24 x", "10,10", "60,10", "30,30", "^C"])
REOPEN = Step("save and reopen", [], kind="reopen")


def last_export(s):
    """The path of the last DXF export of a session (drawing files written
    for the checks are numbered in the same run)."""
    return s.path(sorted(f for f in os.listdir(s.dir) if re.fullmatch(r"s\d+\.dxf", f))[-1])


_BASE = []


def shared_base():
    """One folder for the process's sessions, with the machine root they
    copy set up once (prepared_root), removed when the process ends."""
    if not _BASE:
        _BASE.append(tempfile.mkdtemp(prefix="cv-tester-", dir=scratch()))
        atexit.register(shutil.rmtree, _BASE[0], True)
    return _BASE[0]


class Base(unittest.TestCase):
    # Where the tests are dealt out among processes, those of the classes
    # of the higher weight go first (their sessions are the longest).
    weight = 0

    @classmethod
    def setUpClass(cls):
        cls.base = shared_base()
        cls.template = prepared_root(BIN, cls.base)
        # The class's sessions' folders, removed with the class.
        cls.work = tempfile.mkdtemp(dir=cls.base)
        # The host the last session left (Session.left), for the next one,
        # and the side hosts and frame pairs the sessions leave (main.Hosts).
        cls.host = None
        cls.pool = main.Hosts(BIN, cls.base)

    @classmethod
    def tearDownClass(cls):
        report = None
        if cls.host:
            cls.host.close()
            report = cls.host.sanitizer_report()
            cls.host = None
        if cls.pool.close() and not report:
            report = "in a side host or frame pair the sessions shared"
        shutil.rmtree(cls.work, ignore_errors=True)
        if report:
            raise AssertionError(f"sanitizer at the end of a host the sessions shared: {report}")

    def session(self, steps, frame=None, side_lists=False, **seams):
        """The steps run in a session (in the host the class's last session
        left, where they need none of their own), with the seams set; the
        lists exported after the steps that change them only where asked
        (their own tests: each export costs a host of its own)."""
        work = tempfile.mkdtemp(dir=self.work)
        cls = type(self)
        # A session in a frame takes a frame pair (Session.run); a planted
        # fault may change what one host of a pair remembers, so a session
        # with one shares no side host or pair.
        host = None if own_host(steps, frame) or frame else cls.host
        if host is not None:
            cls.host = None
        pool = None if seams or own_host(steps, frame) else cls.pool
        s = Session(BIN, work, steps=steps, template=self.template, frame=frame, host=host, share=True, pool=pool)
        s.side_lists = side_lists
        for name, value in seams.items():
            setattr(s, name, value)
        s.run()
        if s.left is not None:
            if cls.host is not None:
                cls.host.close()
            cls.host = s.left
        return s

    def assertFails(self, s, invariant):
        self.assertIn(invariant, [f.invariant for f in s.failures], "\n".join(map(str, s.failures)))

    def world_after(self, s):
        last = sorted(f for f in os.listdir(s.dir) if re.fullmatch(r"s\d+\.dxf", f))[-1]
        return s.world_of(ezdxf.readfile(s.path(last)))


def link_kind(kind):
    """A change of a saved drawing: every link of an extension line to a
    line's start names the line's middle instead."""
    def change(handle, name, data):
        if name != "EntDimReactor" or struct.unpack_from("<h", data, len(data) - 4)[0] != 1:
            return data
        return data[:-4] + struct.pack("<h", kind) + data[-2:]
    return lambda path: cvdwg.rewrite(path, change)


def within(polygon, p):
    """Whether `p` lies inside the polygon (the crossings of a ray)."""
    inside = False
    for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y0 > p[1]) != (y1 > p[1]) and p[0] < x0 + (p[1] - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def drop(kind_name):
    """A change of a saved drawing: every object of the class left out."""
    return lambda path: cvdwg.rewrite(path, lambda h, name, data: None if name == kind_name else data)


def drop_first_member(path):
    """A change of a saved drawing: each group forgets its first member."""
    def change(handle, name, data):
        if name != "CvGroup":
            return data
        at = cvdwg.group_members_offset(data)
        count = struct.unpack_from("<I", data, at)[0]
        return data[:at] + struct.pack("<I", count - 1) + data[at + 12:] if count else data
    cvdwg.rewrite(path, change)


def placed(name, lines, world, *points):
    """A placing step typing `points` (in the UCS of `world`) into the "{}" of `lines`."""
    typed = [f"{fmt(p[0])},{fmt(p[1])}" for p in points]
    it = iter(typed)
    return Step(name, [next(it) if line == "{}" else line for line in lines], place=True, typed=typed,
                world=[world.to_world(p) for p in points])


def grouped(at, name):
    """The entity at `at` added to the work list, and the list made the group `name`."""
    return Step("cv group", ["cv 1000 5 x", at, "^C", "cv 1002 2 arg", name, "^C"], undos=2)


SCREW = Step("screw", ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
                       "set edb1 40", "ok", "100,50", "0"])


# A title block drawn right of the screw (reaching to x 400), made a group,
# stored as a symbol and inserted.
TITLE_BLOCK = steps.frame_symbol(random.Random(3), World([], [(400.0, 0.0, 0.0)]))


class PlantedFaults(Base):
    def test_a_sound_session_passes(self):
        s = self.session([LINE, DIM, REOPEN, Step("MOVE", ["_move", "20,10", "", "0,0", "5,5"])])
        self.assertEqual(s.failures, [])
        self.assertEqual(len(s.done), 4)

    def test_links_fail_on_a_link_changed_in_the_drawing(self):
        # The drawing file of the session's last step, with each link to the
        # line's start changed to its middle: the check of the links finds it.
        # (A drawing so changed and opened again has its dimensions follow the
        # changed links, which the files check finds instead.)
        s = self.session([LINE, DIM])
        self.assertEqual(s.failures, [])
        dwg = sorted(n for n in os.listdir(s.dir) if n.startswith("w") and n.endswith(".dwg"))[-1]
        dxf = sorted(n for n in os.listdir(s.dir) if n.startswith("s") and n.endswith(".dxf"))[-1]
        doc = ezdxf.readfile(os.path.join(s.dir, dxf))
        path = os.path.join(s.dir, dwg)
        self.assertEqual(invariants.links(doc, cvdwg.dimension_links(path), 1e-6), [])
        link_kind(4)(path)
        self.assertTrue(invariants.links(doc, cvdwg.dimension_links(path), 1e-6))
        self.assertFails(self.session([LINE, DIM, REOPEN], on_saved=link_kind(4)), "files")

    def test_undo_fails_on_a_link_the_undo_leaves_changed_which_the_dxf_does_not_show(self):
        # The dimension moved by the suite and taken back: U gives back its
        # links as the drawing file holds them. Each link to a line's start
        # read as one to its middle after the U (a record the DXF does not
        # carry) is found.
        move = Step("cv dim line", ["cv 1000 26 x", "35,31.875", "35,40", "^C"])
        self.assertEqual(self.session([LINE, DIM, move]).failures, [])
        s = self.session([LINE, DIM, move], on_undo_records=link_kind(4))
        self.assertFails(s, "undo")
        self.assertIn("did not give back the suite's records", " ".join(f.what for f in s.failures))

    def test_files_fail_on_an_entity_lost_in_the_save(self):
        self.assertFails(self.session([LINE, REOPEN], on_saved=drop("AcDbLine")), "files")

    def test_undo_fails_on_one_step_that_makes_two_undo_steps(self):
        split = Step("planted", ["_line", "0,50", "40,50", "", "_circle", "20,80", "5"])
        self.assertFails(self.session([LINE, split]), "undo")

    def test_ucs_fails_on_a_shifted_placement(self):
        turned = Step("UCS Z", ["_ucs", "_z", "90"])
        w = World(ucs=((0, 0, 0), (0, 1, 0), (-1, 0, 0)))
        line = Step("LINE", ["_line", "10,20", "30,40", ""], place=True, typed=["10,20", "30,40"],
                    world=[w.to_world((10, 20)), w.to_world((30, 40))])
        self.assertEqual(self.session([turned, line]).failures, [])
        self.assertFails(self.session([turned, line], ucs_shift=(1, 0, 0)), "ucs")

    def test_ucs_of_every_kind_passes_sound_placements_and_fails_a_shifted_one(self):
        # Each UCS as its steps make it (origin and axes in the world): the
        # line, arc and circle placed in it match the side session's, also
        # where the UCS is turned over (its Z axis down) or tilted, and where
        # it is restored by name or as the previous one; a placement moved
        # off its points is found.
        r = math.sqrt(0.5)
        c30, s30 = math.cos(math.radians(30)), math.sin(math.radians(30))
        cases = [
            ("twice about X", [["_x", "90"], ["_x", "90"]], ((0, 0, 0), (1, 0, 0), (0, -1, 0))),
            ("about Y", [["_y", "180"]], ((0, 0, 0), (-1, 0, 0), (0, 1, 0))),
            ("moved and about Z", [["_o", "50,20"], ["_z", "30"]], ((50, 20, 0), (c30, s30, 0), (-s30, c30, 0))),
            ("about X, saved, restored", [["_o", "50,20"], ["_x", "180"], ["_s", "A"], ["_w"], ["_r", "A"]],
             ((50, 20, 0), (1, 0, 0), (0, -1, 0))),
            ("about X and Z, previous", [["_x", "180"], ["_z", "45"], ["_w"], ["_p"]],
             ((0, 0, 0), (r, -r, 0), (-r, -r, 0))),
            ("moved, tilted about X and turned about Z", [["_o", "20,10"], ["_x", "30"], ["_z", "45"]],
             ((20, 10, 0), (r, r * c30, r * s30), (-r, r * c30, r * s30))),
        ]
        for name, ucs, axes in cases:
            with self.subTest(name):
                w = World(ucs=axes)
                steps = [Step("UCS", ["_ucs"] + u) for u in ucs] + [
                    placed("cv line", ["cv 1000 1 x", "{}", "{}", "^C"], w, (305, 180), (180, 205)),
                    placed("cv arc", ["cv 1000 15 x", "{}", "{}", "{}", "^C"], w, (100, 100), (140, 100), (100, 150)),
                    placed("CIRCLE", ["_circle", "{}", "15"], w, (60, 40))]
                s = self.session(steps)
                self.assertEqual(s.failures, [])
                got = s.world_of(ezdxf.readfile(last_export(s))).ucs
                self.assertEqual([[round(v, 6) + 0 for v in p] for p in got],
                                 [[round(v, 6) + 0 for v in p] for p in axes])
                # The fault planted once where the UCS is turned over (its
                # shapes compared moved; a UCS turned about Z only compares
                # tag for tag, where the test above plants it).
                if name == "about Y":
                    self.assertFails(self.session(steps[:-1], ucs_shift=(1, 0, 0)), "ucs")

    def test_groups_fail_on_a_member_the_group_forgot(self):
        # As for the links: the drawing file of the last step with each group
        # missing its first member; opened again, the drawing's check of its
        # groups lets the member go, which the files check finds.
        s = self.session([SCREW])
        self.assertEqual(s.failures, [])
        dwg = sorted(n for n in os.listdir(s.dir) if n.startswith("w") and n.endswith(".dwg"))[-1]
        dxf = sorted(n for n in os.listdir(s.dir) if n.startswith("s") and n.endswith(".dxf"))[-1]
        doc = ezdxf.readfile(os.path.join(s.dir, dxf))
        path = os.path.join(s.dir, dwg)
        self.assertEqual(invariants.groups(doc, cvdwg.groups(path)), [])
        drop_first_member(path)
        self.assertTrue(invariants.groups(doc, cvdwg.groups(path)))
        self.assertFails(self.session([SCREW, REOPEN], on_saved=drop_first_member), "files")

    def test_files_pass_on_the_group_the_opening_purges_and_fail_on_a_member_lost(self):
        # The circle of "Teil1" made a new group "Teil1" leaves the first
        # holding only its origin marker: the opening purges that one, which
        # is no loss. A member the saved file lost is one still.
        circle = Step("cv circle", ["cv 1000 14 x", "0,0", "100,0", "^C"])
        group = Step("cv group", ["cv 1000 5 x", "-100,0", "^C", "cv 1002 2 arg", "Teil1", "^C"], undos=2)
        self.assertEqual(self.session([circle, group, group, REOPEN]).failures, [])
        self.assertFails(self.session([circle, group, group, REOPEN], on_saved=drop_first_member), "files")
        # A joint's part lifted, its origin marker moved off and copied
        # further: the copy is a group of its own, purged with the drawing's
        # extents shrinking.
        joint = Step("joint", ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "select screwlist 1",
                               "press butt1", "ok", "95,215", "100,200", "300,300"], place=True)
        level = Step("part level", ["(C:fKelmondaProp)", "91.205267,213.735089", "set regionedb 2", "ok"])
        arc = Step("cv arc3", ["cv 1000 16 x", "100,200", "400,200", "200,0", "^C"])
        origin = Step("palette origin", ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE,
                                         "rclick 200 0/Schraubverbindung", "choose 32789", "395,95", "^C"])
        copy = Step("COPY", ["_copy", "395,95", "", "0,0", "65,-5", ""])
        s = self.session([joint, level, arc, origin, copy, REOPEN])
        self.assertEqual(s.failures, [])
        self.assertEqual(len(s.done), 6)

    def test_files_pass_on_the_chain_the_opening_purges_and_fail_on_a_chain_lost(self):
        # A copy of a chain's member gets a chain of its own; the copy erased,
        # that chain names nobody and the opening drops it, which is no loss.
        # The original chain the saved file lost is one.
        for sub, reactor in ((29, "ContDimReactor"), (63, "NCDimReactor")):
            with self.subTest(reactor):
                chain = Step("cv dim chain", [f"cv 1000 {sub} x", "10,10", "60,10", "30,30", "^C"])
                copy = Step("COPY", ["_copy", "20,30", "", "0,0", "0,100", ""])
                erase = Step("ERASE", ["_erase", "20,130", ""])
                self.assertEqual(self.session([chain, copy, erase, REOPEN]).failures, [])
                self.assertFails(self.session([chain, copy, erase, REOPEN], on_saved=drop(reactor)), "files")

    def test_groups_fail_on_a_step_that_empties_a_group_and_pass_the_steps_that_may(self):
        # The divide of a grouped line with its pieces then made a group of
        # their own, as the divide once did: the user's group is left with
        # its origin marker only, which the opening of a saved drawing
        # purges unseen. The check after the step finds it.
        line = Step("cv line", ["cv 1000 1 x", "0,0", "90,0", "^C"])
        divide = Step("cv divide", ["cv 1000 69 x", "30,0", "2", "^C"])
        pieces_apart = ["cv 1000 5 x", "20,0", "70,0", "^C", "cv 1002 2 arg", "CV_TEILE", "^C"]
        s = self.session([line, grouped("30,0", "Teil1"), divide], after_step={2: pieces_apart})
        self.assertFails(s, "groups")
        self.assertIn("cv divide emptied group 'Teil1'", " ".join(f.what for f in s.failures))
        self.assertEqual(self.session([line, grouped("30,0", "Teil1"), divide]).failures, [])
        # Grouped again (the first group keeps its marker only), taken back
        # and done again, erased by the host, and the suite's erase of the
        # piece of a line that nothing crosses (the whole line): each may
        # empty a group.
        circle = Step("cv circle", ["cv 1000 14 x", "200,0", "220,0", "^C"])
        steps = [circle, grouped("180,0", "Teil1"), grouped("180,0", "Teil2"), Step("U", ["_u"], kind="undo"),
                 Step("REDO", ["_redo"], kind="redo"), Step("ERASE", ["_erase", "180,0", ""], prompts=PICKED),
                 line, grouped("30,0", "Teil3"), Step("cv erase part", ["cv 1000 13 x", "30,0", "^C"])]
        s = self.session(steps)
        self.assertEqual(s.failures, [])
        self.assertEqual(len(s.done), len(steps))

    def test_links_pass_a_drop_the_part_edit_announces_for_a_piece_without_a_place(self):
        # The head's top of the screw (94.7,56.5 to 100,56.5) divided in two:
        # the first piece takes the line's place in the part, the second has
        # none. A dimension of the second piece loses its link at the edit,
        # which says so: no fault. A dimension of the first piece whose place
        # the saved drawing lost (every place moved off the part's elements)
        # loses it too, with the same message: a fault all the same.
        divide = Step("cv divide", ["cv 1000 69 x", "96.466667,56.5", "2", "^C"])
        edit = Step("part edit", ["cv 1000 101 x", "95.583333,56.5", "select valuelist 3", "ok", "set edb1 40",
                                  "ok", "^C"])

        def dim_at(x):
            return Step("cv dim entity", ["cv 1000 25 x", f"{x},56.5", f"{x - 5},81.5", "^C"])

        def places_lost(path):
            def change(handle, name, data):
                if name != "CvGroup" or not cvdwg.places_offset(data):
                    return data
                at, count = cvdwg.places_offset(data)
                for k in range(count):
                    place = struct.unpack_from("<i", data, at + 4 * k)[0]
                    if place != cvdwg.NO_PLACE:
                        data = data[:at + 4 * k] + struct.pack("<i", place + 1000) + data[at + 4 * k + 4:]
                return data
            cvdwg.rewrite(path, change)

        s = self.session([SCREW, divide, dim_at(98.233333), edit])
        self.assertEqual(s.failures, [])
        self.assertIn(invariants.LINK_DROPPED, s.outputs[-1])
        self.assertEqual(self.session([SCREW, divide, dim_at(95.5), REOPEN, edit]).failures, [])
        s = self.session([SCREW, divide, dim_at(95.5), REOPEN, edit], on_saved=places_lost)
        self.assertFails(s, "links")
        self.assertIn("lost its link", " ".join(f.what for f in s.failures))

    def test_lists_fail_on_two_kinds_of_part_folded_into_one_row(self):
        # Two screws of one size and one of another: one row for each kind,
        # with its count. The second row written with the first's size (two
        # kinds folded, the count kept) is found.
        other = Step("screw", SCREW.lines[:3] + ["select valuelist 2", "ok", "set edb1 30", "ok", "300,50", "0"])
        again = Step("screw", SCREW.lines[:7] + ["200,50", "0"])
        part_list = Step("part list", ["_saveas", "C:\\proj\\Teile.dwg", "CRVNPARTLIST", "XLSAVE"], kind="partlist")

        def folded(path):
            import openpyxl
            with open(path, "rb") as f:
                book = openpyxl.load_workbook(f)
            sheet = book["St\u00fcckliste"]
            sheet.cell(3, 4).value = sheet.cell(2, 4).value
            book.save(path)
        steps = [SCREW, again, other, part_list]
        self.assertEqual(self.session(steps).failures, [])
        self.assertFails(self.session(steps, on_part_list=folded), "lists")

    def test_lists_after_every_step_that_changes_parts_fail_on_a_balloons_row_dropped(self):
        # A screw, a user's group around a line, a balloon on the screw: after
        # each, the lists the program writes of the drawing hold a row for each
        # part and balloon and none for the group. The balloon's row dropped
        # from the position list is found, with no part list exported.
        balloon = Step("cv balloon", ["cv 1000 75 x", "110,52", "150,90", "", "", "Welle", "", "", "", "^C"])
        steps = [SCREW, LINE, grouped("20,10", "Rahmen"), balloon, TITLE_BLOCK]

        def dropped(path):
            import openpyxl
            with open(path, "rb") as f:
                book = openpyxl.load_workbook(f)
            sheet = book["Positionsliste"]
            for row in range(2, sheet.max_row + 1):
                if sheet.cell(row, 1).value not in (None, ""):
                    for column in range(1, 8):
                        sheet.cell(row, column).value = None
            book.save(path)
        s = self.session(steps, side_lists=True)
        self.assertEqual(s.failures, [])
        self.assertEqual(s.listed, 4)  # the screw, the group, the balloon, the title block
        s = self.session(steps[:4], side_lists=True, on_part_list=dropped)
        self.assertFails(s, "lists")
        self.assertIn("the position list's rows are not one for each part and each balloon", s.failures[0].what)
        self.assertEqual(s.failures[0].step, 3)

    def test_lists_count_the_parts_of_a_drawing_inserted_once_for_each_insertion(self):
        # The whole drawing written and inserted: a reference of a block no
        # configuration takes, whose screw both lists count with the one
        # beside it.
        insert = Step("INSERT", ["_wblock", "C:\\b1.dwg", "*", "_-insert", "C:\\b1.dwg", "185,140", "1", "1", "0"])
        s = self.session([SCREW, insert], side_lists=True)
        self.assertEqual(s.failures, [])
        self.assertEqual(s.listed, 2)

    def test_position_list_takes_alike_balloons_on_one_part_for_one_row(self):
        # A screw with balloons 1 and 2, its drawing inserted into itself:
        # the copies of the balloons in the insertion are the same positions,
        # 1 on the screw's row and 2 on a row of its own, once. A balloon of
        # that number and text on another part still needs a row.
        from session import position_list_findings

        class Ref:
            def __init__(self, **tags):
                self.attribs = [type("A", (), {"dxf": type("D", (), {"tag": t, "text": v})})
                                for t, v in tags.items()]

        screw = dict(BEZEICHNUNG="Sechskantschraube", NORM="ISO 4017", GROESSE="M10x50")
        parts = [Ref(**screw), Ref(**screw)]

        def balloon(number, text="", link="Sechskantschraube_ISO_4017_M10x50"):
            return Ref(CV_POS1=number, CV_POS_ARTNR=link, CV_POS_BENENNUNG=text)
        rows = [["1", "Sechskantschraube", "ISO 4017", None, "M10x50"], ["2", "", "", None, ""],
                [None, "Sechskantschraube", "ISO 4017", None, "M10x50"]]
        shown = [balloon("1", "Lager"), balloon("2"), balloon("1", "Lager"), balloon("2")]
        self.assertEqual(position_list_findings(rows, parts, shown), [])
        other = shown[:3] + [balloon("2", link="Scheibe_ISO_7089_10")]
        self.assertIn("balloons neither listed nor on a part's row [('2', '', '')]",
                      position_list_findings(rows, parts, other)[0])

    def test_lists_take_a_marker_copied_alone_into_a_group_of_its_own_for_no_part(self):
        # The screw's marker moved off it and copied alone: a group holding
        # nothing but that copy, which the next opening removes with it. The
        # side host's lists (of the reopened drawing) and the part list of
        # the drawing as it is count one screw; a part list counting the
        # copy as a second is found.
        origin = Step("cv group origin", ["cv 1000 92 x", "100,50", "150,100", "^C"])
        copy = Step("COPY", ["_copy", "150,100", "", "0,0", "20,-60", ""])
        part_list = Step("part list", ["_saveas", "C:\\proj\\Teile.dwg", "CRVNPARTLIST", "XLSAVE"], kind="partlist")

        def counted(path):
            import openpyxl
            with open(path, "rb") as f:
                book = openpyxl.load_workbook(f)
            book["St\u00fcckliste"].cell(2, 3).value = 2
            book.save(path)
        steps = [SCREW, origin, copy, part_list]
        self.assertEqual(self.session(steps, side_lists=True).failures, [])
        self.assertFails(self.session(steps, on_part_list=counted), "groups")

    def test_a_marker_copied_alone_into_a_group_of_its_own_is_offered_as_no_part(self):
        # The copy's group holds the part's record on its marker but names no
        # part's block: the edit of a part says it is none there, so the copy
        # is offered as a pick of a group, while the screw's own members stay
        # a part's.
        origin = Step("cv group origin", ["cv 1000 92 x", "100,50", "150,100", "^C"])
        copy = Step("COPY", ["_copy", "150,100", "", "0,0", "20,-60", ""])
        s = self.session([SCREW, origin, copy])
        self.assertEqual(s.failures, [])
        world = s.world_of(ezdxf.readfile(last_export(s)))
        kinds = {p[1]: (p[0], p[3]) for p in world.picks}
        doc = ezdxf.readfile(last_export(s))
        copied = [e.dxf.handle for e in doc.modelspace().query("INSERT")
                  if abs(e.dxf.insert.x - 170) < 1e-6 and abs(e.dxf.insert.y - 40) < 1e-6]
        self.assertEqual(len(copied), 1)
        self.assertEqual(kinds.get(copied[0]), ("INSERT", "group"))
        self.assertIn("part", {g for _, g in kinds.values()})

    def test_lists_fail_on_a_row_and_a_balloon_record_given_to_a_title_block(self):
        # A title block with attributes stored as a symbol and inserted
        # beside a part: neither list nor the balloons' extract gives it a
        # row (the sound twin above). A part list that gives it one, and an
        # extract that writes it a record, are found at that step.
        exports = []

        def row(path):
            # The export of the drawing with the title block: the second.
            exports.append(path)
            if len(exports) < 2:
                return
            import openpyxl
            with open(path, "rb") as f:
                book = openpyxl.load_workbook(f)
            book["St\u00fcckliste"].append(["Getriebe", "", 1, ""])
            book.save(path)

        def record(path):
            if len(exports) < 2:
                return
            with open(path, "a", encoding="cp1252") as f:
                f.write("'Rahmen',1\r\n")
        s = self.session([SCREW, TITLE_BLOCK], side_lists=True, on_part_list=row, on_stuli=record)
        self.assertEqual([(f.invariant, f.step) for f in s.failures], [("lists", 1)] * 2, "\n".join(map(str, s.failures)))
        self.assertIn("the part list counts 2 parts, the drawing holds 1", s.failures[0].what)
        self.assertIn("stuli.txt is not one record for each balloon", s.failures[1].what)

    def test_a_break_names_its_locked_curve_and_cuts_with_a_locked_one_silently(self):
        # A circle on the locked layer L2 cuts a line of L1: the break cuts
        # the line and has nothing to say of the circle. With L1 locked too
        # the line stays whole and the break says so; a break of that name
        # whose pick of the line says nothing fails.
        lock = Step("LAYER lo", ["_-layer", "_m", "L3", "_s", "0", "_lo", "L2", ""])
        lock_line = Step("LAYER lo", ["_-layer", "_m", "L3", "_s", "0", "_lo", "L1", ""])
        circle = [Step("LAYER m", ["_-layer", "_m", "L2", ""]), Step("CIRCLE", ["_circle", "0,0", "20"])]
        line = [Step("LAYER m", ["_-layer", "_m", "L1", ""]), Step("LINE", ["_line", "-50,0", "50,0", ""])]
        cut = Step("cv break", ["cv 1000 86 x", "0,20", "40,0", "^C"], locked=[0])
        s = self.session(circle + line + [lock, cut])
        self.assertEqual(s.failures, [])
        kept = Step("cv break", ["cv 1000 86 x", "0,-20", "-40,0", "^C"], locked=[0, 1])
        s = self.session(circle + line + [lock, lock_line, kept])
        self.assertEqual(s.failures, [])
        self.assertIn("gesperrten Layer", s.outputs[-1])
        silent = Step("cv break", ["cv 1000 86 x", "0,-20", "^C"], locked=[0, 1])
        self.assertFails(self.session(circle + line + [lock, lock_line, silent]), "layers")

    def test_an_edit_of_what_lies_on_a_locked_layer_names_it_and_one_silent_fails(self):
        # The suite's move of a line on a locked layer leaves it and says so;
        # a step of that name whose pick took it and that says nothing fails.
        lock = Step("LAYER lo", ["_-layer", "_m", "L2", "_s", "0", "_lo", "L2", ""])
        current = Step("LAYER m", ["_-layer", "_m", "L2", ""])
        line = Step("cv line", ["cv 1000 1 x", "10,10", "60,10", "^C"])
        move = Step("cv move", ["cv 1004 0 x", "20,10", "0,0", "5,5", "@10,0", "^C"], locked=[0])
        s = self.session([lock, current, line, lock, move])
        self.assertEqual(s.failures, [])
        self.assertIn("gesperrten Layer", s.outputs[-1])
        silent = Step("cv move", ["cv 1000 5 x", "20,10", "^C"], locked=[0])
        s = self.session([lock, current, line, lock, silent])
        self.assertFails(s, "layers")
        self.assertIn("did not say that it left it alone", s.failures[0].what)
        # With a line of layer 0 in the work list the move takes the list and
        # its first point, on the locked line, is only the base point.
        free = Step("cv line", ["cv 1000 1 x", "10,40", "60,40", "^C"])
        listed = Step("cv worklist add", ["cv 1000 5 x", "20,40", "^C"])
        layer0 = Step("LAYER s", ["_-layer", "_s", "0", ""])
        s = self.session([lock, current, line, lock, layer0, free, listed, move])
        self.assertEqual(s.failures, [])

    def test_a_copy_of_what_lies_on_a_locked_layer_is_refused_there_and_made_on_a_locked_current_one(self):
        # A row of copies of a line on the locked layer L2 (0 current): none
        # is made and the suite says so; one that says nothing fails. With L2
        # current the row is made on it and needs no word.
        lock = Step("LAYER lo", ["_-layer", "_m", "L2", "_s", "0", "_lo", "L2", ""])
        current = Step("LAYER m", ["_-layer", "_m", "L2", ""])
        line = Step("cv line", ["cv 1000 1 x", "10,10", "60,10", "^C"])
        row = Step("cv row turned", ["cv 1004 6 x", "20,10", "0,0", "5,5", "30", "2", "^C"], locked=[0])
        s = self.session([lock, current, line, lock, row])
        self.assertEqual(s.failures, [])
        self.assertIn("gesperrten Layer", s.outputs[-1])
        silent = Step("cv row turned", ["cv 1000 5 x", "20,10", "^C"], locked=[0])
        s = self.session([lock, current, line, lock, silent])
        self.assertFails(s, "layers")
        self.assertIn("did not say that it left it alone", s.failures[0].what)
        locked_current = Step("LAYER lo", ["_-layer", "_lo", "L2", ""])
        s = self.session([current, line, locked_current, row])
        self.assertEqual(s.failures, [])

    def on_locked_current_layer(self, layer, line):
        """The line drawn, then the layer made, locked and made current: the
        two LAYER steps and the world after them."""
        lock = Step("LAYER lo", ["_-layer", "_m", layer, "_s", "0", "_lo", layer, ""])
        current = Step("LAYER m", ["_-layer", "_m", layer, ""])
        world = self.world_after(self.session([line, lock, current]))
        self.assertTrue(world.current_locked)
        return lock, current, world

    def test_a_balloon_whose_attributes_lie_on_a_locked_layer_is_given_no_answers(self):
        # A balloon drawn on a locked current layer, and one renumbered after
        # its layer was locked: the host's attribute dialog says that its
        # attributes lie on a locked layer and asks nothing. The steps made
        # from the world type no answers, and pass; answers typed anyway go
        # to the request's next prompts and fail.
        line = Step("LINE", ["_line", "110,52", "160,52", ""])
        lock, current, world = self.on_locked_current_layer("L2", line)
        made = steps.balloon(random.Random(1), world)
        self.assertEqual(len(made.lines), 4, made.lines)
        self.assertEqual(self.session([line, lock, current, made]).failures, [])
        answered = Step("cv balloon", made.lines[:3] + [""] * 2 + ["Lager"] + [""] * 3 + ["^C"])
        self.assertFails(self.session([line, lock, current, answered]), "undo")
        balloon = Step("cv balloon", ["cv 1000 75 x", "130,52", "150,90"] + [""] * 6 + ["^C"])
        s = self.session([current, line, balloon, lock])
        self.assertEqual(s.failures, [])
        world = self.world_after(s)
        self.assertFalse(world.current_locked)
        self.assertEqual(len(world.balloons_locked), 1, world.balloons)
        renumbered = steps.balloon_renumbered(random.Random(1), world)
        self.assertEqual(len(renumbered.lines), 3, renumbered.lines)
        self.assertEqual(self.session([current, line, balloon, lock, renumbered]).failures, [])

    def test_no_symbol_or_title_block_is_stored_from_a_hidden_current_layer(self):
        # A screw placed on a current layer that is off is not shown: the
        # store's pick of it finds nothing, and its later answers went to the
        # command line ("Point or option keyword required."). The step is
        # not offered then; the same step with the layer on passes.
        off = Step("LAYER off", ["_-layer", "_m", "L2", "_s", "0", "_off", "L2", ""])
        current = Step("LAYER m", ["_-layer", "_m", "L2", ""])
        s = self.session([off, current])
        world = self.world_after(s)
        self.assertTrue(world.current_hidden)
        self.assertTrue(all(steps.symbol(random.Random(n), world) is None for n in range(5)))
        # Nor a title block, which the window would not take from there.
        self.assertTrue(all(steps.frame_symbol(random.Random(n), world) is None for n in range(5)))
        s = self.session([current])
        made = steps.symbol(random.Random(1), self.world_after(s))
        self.assertIsNotNone(made)
        self.assertEqual(self.session([current, made]).failures, [])
        # The step as it was offered there: beside a chain, which the store's
        # widening pick took instead.
        chain = Step("cv chain", ["cv 1000 4 x", "200,200", "200,300", "150,200", "^C"])
        stored = Step("cv symbol", ["(C:fKelmonda)", "select libralist 0", "select varialist 0",
                                    "select valuelist 1", "ok", "set edb1 30", "ok", "165,235", "0",
                                    "cv 1000 51 x", "165,236", "165,235", "C:\\S59908.dwg", "^C",
                                    "cv 1003 6 C:\\S59908.dwg", "", "", "", "65,250", "0", "^C"], undos=3, drawn=9)
        self.assertEqual(self.session([chain, current, stored]).failures, [])
        self.assertFails(self.session([off, chain, current, stored]), "health")

    def test_nothing_on_a_locked_layer_is_offered_to_a_new_group(self):
        # What lies on a locked layer cannot join a group: a title block
        # drawn on a locked current layer is no group, so its name and the
        # store's answers went to the command line. Neither it nor a group
        # of a picked entity on a locked layer is offered then.
        line = Step("cv line", ["cv 1000 1 x", "155,140", "365,275", "^C"])
        lock, current, world = self.on_locked_current_layer("L1", line)
        self.assertTrue(all(steps.frame_symbol(random.Random(n), world) is None for n in range(5)))
        offered = steps.frame_symbol(random.Random(1), self.world_after(self.session([line])))
        self.assertIsNotNone(offered)
        self.assertFails(self.session([line, lock, current, offered]), "health")
        s = self.session([current, line, lock])
        world = self.world_after(s)
        self.assertTrue(all(steps.group_worklist(random.Random(n), world) is None for n in range(5)))

    def test_a_part_or_joint_on_a_locked_layer_is_edited_with_no_answers(self):
        # A screw and a joint placed on a locked current layer: their edit
        # (by pick, by the group edit, of (entlast)) and their level say that
        # the group's elements lie on a locked layer and open no dialog. The
        # steps made from the world type no answers and pass; answers typed
        # anyway go to the command line or the next pick's prompt and fail.
        lock = Step("LAYER lo", ["_-layer", "_m", "L2", "_s", "0", "_lo", "L2", ""])
        current = Step("LAYER m", ["_-layer", "_m", "L2", ""])
        screw = Step("screw", ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1",
                               "ok", "set edb1 30", "ok", "100,100", "0"])
        joint = Step("joint", ["(C:fKelmonda)", "select libralist 1", "select sizelist 2", "select screwlist 0",
                               "press butt1", "ok", "245,255", "239.380572,265.505887", "265,285"])
        placed = [lock, current, screw, joint]
        world = self.world_after(self.session(placed))
        self.assertTrue(world.joints and world.joints < world.parts_locked, world.parts_locked)
        made = {}
        for maker in (steps.joint_edit, steps.part_edit, steps.part_level):
            for seed in range(60):
                world.picked, world.picked_handles = [], []
                step = maker(random.Random(seed), world)
                if step:
                    on_joint = bool(world.picked_handles) and world.picked_handles[-1] in world.joints
                    made.setdefault((step.name, step.lines[0], on_joint), step)
        self.assertEqual(len(made), 6, sorted(made))
        for step in made.values():
            self.assertFalse(any(line.startswith(("select", "set")) for line in step.lines), step.lines)
        s = self.session(placed + list(made.values()))
        self.assertEqual(s.failures, [])
        self.assertTrue(all("gesperrten Layern" in out for out in s.outputs[len(placed):]), s.outputs[len(placed):])
        answered = Step("joint edit", ["(C:fKelmondaEdit (entlast))", "select sizelist 1", "ok"])
        self.assertFails(self.session(placed + [answered]), "health")
        answered = Step("part edit", ["cv 1000 101 x", "100,100", "select valuelist 2", "ok", "^C"])
        self.assertFails(self.session(placed + [answered]), "health")

    def test_a_request_after_a_cancelled_chart_draws_what_it_draws_alone(self):
        # Cancelled at each prompt before it drew anything, a chart leaves
        # the circle request after it to draw its circle alone, and the
        # circle's chart is what the last cancel ends. A line drawn with the
        # step (as if the cancelled chart had taken the circle's points) is
        # found.
        def cancelled(chart, points, x):
            return Step("cv cancel then circle", [chart] + points + ["^C", "cv 1000 14 x", f"{x},100", f"{x + 10},100",
                                                                    "^C"],
                        undos=2, expect=[("CIRCLE", [x, 100, 0], 10)], ends_at="Mittelpunkt:")
        steps = [LINE, cancelled("cv 1000 24 x", ["10,10"], 100), cancelled("cv 1000 15 x", [], 200),
                 cancelled("cv 1000 16 x", ["10,50", "20,60"], 300)]
        self.assertEqual(self.session(steps).failures, [])
        s = self.session(steps[:2], after_step={1: ["_line", "100,100", "110,100", ""]}, enabled={"health"})
        self.assertFails(s, "health")
        self.assertIn("it was not to draw", s.failures[0].what)

    def test_health_fails_on_a_command_the_host_does_not_know(self):
        self.assertFails(self.session([Step("planted", ["_nosuchcommand"])]), "health")

    def test_health_passes_a_line_a_stretch_collapsed_as_typed_and_fails_one_another_step_did(self):
        # The polygon about the line's start and a displacement of its length
        # put the start onto its end: a line of zero length, as typed.
        line = Step("LINE", ["_line", "0,0", "35,0", ""])
        stretch = ["cv 1000 43 x", "3,0", "0,3", "-3,0", "0,-3", "", "0,0", "35,0", "^C"]
        self.assertEqual(self.session([line, Step("cv stretch polygon", stretch)], enabled={"health"}).failures, [])
        planted = self.session([line, Step("planted", stretch)], enabled={"health"})
        self.assertFails(planted, "health")
        self.assertIn("zero length", planted.failures[0].what)

    def test_health_names_a_line_sent_far_off_and_not_the_healthy_entities_beside_it(self):
        # One line far off makes the drawing huge: the finding is that line,
        # not a circle of radius 0 and lines of length 0.
        circle = Step("CIRCLE", ["_circle", "10,15", "5"])
        planted = Step("planted", ["_line", "0,0", "100000000000000000,10000000000000000", ""])
        s = self.session([LINE, circle, planted])
        self.assertFails(s, "health")
        found = [f.what for f in s.failures]
        self.assertTrue(any("reaches far off" in w for w in found), found)
        self.assertFalse(any("radius 0" in w or "zero length" in w for w in found), found)

    def test_a_command_typed_at_its_prompts_ends_where_a_pick_finds_nothing_or_it_asks_otherwise(self):
        # COPY's pick finds nothing: the command is cancelled there (its
        # further answers are not typed as commands) and the MOVE after it
        # runs as it should. The U check is left out: it meets the open
        # fault of a step that changed nothing.
        copy = Step("COPY", ["_copy", "300,300", "", "0,0", "5,5", ""],
                    prompts=PICKED + ["base point", "second point", r"second point or \[Exit"])
        move = Step("MOVE", ["_move", "20,10", "", "0,0", "5,5"], prompts=PICKED + ["base point", "second point"])
        s = self.session([LINE, copy, move], enabled={"health", "links", "files", "groups"})
        self.assertEqual(s.failures, [])
        self.assertIn("*Cancel*", s.outputs[1])
        self.assertIn("Specify second point", s.outputs[2])
        # A second WBLOCK to the same file asks whether to replace it, which
        # the step does not expect: a finding of health, and the command ends.
        wblock = Step("WBLOCK", ["_wblock", "C:\\w.dwg", "*"], prompts=[COMMAND, "output file", "define new drawing"])
        s = self.session([LINE, wblock, wblock], enabled={"health"})
        self.assertFails(s, "health")
        self.assertIn("replace it", s.failures[0].what)

    def test_a_move_of_what_lies_on_a_locked_layer_ends_at_its_pick_and_changes_nothing(self):
        lock = Step("LAYER lo", ["_-layer", "_m", "L2", "_s", "0", "_lo", "L2", ""])
        current = Step("LAYER m", ["_-layer", "_m", "L2", ""])
        line = Step("cv line", ["cv 1000 1 x", "10,10", "60,10", "^C"])
        move = Step("MOVE", ["_move", "20,10", "", "0,0", "5,5"], prompts=PICKED + ["base point", "second point"])
        s = self.session([lock, current, line, move])
        self.assertEqual(s.failures, [])
        self.assertIn("1 was on a locked layer.", s.outputs[3])
        # The layers check on the same line: a step that changes it, or
        # draws a piece beside it on its locked layer, fails; so does one
        # that thaws a layer without being a LAYER step.
        unlocked_move = ["_-layer", "_u", "L2", "", "_move", "20,10", "", "0,0", "5,5", "_-layer", "_lo", "L2", ""]
        piece = ["_-layer", "_m", "L2", "_lo", "L2", "", "_line", "70,10", "80,10", "", "_-layer", "_s", "0", ""]
        relayered = ["_-layer", "_s", "0", "_u", "L2", ""]
        for name, lines in [("changed", unlocked_move), ("drawn beside", piece), ("unlocked", relayered)]:
            with self.subTest(name):
                s = self.session([lock, current, line, lock, Step("planted", lines)], enabled={"layers"})
                self.assertFails(s, "layers")
        # The drawing written and inserted, its attribute defined on L2: the
        # new reference's attribute lies on L2 as its definition does, and is
        # no piece drawn there (seed 657000000).
        attdef = Step("ATTDEF", ["_-attdef", "", "ZN", "Zeichnungsnummer", "ZN 1", "10,20", "2.5", "0"])
        insert = Step("INSERT", ["_wblock", "C:\\b1.dwg", "*", "_-insert", "C:\\b1.dwg", "100,100", "1", "1", "0",
                                 "ZN 12"])
        s = self.session([lock, current, attdef, lock, insert], enabled={"layers"})
        self.assertEqual(s.failures, [])
        self.assertIn("Zeichnungsnummer <ZN 1>: ZN 12", s.outputs[-1])

    def test_a_dimension_on_a_hidden_or_locked_layer_follows_its_line(self):
        # The line on layer 0, its dimension on L2, which is then frozen,
        # switched off or locked: a move of the line takes the dimension
        # along, as the links check asks, and is no change of what L2
        # holds; the dimension moved away from its line is.
        on_l2 = Step("LAYER m", ["_-layer", "_m", "L2", ""])
        move = Step("MOVE", ["_move", "20,10", "", "0,0", "0,5"], prompts=PICKED + ["base point", "second point"])
        planted = Step("planted", ["_-layer", "_t", "L2", "_on", "L2", "_u", "L2", "", "_move", "30,30", "", "0,0",
                                   "0,5", "_-layer", "_f", "L2", ""])
        for state in ("_f", "_off", "_lo"):
            with self.subTest(state):
                hide = Step("LAYER " + state[1:], ["_-layer", "_s", "0", state, "L2", ""])
                s = self.session([LINE, on_l2, DIM, hide, move], enabled={"layers", "links"})
                self.assertEqual(s.failures, [])
        s = self.session([LINE, on_l2, DIM, Step("LAYER f", ["_-layer", "_s", "0", "_f", "L2", ""]), planted],
                         enabled={"layers"})
        self.assertFails(s, "layers")


class Frames(Base):
    weight = 2
    def test_a_session_in_every_frame_matches_its_twin_and_a_shifted_twin_fails(self):
        # A line, a dimension on it, a text and a circle in each UCS with a
        # drawing scale, one of them taken back: the session's drawing is the
        # twin's moved by the UCS after every step. The twin's points moved
        # by one unit are found (once: the check is the same in every frame).
        text = Step("cv text", ["cv 1000 50 x", "100,50", "Welle", "", "^C"])
        steps = [LINE, DIM, text, Step("CIRCLE", ["_circle", "150,60", "15"]), Step("U", ["_u"], kind="undo")]
        for name in sorted(Frame.KINDS):
            with self.subTest(name):
                s = self.session(steps, frame={"name": name, "scale": "5"})
                self.assertEqual(s.failures, [])
                self.assertEqual(len(s.done), len(steps))
                last = sorted(f for f in os.listdir(s.dir) if re.fullmatch(r"s\d+\.dxf", f))[-1]
                got = s.world_of(ezdxf.readfile(s.path(last))).ucs
                self.assertEqual([[round(v, 6) + 0 for v in p] for p in got],
                                 [[round(v, 6) + 0 for v in p] for p in Frame.KINDS[name]])
        s = self.session(steps[:2], frame={"name": "tilted", "scale": "1"}, twin_shift=(1, 0))
        self.assertFails(s, "ucs")
        self.assertIn("in the UCS (tilted, scale 1) and in the world moved by the UCS differ", s.failures[0].what)

    def test_one_step_with_several_planted_faults_names_each(self):
        # One step of a session in a UCS turned about Z carries four faults
        # at once: its twin's points moved (ucs), an unknown command (health),
        # a circle drawn after it as an undo step of its own (undo) and a
        # layer locked without a LAYER step (layers). Each is found at that
        # step, under its own invariant and in its own words.
        made = Step("LAYER m", ["_-layer", "_m", "L1", "_s", "0", ""])
        line = Step("planted", ["_line", "10,10", "60,10", ""])
        faults = ["_nosuchcommand", "_circle", "20,80", "5", "_-layer", "_lo", "L1", ""]
        s = self.session([made, line], frame={"name": "about Z", "scale": "1"}, twin_shift=(1, 0),
                         after_step={1: faults})
        found = {f.invariant: f.what for f in s.failures}
        self.assertEqual({f.step for f in s.failures}, {1}, "\n".join(map(str, s.failures)))
        self.assertEqual(set(found), {"ucs", "health", "undo", "layers"}, "\n".join(map(str, s.failures)))
        self.assertIn("in the world moved by the UCS differ", found["ucs"])
        self.assertIn('Unknown command "NOSUCHCOMMAND"', found["health"])
        self.assertIn("one U", found["undo"])
        self.assertIn("planted made the layer L1 locked", found["layers"])


class Symbols(Base):
    def test_the_symbol_step_picks_the_screw_alone_at_every_scale(self):
        # The store's pick widens its box until it catches something: a
        # circle passing near the pick, nearer than the screw, would be
        # taken instead, and the chart's later answers go to the wrong
        # prompts. The step picks the screw's head where nothing else lies,
        # which the head reaches at every drawing scale a session sets, also
        # in a turned UCS.
        circle = Step("CIRCLE", ["_circle", "100,100", "12.5"])
        doc = ezdxf.new()
        doc.modelspace().add_circle((100, 100), 12.5)
        for scale, ucs in (("1", None), ("5", None), ("0.5", ["_ucs", "_z", "30"])):
            with self.subTest(scale=scale, ucs=ucs):
                w = World(ucs=((0, 0, 0), (math.sqrt(0.75), 0.5, 0), (-0.5, math.sqrt(0.75), 0)) if ucs else None)
                w.shown = drawing.Shown()
                drawing.pick_points(doc, w.shown)
                rng = random.Random(4)
                made = []
                while len(made) < 30:
                    step = steps.symbol(rng, w)
                    at = step.lines[step.lines.index("cv 1000 51 x") + 1]
                    made.append(step)
                    self.assertTrue(w.shown.clear(w.to_world([float(v) for v in at.split(",")]), 1.5), at)
                # The screw placed where the circle passes 1 beside the old
                # pick (10 along it, 2 across), 3 from the new one.
                symbol = Step.from_json(made[0].to_json())
                k = symbol.lines.index("cv 1000 51 x")
                symbol.lines[7] = symbol.lines[k + 2] = "78,102"
                symbol.lines[k + 1] = "78,103"
                setting = [Step("UCS Z", ucs)] if ucs else []
                s = self.session(setting + [Step("cv scale", ["cv 1006 0 x", scale, "^C"]), circle, symbol])
                self.assertEqual(s.failures, [], "\n".join(map(str, s.failures)))
                self.assertNotIn("Invalid point", s.outputs[-1])


class InsertedAttributes(Base):
    def test_insert_of_a_drawing_answers_the_attributes_it_asks_and_the_reference_carries_them(self):
        # A title block's definitions (beside its symbol) and a balloon's
        # made a group are in model space, asked by INSERT of the whole
        # drawing; a screw's are preset and not asked. The step answers
        # each, its reference carries the answers; a reference that carries
        # others is found.
        balloon = Step("cv balloon", ["cv 1000 75 x", "120,54", "150,80", "", "", "", "", "", "", "^C"])
        fixtures = {"title block": [TITLE_BLOCK], "balloon made a group": [SCREW, balloon]}
        for name, before in fixtures.items():
            with self.subTest(name):
                s = self.session(before)
                self.assertEqual(s.failures, [], "\n".join(map(str, s.failures)))
                w = s.world_of(ezdxf.readfile(last_export(s)))
                if name == "balloon made a group":
                    before = before + [steps.pick_to_group(random.Random(1), w)]
                    s = self.session(before)
                    self.assertEqual(s.failures, [], "\n".join(map(str, s.failures)))
                    w = s.world_of(ezdxf.readfile(last_export(s)))
                asked = [a for a in w.attdefs if not a[3]]
                self.assertGreaterEqual(len(asked), 3, w.attdefs)
                insert = steps.insert_drawing(random.Random(2), w)
                self.assertEqual(len(insert.lines), 9 + len(asked))
                s = self.session(before + [insert])
                self.assertEqual(s.failures, [], "\n".join(map(str, s.failures)))
                self.assertIn("Enter attribute values", s.outputs[-1])
                wrong = Step.from_json(insert.to_json())
                wrong.attributes = [[tag, value + "?"] for tag, value in insert.attributes]
                s = self.session(before + [wrong])
                self.assertFails(s, "health")
                self.assertIn("INSERT gave the reference", s.failures[0].what)


class FrameSteps(unittest.TestCase):
    def test_a_frame_changes_the_scale_only_where_its_plane_faces_the_view(self):
        # After a change of scale a point typed over a plane edge-on to the
        # view or at a slant takes the old scale of what shows there, which
        # its twin in the world does not.
        for name, ucs in sorted(Frame.KINDS.items()):
            with self.subTest(name):
                rng, w = random.Random(7), World(ucs=ucs)
                made = [steps.next_step(rng, w, framed=True) for _ in range(1000)]
                setting = {m.name for m in made if "cv 1006 0 x" in m.lines}
                self.assertEqual(setting, {"cv scale", "cv cancel then setting"} if w.facing_view() else set())


class PickCorners(unittest.TestCase):
    def test_a_point_typed_in_a_frame_lies_on_a_curve_inside_the_pick_box_or_clear_of_its_corners(self):
        # A circle of radius 61 and a line: a point 5.1 from the circle is
        # caught by the pick box's corner in a UCS turned about Z and not in
        # the world (its scale then became the drawing's in one run only).
        # The frame's placing steps and dimensions type no such point;
        # sessions in the world still may.
        doc = ezdxf.new()
        doc.modelspace().add_circle((100, 200), math.hypot(50, 35))
        doc.modelspace().add_line((0, 0), (300, 0))
        shown = drawing.Shown()
        w = World(drawing.pick_points(doc, shown), points=[(100.0, 4.5, 0.0), (300.0, 0.0, 0.0)])
        w.shown = shown
        for p, corner in (((155, 210), True), ((100, 200 + math.hypot(50, 35)), False), ((100, 2), False),
                          ((100, 4.5), True), ((100, 30), False), ((100, 200), False)):
            with self.subTest(p):
                self.assertEqual(steps.in_pick_corner(w, p), corner)
        # A dimension's point: taken in the world, not in a frame.
        self.assertEqual(len(steps.dim_points(w)), 2)
        w.framed = True
        self.assertEqual(steps.dim_points(w), [(300.0, 0.0, 0.0)])
        for seed in range(300):
            _, points = steps.placed(random.Random(seed), w, 3)
            self.assertFalse(any(steps.in_pick_corner(w, q) for q in points), points)

    def test_texts_and_polylines_reach_the_corners_and_a_dimensions_place_keeps_clear(self):
        # A part's attribute definition left in model space (its tag's box
        # from 50,86.8 to 88.5,91.5 as the host draws it) and a polyline: a
        # point 4.5 below the text or beside the polyline is caught in one
        # frame only. A two-point dimension refused for its scales takes its
        # line's place as the next first point: in a frame no such place.
        doc = ezdxf.new()
        doc.modelspace().add_attdef("BEZEICHNUNG", (50, 88), dxfattribs={"height": 3.5})
        doc.modelspace().add_lwpolyline([(200, 0), (200, 100), (260, 100)])
        doc.modelspace().add_line((0, 300), (0, 340))
        doc.modelspace().add_line((40, 300), (40, 340))
        shown = drawing.Shown()
        w = World(drawing.pick_points(doc, shown), points=[(0.0, 300.0, 0.0), (40.0, 340.0, 0.0)])
        w.shown = shown
        for p, corner in (((60, 83), True), ((60, 89), True), ((60, 70), False), ((204.5, 50), True),
                          ((200, 50), False), ((230, 140), False)):
            with self.subTest(p):
                self.assertEqual(steps.in_pick_corner(w, p), corner)
        w.framed = True
        for seed in range(100):
            step = steps.two_point_dim(random.Random(seed), w)
            place = w.to_world(tuple(float(v) for v in step.lines[3].split(",")[:2]))
            self.assertFalse(steps.in_pick_corner(w, place), (seed, step.lines))

    def test_a_displacement_typed_in_a_frame_keeps_clear_of_the_corners(self):
        # An arc passing 4.1 from 0,0: the base point 0,0 of a stretch, move
        # or copy takes the arc's scale in a UCS turned about Z and not in
        # the world, and a part placed after it is drawn at another size in
        # the two runs. In a frame both points of the displacement keep
        # clear of the corners, and so do the points typed near a pick.
        doc = ezdxf.new()
        doc.modelspace().add_arc((400, 30), 397.02, 143.7, 196.7)
        shown = drawing.Shown()
        w = World(drawing.pick_points(doc, shown), points=[(10.0, 5.0, 0.0)])
        w.shown = shown
        self.assertTrue(steps.in_pick_corner(w, (0, 0)))
        w.framed = True
        for seed in range(100):
            rng = random.Random(seed)
            made = steps.shift(rng, w) + [steps.offset_of(rng, "0,0", w)]
            for typed in made:
                q = w.to_world(tuple(float(v) for v in typed.split(",")))
                self.assertFalse(steps.in_pick_corner(w, q), (seed, made))
            for typed in steps.stretch_polygon(rng, w).lines[-3:-1]:
                q = w.to_world(tuple(float(v) for v in typed.split(",")))
                self.assertFalse(steps.in_pick_corner(w, q), (seed, typed))


class ShrunkPicks(unittest.TestCase):
    def test_a_pick_of_nothing_shown_keeps_what_it_was_aimed_at(self):
        # A pasted dimension whose picture stayed at its source's place is
        # offered at its text middle, where nothing shows: its step's finding
        # says its pick lay on nothing. A shrunk session that keeps only that
        # step finds nothing offered there either, and is another finding.
        doc = ezdxf.new()
        dim = doc.modelspace().add_linear_dim(base=(0, 30), p1=(0, 0), p2=(50, 0))
        dim.render()
        d = dim.dimension
        d.dxf.text_midpoint = (125, 121.25)  # the copy's, its picture left where it was
        shown = drawing.Shown()
        w = World(drawing.pick_points(doc, shown))
        w.shown = shown
        lines = ["cv 1000 44 x", "125,121.25", "60", "^C"]
        self.assertEqual(w.picked_at(lines), ())
        self.assertEqual(w.offered_at(lines), ((1, ("DIMENSION",)),))
        self.assertEqual(invariants.misplaced_pictures(doc, 1e-6)[0].split(" shows")[0], f"DIMENSION {d.dxf.handle}")
        empty = World()
        empty.shown = drawing.Shown()
        self.assertEqual(empty.offered_at(lines), ())

        def failure(world):
            from session import Failure
            return Failure("health", 0, "unexpected message: Point or option keyword required.",
                           picked=world.picked_at(lines), aimed=("DIMENSION",), offered=world.offered_at(lines))
        whole, alone = failure(w), failure(empty)
        self.assertEqual(whole.signature(), alone.signature())
        self.assertTrue(main.same_finding(whole, failure(w)))
        self.assertFalse(main.same_finding(whole, alone))

    def test_a_corner_where_one_curve_passes_is_not_the_corner_of_two(self):
        # A fillet at a corner takes the curves through its point: shrunk to
        # one line there, it picks its second curve elsewhere, which a
        # slanted view shows otherwise than the world (another finding).
        def at_corner(*lines):
            doc = ezdxf.new()
            for a, b in lines:
                doc.modelspace().add_line(a, b)
            shown = drawing.Shown()
            w = World(drawing.pick_points(doc, shown))
            w.shown = shown
            from session import Failure
            picked = w.picked_at(["cv 1000 41 x", "10", "50,0", "^C"], counted=True)
            return Failure("ucs", 0, "cv fillet corner in the UCS differ: more: LINE 0", picked=picked)
        two = at_corner(((0, 0), (100, 0)), ((50, -40), (50, 40)))
        self.assertEqual(two.picked, ((2, ("LINE", "LINE")),))
        self.assertTrue(main.same_finding(two, at_corner(((0, 0), (100, 0)), ((50, -40), (50, 40)), ((0, 0), (50, 0)))))
        self.assertFalse(main.same_finding(two, at_corner(((0, 0), (100, 0)))))


class TolerancedPictures(unittest.TestCase):
    def test_a_row_of_value_and_deviations_centred_on_the_text_middle_passes_and_one_left_behind_fails(self):
        # The host draws a toleranced text as a row of left-aligned texts:
        # the value, then the deviations stacked; the row's middle is the
        # text middle, in any turn of the text.
        for turn in (0.0, 71.5, 180.0):
            with self.subTest(turn=turn):
                doc = ezdxf.new()
                dim = doc.modelspace().add_linear_dim(base=(0, 30), p1=(0, 0), p2=(50, 0))
                dim.render()
                d = dim.dimension
                block = doc.blocks.get(d.dxf.geometry)
                for t in list(block.query("TEXT MTEXT")):
                    block.delete_entity(t)
                middle = ezdxf.math.Vec3(25, 31.25, 0)
                u = ezdxf.math.Vec3.from_deg_angle(turn)
                v = u.orthogonal()
                for text, x, y in (("100.00", -8.0, -1.25), ("+0.1", 1.0, 0.5), ("-0.2", 1.0, -1.25)):
                    block.add_text(text, dxfattribs={"insert": middle + u * x + v * y, "height": 2.5,
                                                     "rotation": turn})
                d.dxf.text_midpoint = middle
                self.assertEqual(invariants.misplaced_pictures(doc, 1e-6), [])
                for moved in ((20, 20), (0, 5), (-4, 0)):
                    d.dxf.text_midpoint = middle + ezdxf.math.Vec3(moved)
                    self.assertEqual(len(invariants.misplaced_pictures(doc, 1e-6)), 1, moved)


class HatchAndArcShapes(unittest.TestCase):
    def test_a_hatch_differs_by_the_run_and_place_of_its_pattern_lines_and_an_arc_by_its_length(self):
        square = [(0, 0), (10, 0), (10, 10), (0, 10)]

        def hatch(angle=0.0, base=(0, 0), offset=(0, 1), pts=square, matrix=None):
            doc = ezdxf.new()
            h = doc.modelspace().add_hatch()
            h.paths.add_polyline_path(pts)
            h.set_pattern_fill("USER", definition=[[angle, base, offset, []]])
            if matrix is not None:
                drawing.carry_pattern(h, matrix)
                h.transform(matrix)
            return h
        one = hatch()
        self.assertEqual(drawing.same_shapes([one], [hatch(base=(3, 1))]), [])  # one spacing on
        for other in (hatch(angle=30.0), hatch(base=(0, 0.5))):
            self.assertEqual(len(drawing.same_shapes([one], [other])), 2)
        # A twin's pattern goes along with its hatch: as one made where the
        # matrix carries it, with its lines turned and moved alike.
        turn = ezdxf.math.Matrix44.z_rotate(math.radians(30)) @ ezdxf.math.Matrix44.translate(4, 0, 0)
        moved = [turn.transform((x, y, 0)) for x, y in square]
        there = hatch(30.0, turn.transform((0, 0.25, 0)), turn.transform_direction((0, 1, 0)),
                      [(p.x, p.y) for p in moved])
        self.assertEqual(drawing.same_shapes([there], [hatch(base=(0, 0.25), matrix=turn)]), [])
        self.assertEqual(len(drawing.same_shapes([there], [hatch(matrix=turn)])), 2)

        doc = ezdxf.new()
        msp = doc.modelspace()
        whole = msp.add_arc((0, 0), 5, 40.0, 40.0)
        hair = msp.add_arc((0, 0), 5, 40.0, 40.0 + 1e-12)
        self.assertEqual(len(drawing.same_shapes([whole], [hair])), 2)
        self.assertEqual(drawing.same_shapes([whole], [msp.add_arc((0, 0), 5, 40.0, 400.0)]), [])


class AngleLines(unittest.TestCase):
    def test_an_angle_is_not_dimensioned_between_lines_parallel_but_for_the_rounding_of_typed_points(self):
        # An exploded dimension's line beside the divided offset of the line
        # it measured, each from points typed with six decimals in a UCS
        # turned about Z, turn apart by 3e-9: the chart finds no crossing and
        # asks for the first line again (seed 550000191). Lines a hundredth
        # of a degree apart make an angle.
        for turn, alike in ((2.9350789e-09, True), (math.radians(0.01), False)):
            c, s = math.cos(turn), math.sin(turn)
            shown = drawing.Shown()
            shown.curves["2D"] = ("LINE", (171.489, 160.955, 0.0), (40.558, 244.065, 0.0))
            u = (-130.931, 83.11)
            shown.curves["32"] = ("LINE", (49.027, 257.406, 0.0),
                                  (49.027 + c * u[0] - s * u[1], 257.406 + s * u[0] + c * u[1], 0.0))
            w = World([("LINE", "2D", (127.845, 188.658), ""), ("LINE", "32", (5.383, 285.109), "group")])
            w.shown = shown
            with self.subTest(turn=turn):
                self.assertEqual(steps.run_alike(w, "2D", "32"), alike)
                made = [steps.angle_dim(random.Random(seed), w) for seed in range(20)]
                self.assertEqual(all(m is None for m in made), alike)


class Picks(unittest.TestCase):
    def test_the_suites_transforms_pick_only_what_their_filter_takes(self):
        # Their filter takes no dimension: a pick of one finds nothing and the
        # chart takes the lines after it as further picks (seed 17's row of
        # turned copies said "Point or option keyword required." to its angle).
        w = World([("DIMENSION", "1D", (35.0, 31.875), ""), ("LINE", "1E", (20.0, 10.0), "")])
        for maker in (steps.suite_move, steps.suite_copy, steps.suite_rotate, steps.row_turned):
            for seed in range(20):
                step = maker(random.Random(seed), w)
                self.assertNotIn("35,31.875", step.lines, maker.__name__)
        self.assertIsNone(steps.suite_move(random.Random(0), World([("DIMENSION", "1D", (35.0, 31.875), "")])))

    def test_the_suites_picking_transforms_empty_the_work_list_and_the_listed_ones_type_its_answers(self):
        # A transform with a filled work list asks for no pick: a move took
        # its pick as the base point and a mirror its two picks as two axes,
        # mirroring twice, the second time about a line the tester had not
        # seen (seed 645000451: in a UCS turned about Z a pick box's corner
        # took another line). The picking forms empty the list first.
        w = World([("LINE", "1E", (20.0, 10.0), ""), ("LINE", "1F", (40.0, 60.0), "")])
        for maker in (steps.suite_move, steps.suite_copy, steps.suite_rotate, steps.row_turned, steps.mirror):
            step = next(filter(None, (maker(random.Random(seed), w) for seed in range(20))))
            self.assertEqual(step.lines[:3], ["cv 1002 0 x", "^C", step.lines[2]], maker.__name__)
            self.assertTrue(step.lines[2].startswith("cv 1004 "), step.lines)
            self.assertEqual(step.undos, 2, maker.__name__)
        # The listed forms: after an entity picked into the emptied list (or
        # with what the list holds) the chart's answers, and a mirror picks
        # only its axis.
        seen = set()
        for seed in range(60):
            step = steps.listed_transform(random.Random(seed), w)
            transform = next(k for k, line in enumerate(step.lines) if line.startswith("cv 1004 "))
            filled = transform > 0
            self.assertEqual(step.lines[:transform], ["cv 1002 0 x", "^C", "cv 1000 5 x", step.lines[3], "^C"]
                             if filled else [], step.lines)
            self.assertEqual(step.undos, 3 if filled else 1)
            answers = step.lines[transform + 1:-1]
            code = step.lines[transform].split()[2]
            self.assertEqual(len(answers), {"0": 3, "1": 3, "2": 3, "4": 1, "6": 4}[code], step.lines)
            if code == "4":
                self.assertIn(answers[0], ("20,10", "40,60"))
            seen.add((code, filled))
        # A row's angle and count are no picks: its list is filled first.
        self.assertEqual(seen, {(c, f) for c in "01246" for f in (True, False)} - {("6", False)})

    def test_a_divide_of_a_curve_on_a_locked_layer_types_no_count(self):
        # The divide leaves such a curve alone and asks the pick again, where
        # the count said "Point or option keyword required." (seed 570000073).
        for locked in (set(), {"1E"}):
            w = World([("LINE", "1E", (20.0, 10.0), "")])
            w.locked = locked
            step = steps.divide(random.Random(0), w)
            self.assertEqual(len(step.lines), 3 if locked else 4, step.lines)

    def test_a_corner_of_a_chain_drawn_with_orthomode_on_is_picked_on_its_lines(self):
        # ORTHOMODE holds the chain's points to the UCS's axes: typed as
        # placed, its lines lay off the corner and the middles the fillet,
        # corner and chamfer picked, and the widened pick box took a line 15
        # away in a tilted UCS but nothing in the world (seed 581000012).
        def on(q, a, b):
            cross = (b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0])
            inside = min(a[0], b[0]) <= q[0] <= max(a[0], b[0]) and min(a[1], b[1]) <= q[1] <= max(a[1], b[1])
            return abs(cross) < 1e-6 and inside

        for ucs in (None, Frame.KINDS["about Z"], Frame.KINDS["tilted"]):
            kinds = set()
            for seed in range(40):
                w = World(ucs=ucs)
                w.shown = drawing.Shown()
                w.ortho = True
                step = steps.suite_corner_placed(random.Random(seed), w)
                if step is None:
                    continue
                typed = [tuple(float(v) for v in s.split(",")) for s in step.typed]
                a, b, c = typed[:3]
                with self.subTest(ucs=ucs, seed=seed, step=step.name):
                    kinds.add(step.name.split(" ")[2])
                    # Held already: ORTHOMODE moves none of them.
                    self.assertTrue(a[0] == b[0] or a[1] == b[1])
                    self.assertTrue(b[0] == c[0] or b[1] == c[1])
                    picks = [tuple(float(v) for v in s.split(",")) for s in step.lines
                             if steps.TYPED_POINT.match(s)][3:]
                    if step.name == "cv chain fillet corner":
                        self.assertEqual(picks, [b])
                    else:
                        self.assertEqual(len(picks), 2)
                        self.assertTrue(on(picks[0], a, b) and on(picks[1], b, c), (typed, picks))
            self.assertEqual(kinds, {"fillet", "chamfer"})

    def test_a_text_covers_its_box(self):
        # The host picks a text by the box its letters fill: a point inside
        # it, or on it where a text standing in a front view shows as a
        # stroke seen from above, lies on the text (two ordinate dimensions'
        # texts side by side in a front view overlap so, and a pick at one's
        # text took the other, drawn later).
        doc = ezdxf.new()
        msp = doc.modelspace()
        flat = msp.add_text("120.28", dxfattribs={"insert": (10, 10), "height": 2.5})
        standing = msp.add_text("0.00", dxfattribs={"insert": (100, 20), "height": 2.5, "extrusion": (0, -1, 0)})
        shown = drawing.Shown()
        drawing.pick_points(doc, shown)
        handles = lambda p: {h for _, h, _ in shown.at(p)}  # noqa: E731
        self.assertEqual(handles((14, 11)), {flat.dxf.handle})
        self.assertEqual(handles((14, 30)), set())
        # Standing in the plane y = 0 (its OCS x along the world's): seen
        # from above it runs along x from its insertion point.
        self.assertEqual(handles((103, 0, 21)), {standing.dxf.handle})
        self.assertEqual(handles((103, 0, 60)), {standing.dxf.handle})
        self.assertEqual(handles((130, 0, 21)), set())

    def test_an_entity_is_picked_only_where_nothing_else_lies(self):
        # A pick at a point where two entities lie takes either (the nearest,
        # of equals the one its rule prefers): the generator offers each
        # entity only at a point of its own, seen along the view's direction.
        doc = ezdxf.new()
        msp = doc.modelspace()
        a = msp.add_line((0, 0), (90, 0))
        half = msp.add_line((0, 0), (45, 0))  # over the first half of a
        upright = msp.add_line((0, 0), (0, 90))
        above = msp.add_line((0, 30, 10), (0, 60, 10))  # over the upright, higher up
        marker = doc.blocks.new("MARK")
        marker.add_point((0, 0))
        at_end = msp.add_blockref("MARK", (0, 90))  # where the upright ends
        alone = msp.add_blockref("MARK", (50, 50))
        label = doc.blocks.new("LABEL")
        label.add_text("A").set_placement((30, 0))
        off_base = msp.add_blockref("LABEL", (50, 150))  # draws nothing at its base point
        picks = {h: p for _, h, p, _ in drawing.pick_points(doc)}
        cases = [
            (a, (54, 0)),  # a third and a fifth along lie on the half
            (half, None),  # wholly on a
            (upright, (0, 18)),  # a third along lies under the line above it
            (above, None),
            (at_end, None),
            (alone, (50, 50)),
            (off_base, None),
        ]
        for e, expected in cases:
            with self.subTest(e.dxf.handle):
                got = picks.get(e.dxf.handle)
                self.assertEqual(got and tuple(round(c, 6) for c in got[:2]), expected)


    def test_a_hatch_shows_its_outline_and_its_pattern_to_a_pick(self):
        # The host's pick meets a hatch on the outlines of its loops and,
        # within them, on its pattern's lines (anywhere in a solid fill); of a
        # curve and a hatch as near it takes the curve, of anything else the
        # one drawn last. In a front view, seen from above, a hatch standing
        # in the UCS's plane shows as a stroke through what stands in that
        # plane beside it: a group's block reference there took the hatch,
        # drawn after it, where the world's twin took the reference (seed
        # 590000203), so it is offered nowhere on that stroke.
        doc = ezdxf.new()
        part = doc.blocks.new("PART")
        part.add_line((0, 0), (90, 0))
        msp = doc.modelspace()
        front = {"extrusion": (0, -1, 0)}  # its OCS x the world's x, its OCS y the world's z
        standing = msp.add_blockref("PART", (100, 50), dxfattribs=front)
        upright = msp.add_line((200, 0, 20), (245, 0, 20))
        wall = msp.add_hatch(dxfattribs=front)
        wall.paths.add_polyline_path([(50, 100), (250, 100), (250, 200), (50, 200)])
        # In the world's plan: a reference whose third along lies on a line of
        # a hatch's pattern, one within a solid fill with a line beside it,
        # and a circle with a hatch of its own loop (two half circles).
        patterned = msp.add_blockref("PART", (10, 10))
        lines = msp.add_hatch()
        lines.set_pattern_fill("ANSI31")
        lines.set_pattern_definition([[45.0, (30.0, 0.0), (-2.2450640303, 2.2450640303), []]])
        lines.paths.add_polyline_path([(0, 0), (120, 0), (120, 100), (0, 100)])
        filled = msp.add_blockref("PART", (210, 50))
        inside = msp.add_line((220, 20), (280, 20))
        msp.add_hatch(color=1).paths.add_polyline_path([(200, 0), (310, 0), (310, 100), (200, 100)])
        ring = msp.add_circle((400, 50), 30)
        around = msp.add_hatch()
        around.set_pattern_fill("ANSI31")
        around.paths.add_polyline_path([(430, 50, 1), (370, 50, 1)])
        shown = drawing.Shown()
        for twin in (None, Frame.KINDS["front view"]):
            with self.subTest(twin=twin is not None):
                picks = {h: p for _, h, p, _ in drawing.pick_points(doc, shown if twin is None else None, twin=twin)}
                cases = [(standing, None), (upright, (215, 0, 20))]
                # (The twin's view, along the world's y axis, sees the plan's
                # entities edge-on through one another.)
                if twin is None:
                    cases += [
                        (patterned, (28, 10)),  # a fifth along: lines fall across x - y = 30 + 4.49 n
                        (filled, None),
                        (inside, (240, 20)),
                        (ring, drawing.point_on(ring)),
                    ]
                for e, expected in cases:
                    got = picks.get(e.dxf.handle)
                    self.assertEqual(got and tuple(round(c, 6) for c in got), expected and
                                     tuple(round(c, 6) for c in expected), e.dxf.handle)
        handles = lambda p: sorted(t for t, _, _ in shown.at(p))  # noqa: E731
        self.assertEqual(handles(drawing.point_on(ring)), ["CIRCLE", "HATCH"])
        self.assertEqual(handles((400, 50)), [])  # clear of the pattern's lines
        self.assertEqual(handles((195, 0, 150)), ["HATCH"])  # on the stroke

    def test_a_pick_in_a_frame_at_a_slant_is_offered_where_its_twins_view_shows_it_alone_too(self):
        # A line of a UCS turned about Y and one lifted 20 off its plane (as a
        # joint's members lie at their regions' heights) that crosses it a
        # third along seen along the UCS's z axis, as the world's twin sees
        # it, and 18.45 along seen from above: the pick goes a fifth along.
        o, x, y = Frame.KINDS["about Y"]
        z = z_of(x, y)

        def world(u, v, w=0.0):
            return tuple(o[i] + u * x[i] + v * y[i] + w * z[i] for i in range(3))
        doc = ezdxf.new()
        msp = doc.modelspace()
        plane = msp.add_line(world(0, 0), world(90, 0))
        msp.add_line(world(30, -50, 20), world(30, 50, 20))
        for twin, along in ((None, 30), (Frame.KINDS["about Y"], 18)):
            with self.subTest(twin=twin is not None):
                picks = {h: p for _, h, p, _ in drawing.pick_points(doc, twin=twin)}
                self.assertEqual([round(c, 6) for c in picks[plane.dxf.handle]], [round(c, 6) for c in world(along, 0)])

    def test_a_pick_is_not_offered_where_a_solid_bodys_edge_shows(self):
        # A joint's body (its drawn circles from the drawing file, which the
        # DXF does not carry) whose rim passes a third along a line: the line
        # is offered a fifth along; without the body's wires at a third.
        doc = ezdxf.new()
        msp = doc.modelspace()
        line = msp.add_line((0, 0), (90, 0))
        body = msp.add_3dsolid()
        rim = [(30 + 8 * math.cos(a), 8 + 8 * math.sin(a), 5.0) for a in (2 * math.pi * i / 48 for i in range(49))]
        rim[36] = (30.0, 0.0, 5.0)
        for solids, along in ((None, 30), ({body.dxf.handle: [rim]}, 18)):
            with self.subTest(solids=solids is not None):
                picks = {h: p for _, h, p, _ in drawing.pick_points(doc, solids=solids)}
                self.assertEqual([round(c, 6) for c in picks[line.dxf.handle]][:2], [along, 0.0])

    def test_a_corner_out_of_the_views_plane_is_offered_only_where_the_view_shows_its_curves_alone(self):
        # In a front view every curve of the UCS's plane shows as a stroke
        # along the world's x axis: a corner pick there takes whatever the
        # strokes pass (an arc's centre lies on its own stroke), which the
        # world's twin does not see. Offered are the corners two curves pass
        # through where the view shows those two alone.
        doc = ezdxf.new()
        msp = doc.modelspace()
        msp.add_line((0, 0, 0), (100, 0, 50))
        msp.add_line((100, 0, 50), (160, 0, 0))
        msp.add_line((90, 0, -30), (110, 0, -30))  # under the corner (100,50), seen from above
        msp.add_arc((250, 0, 0), 50, 0, 180, dxfattribs={"extrusion": (0, -1, 0)})
        msp.add_line((300, 0, 0), (350, 0, 60))  # on from the arc's end
        shown = drawing.Shown()
        drawing.pick_points(doc, shown)
        w = World(ucs=Frame.KINDS["front view"], points=[(100, 0, 50), (250, 0, 0), (300, 0, 0), (160, 0, 0)])
        w.shown = shown
        self.assertEqual({steps.suite_fillet_corner(random.Random(k), w).lines[2] for k in range(20)}, {"300,0"})
        # Where the plane faces the view but is turned in it, a corner one
        # curve alone passes is not offered: the chart's pick box, widened
        # until it takes a second curve, stands square to the screen and so
        # turned against the UCS. In the world every corner is offered.
        doc = ezdxf.new()
        msp = doc.modelspace()
        msp.add_line((0, 0), (100, 50))
        msp.add_line((100, 50), (160, 0))
        msp.add_line((250, 0), (300, 40))
        shown = drawing.Shown()
        drawing.pick_points(doc, shown)
        for ucs, offered in ((Frame.KINDS["about Z"], [(100, 50)]), (None, [(100, 50), (250, 0)])):
            w = World(ucs=ucs, points=[(100, 50, 0), (250, 0, 0)]) if ucs else World(points=[(100, 50), (250, 0)])
            w.shown = shown
            self.assertEqual({steps.suite_fillet_corner(random.Random(k), w).lines[2] for k in range(20)},
                             {w.typed(p) for p in offered})

    def test_a_trim_or_break_in_a_plane_not_facing_the_view_takes_the_end_or_crossing_seen_nearer_alike(self):
        # The trim moves the end of an arc the view shows nearer to the pick,
        # the break cuts at the crossing the view shows nearer; the world's
        # twin, facing the plane, takes the one nearer in the plane. In a
        # front view (seen from above, every curve of the plane a stroke
        # along x) the two may differ: such a pick is not offered. Seed
        # 580000121's trim picked the rotated arc at (324.17,-18.99): its start
        # (329.68,168.04) shows 5.5 from it, its end (369.08,-46.11) 44.9, and
        # in the plane lies 187 off, the end 52.5; the session trimmed the
        # start, its twin the end.
        front = Frame.KINDS["front view"]

        def arc_doc(centre, r, start, end, extrusion, line=None):
            doc = ezdxf.new()
            msp = doc.modelspace()
            arc = msp.add_arc(centre, r, start, end, dxfattribs={"extrusion": extrusion})
            cutter = msp.add_line(*line) if line else None
            shown = drawing.Shown()
            drawing.pick_points(doc, shown)

            def on(angle):
                a = math.radians(angle)
                return tuple(arc.ocs().to_wcs((centre[0] + r * math.cos(a), centre[1] + r * math.sin(a), centre[2])))
            return shown, arc.dxf.handle, cutter.dxf.handle if cutter else None, on

        down = (0, -1, 0)
        shown, arc, _, on = arc_doc((409.793601, 72.080952, 0), 125.00625, 129.856, 250.992, down)
        for name, ucs, angle, offered in (
                ("seen nearer its start, nearer its end in the plane", front, 211.0, False),
                ("nearer its start both ways", front, 140.0, True),
                ("nearer its end both ways", front, 245.0, True)):
            with self.subTest(name):
                w = World([("ARC", arc, on(angle), "")], ucs=ucs)
                w.shown = shown
                made = {(step.lines[1] if step else None) for step in
                        (steps.trim(random.Random(k), w) for k in range(10))}
                self.assertEqual(made, {w.typed(on(angle))} if offered else {None})
        # Where the plane faces the view the same arc is trimmed wherever picked.
        shown, arc, _, on = arc_doc((409.793601, 72.080952, 0), 125.00625, 129.856, 250.992, (0, 0, 1))
        w = World([("ARC", arc, on(211.0), "")])
        w.shown = shown
        self.assertEqual(steps.trim(random.Random(0), w).lines[1], w.typed(on(211.0)))
        # A steep line cuts an arc of 245 degrees twice (front view): picked
        # at 120 degrees the arc shows nearer the crossing that lies farther
        # in the plane; at 60 degrees both ways take the same one. An upright
        # line's two crossings show over one another: the plane decides, as
        # in the twin.
        for name, line, angle, offered in (
                ("seen nearer the crossing farther in the plane", ((20, 0, -10), (60, 0, 110)), 120.0, False),
                ("nearer the same crossing both ways", ((20, 0, -10), (60, 0, 110)), 60.0, True),
                ("crossings shown over one another", ((40, 0, -10), (40, 0, 110)), 120.0, True)):
            with self.subTest(name):
                shown, arc, cutter, on = arc_doc((50, 50, 0), 40, 45, 290, down, line)
                at = tuple(line[0][i] + 0.9 * (line[1][i] - line[0][i]) for i in range(3))
                w = World([("LINE", cutter, at, ""), ("ARC", arc, on(angle), "")], ucs=front)
                w.shown = shown
                made = {tuple(step.lines[1:3]) for step in (steps.break_at(random.Random(k), w) for k in range(40))
                        if step}
                self.assertEqual((w.typed(at), w.typed(on(angle))) in made, offered, made)
        # A pick at z 0 comes without its height (drawing.point_on): a line of
        # the plane picked so is trimmed as one with it (seed 642000113).
        doc = ezdxf.new()
        line = doc.modelspace().add_line((20, 0, 0), (60, 0, 0))
        shown = drawing.Shown()
        drawing.pick_points(doc, shown)
        w = World([("LINE", line.dxf.handle, (30.0, 0.0), "")], ucs=front)
        w.shown = shown
        self.assertEqual(steps.trim(random.Random(0), w).lines[1], w.typed((30.0, 0.0)))

    def test_a_framed_session_offers_a_pick_only_where_its_twin_sees_it_alone_too(self):
        # A part's marker (a block of a point) a hair above another marker's
        # point, off a UCS turned about y: the session's view (the world's
        # plan) shows it beside that point, the world twin's (the UCS's plan)
        # on it, where the twin's pick takes the marker on top. In a UCS
        # that faces the view both see it on the point.
        for name, alone in (("about Y", True), ("tilted", True), ("about Z", False)):
            o, x, y = Frame.KINDS[name]
            z = z_of(x, y)
            at = tuple(75 * x[i] + 245 * y[i] for i in range(3))
            doc = ezdxf.new()
            marker = doc.blocks.new("MARK")
            marker.add_point((0, 0))
            msp = doc.modelspace()
            low = msp.add_blockref("MARK", at)
            msp.add_blockref("MARK", tuple(at[i] + 0.06 * z[i] for i in range(3)))
            far = msp.add_blockref("MARK", tuple(at[i] + 40 * x[i] for i in range(3)))
            with self.subTest(name):
                self.assertEqual(low.dxf.handle in {h for _, h, _, _ in drawing.pick_points(doc)}, alone)
                framed = {h for _, h, _, _ in drawing.pick_points(doc, twin=(o, x, y))}
                self.assertNotIn(low.dxf.handle, framed)
                self.assertIn(far.dxf.handle, framed)

    def test_a_dimension_out_of_the_views_plane_measures_only_from_points_the_view_shows_as_they_lie(self):
        # The dimension charts take the entity under each point as the view
        # shows it there, and its scale: in a front view an arc's centre lies
        # on the arc's own stroke, and a corner over a line below it shows
        # that line too. A dimension measures from the ends seen alone.
        doc = ezdxf.new()
        msp = doc.modelspace()
        msp.add_line((0, 0, 0), (100, 0, 50))
        msp.add_line((100, 0, 50), (160, 0, 0))
        msp.add_line((90, 0, -30), (110, 0, -30))  # under the corner (100,50), seen from above
        msp.add_arc((250, 0, 0), 50, 0, 180, dxfattribs={"extrusion": (0, -1, 0)})
        shown = drawing.Shown()
        drawing.pick_points(doc, shown)
        w = World(ucs=Frame.KINDS["front view"], points=[(100, 0, 50), (250, 0, 0), (300, 0, 0), (160, 0, 0)])
        w.shown = shown
        alone = {"300,0", "160,0"}
        # (maker, the lines that type its measured points)
        for make, at in ((steps.two_point_dim, (1, 2)), (steps.ordinate_dim, (1, 3))):
            made = [make(random.Random(k), w).lines for k in range(20)]
            self.assertEqual({lines[j] for lines in made for j in at}, alone, make.__name__)
        self.assertIsNone(steps.continued_dim(random.Random(0), w), "three points seen alone are needed")
        # Where the plane faces the view every point is measured from, as before.
        w = World(ucs=Frame.KINDS["about Z"], points=[(100, 50), (250, 0), (300, 0)])
        w.shown = shown
        self.assertIsNotNone(steps.continued_dim(random.Random(0), w))

    def test_points_held_in_an_entitys_own_coordinates_are_offered_in_the_worlds(self):
        # Drawn in a UCS turned over about x, an entity's own x points
        # against the world's: its points held so are offered in the world.
        doc = ezdxf.new()
        msp = doc.modelspace()
        over = {"extrusion": (0, 0, -1)}
        text = msp.add_text("A", dxfattribs=over).set_placement((-40, 20))
        msp.add_circle((-70, 20), 5, dxfattribs=over)
        picks = {h: p for _, h, p, _ in drawing.pick_points(doc)}
        self.assertEqual(tuple(round(c, 6) for c in picks[text.dxf.handle]), (40, 20))
        self.assertEqual([tuple(round(c, 6) for c in p) for p in drawing.inside_points(doc)], [(70, 20)])

    def test_a_value_stretch_windows_one_measured_point_of_a_linear_or_ordinate_dimension(self):
        # The value stretch moves what lies about one of the two points a
        # dimension measures between: the generator offers the linear and
        # ordinate kinds (an ordinate measures from its origin), not the
        # angular one the chart refuses, and frames one of those points only.
        doc = ezdxf.new()
        msp = doc.modelspace()
        made = [msp.add_linear_dim(base=(0, 30), p1=(0, 0), p2=(50, 0)),
                msp.add_aligned_dim(p1=(0, 100), p2=(40, 130), distance=10),
                msp.add_ordinate_x_dim(feature_location=(200, 40), offset=(0, 30), origin=(180, 10)),
                msp.add_angular_dim_2l(base=(300, 50), line1=((250, 0), (300, 0)), line2=((250, 0), (290, 40)))]
        for d in made:
            d.render()
        rotated, aligned, ordinate, _ = (d.dimension for d in made)
        dims = drawing.stretchable_dims(doc)
        self.assertEqual(set(dims), {rotated.dxf.handle, aligned.dxf.handle, ordinate.dxf.handle})
        self.assertEqual(dims[ordinate.dxf.handle][0], ((180, 10), (200, 40)))
        w = World(drawing.pick_points(doc))
        w.dims = dims
        framed = set()
        for seed in range(60):
            for make in (stretch_dim_step, stretch_dim_polygon_step):
                w.picked = []
                step = make(random.Random(seed), w)
                rest = step.lines[1:-1]
                while rest:
                    # A pick, the value, then two corners or the vertices up
                    # to the one given again (or the empty input).
                    at, rest = rest[0], rest[2:]
                    handle = next(h for _, h, p, _ in w.picks if w.typed(p) == at)
                    n = 2 if make is stretch_dim_step else next(
                        k for k in range(1, len(rest)) if rest[k] in ("", rest[k - 1]))
                    corners, rest = [tuple(map(float, v.split(","))) for v in rest[:n]], rest[n + (n > 2):]
                    if make is stretch_dim_step:
                        (x0, y0), (x1, y1) = corners
                        corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
                    inside = [q for q in dims[handle][0] if within(corners, q)]
                    self.assertEqual(len(inside), 1, step.lines)
                    framed.add((handle, inside[0]))
                # One dimension a step: a second pick would be aimed at the
                # drawing as it was before the first stretch.
                self.assertEqual(w.picked, ["DIMENSION"])
        self.assertEqual(len(framed), 6)


    def test_a_stretch_window_frames_its_point_in_the_view_whatever_the_ucs_turn(self):
        # A window is a rectangle of the view (the world's plan): corners
        # typed about a point in a UCS turned by 45 degrees would lie on one
        # vertical and frame nothing.
        r = math.sqrt(0.5)
        for ucs in (None, ((5, 5, 0), (r, r, 0), (-r, r, 0)), ((0, 0, 0), (1, 0, 0), (0, -1, 0))):
            w = World(ucs=ucs)
            for seed in range(10):
                a, b = (w.to_world(tuple(map(float, c.split(",")))) for c in
                        window_about(random.Random(seed), w, (40, 30, 0)))
                with self.subTest(ucs=ucs, seed=seed):
                    self.assertTrue(min(a[0], b[0]) < 40 < max(a[0], b[0]) and min(a[1], b[1]) < 30 < max(a[1], b[1]))


class Perpendiculars(unittest.TestCase):
    def test_a_perpendicular_is_typed_from_no_point_of_the_curves_line_or_circle(self):
        # Lines whose directions lie on the typed points' grid, and a circle
        # whose pick point has a chord of 25 along x: offsets from a pick on
        # the grid meet the line's extension or the circle to within the six
        # decimals typed, where the foot is the point itself.
        c, s = math.cos(0.5), math.sin(0.5)
        turned = ((0.0, 0.0, 0.0), (c, s, 0.0), (-s, c, 0.0))
        cases = [
            ("sloped line", lambda m: m.add_line((120, 275), (130, 270)), None),
            # Along the turned UCS's grid: (0, 0) to (30, 15) typed there.
            ("line in a turned UCS", lambda m: m.add_line((0, 0), (30 * c - 15 * s, 30 * s + 15 * c)), turned),
            ("circle", lambda m: m.add_circle((100, 100), 25), None),
            ("arc", lambda m: m.add_arc((100, 100), 25, 90, 180), None),
        ]
        for name, add, ucs in cases:
            with self.subTest(name):
                doc = ezdxf.new()
                e = add(doc.modelspace())
                shown = drawing.Shown()
                w = World(drawing.pick_points(doc, shown), ucs=ucs)
                w.shown = shown
                made = 0
                for seed in range(1000):
                    step = perpendicular_step(random.Random(seed), w)
                    if step is None:
                        continue
                    made += 1
                    u, v = (float(c) for c in step.lines[2].split(","))
                    q = ezdxf.math.Vec3(w.to_world((u, v)))
                    if e.dxftype() == "LINE":
                        a, b = ezdxf.math.Vec3(e.dxf.start), ezdxf.math.Vec3(e.dxf.end)
                        off = (b - a).cross(q - a).magnitude / (b - a).magnitude
                    else:
                        off = abs(q.distance(ezdxf.math.Vec3(e.dxf.center)) - e.dxf.radius)
                    self.assertGreater(off, 1e-3, step.lines)
                self.assertGreater(made, 900)


class EllipsePoints(unittest.TestCase):
    def test_the_points_of_an_ellipse_a_dimension_is_linked_to_are_the_suites(self):
        # The suite links a dimension to an ellipse's centre, ends and the
        # point halfway along it by length: on a half ellipse, its top.
        doc = ezdxf.new()
        half = doc.modelspace().add_ellipse((10, 5), major_axis=(40, 0), ratio=0.5, start_param=0,
                                            end_param=math.pi)
        for kind, want in [(invariants.CENTRE, (10, 5)), (invariants.START, (50, 5)), (invariants.END, (-30, 5)),
                           (invariants.MIDDLE, (10, 25))]:
            with self.subTest(kind=kind):
                got = invariants.char_point(half, kind)
                self.assertLess(got.distance((*want, 0)), 1e-6, got)


class EmptiedGroups(unittest.TestCase):
    def test_only_a_step_that_may_empty_a_group_does_and_only_as_it_would(self):
        # Groups A (1F: line 1D), B (25: circle 23), the variant part P
        # (60: line 61) and U (80), which holds nothing but the variant part
        # C (82: line 83), below the root (30, which lists the line 40).
        paths = {0x1F: ("A",), 0x25: ("B",), 0x60: ("P",), 0x80: ("U",), 0x82: ("U", "C"), 0x30: (),
                 0x52: ("T",), 0x70: ("P2",), 0x72: ("U", "P2")}
        parts = {0x60, 0x70, 0x72, 0x82}

        def state(members, kinds, moved=None):
            g = invariants.GroupState()
            g.kinds, g.root, g.members = kinds, 0x30, members
            g.names = {h: (moved or {}).get(h, paths[h]) for h in members}
            g.blocks = {h: f"$KELMON{h}" if h in parts else "" for h in members}
            g.content = {h: set().union(*(members[k] for k in members if g.names[k][:len(g.names[h])] == g.names[h]))
                         for h in members}
            return g
        kinds = {0x1D: "LINE", 0x23: "CIRCLE", 0x40: "LINE", 0x61: "LINE", 0x83: "LINE"}
        groups = {0x1F: {0x1D}, 0x25: {0x23}, 0x60: {0x61}, 0x80: set(), 0x82: {0x83}, 0x30: {0x40}}
        before = state(groups, kinds)
        erase, regroup = Step("ERASE", ["_erase", "0,0", ""]), Step("cv group", ["cv 1002 2 arg", "T"])
        divide = Step("cv divide", ["cv 1000 69 x", "0,0", "2", "^C"])
        edit = Step("part edit", ["cv 1000 101 x", "0,0", "ok", "^C"])
        to_block = Step("palette group block", ["UIACTION", PALETTE, "rclick 200 0/0", "choose 32783"])
        worklist_block = Step("cv worklist group block", ["cv 1000 5 x", "0,0", "^C", "cv 1002 18 arg", "", "^C"])
        dissolve = Step("palette dissolve", ["UIACTION", PALETTE, "rclick 200 0/0", "choose 32780"])
        without_line = {k: v for k, v in kinds.items() if k != 0x1D}
        pieces = {**without_line, 0x50: "LINE", 0x51: "LINE"}
        without_part = {k: v for k, v in kinds.items() if k != 0x61}
        new_part = {**without_part, 0x71: "LINE"}
        new_c = {**{k: v for k, v in kinds.items() if k != 0x83}, 0x71: "LINE"}

        def changed(**change):
            out = {k: v for k, v in groups.items() if f"g{k:X}" not in change}
            out.update({int(k[1:], 16): v for k, v in change.items() if v is not None})
            return out
        cases = [
            # (step, groups after, entities after, the groups found emptied)
            ("erased", erase, changed(g1F=set()), without_line, []),
            ("erased and redrawn", erase, changed(g1F=set(), g52={0x50, 0x51}), pieces, ["A"]),
            ("erase leaving it", erase, changed(g1F=set(), g30={0x40, 0x1D}), kinds, ["A"]),
            ("regrouped", regroup, changed(g1F=set(), g25={0x23, 0x1D}), kinds, []),
            ("regrouped, record gone", regroup, changed(g1F=None, g52={0x1D}), kinds, []),
            ("regroup losing it", regroup, changed(g1F=set()), kinds, ["A"]),
            ("regroup erasing it", regroup, changed(g1F=set()), without_line, ["A"]),
            ("divided into a new group", divide, changed(g1F=set(), g52={0x50, 0x51}), pieces, ["A"]),
            ("divided, pieces kept", divide, changed(g1F={0x50, 0x51}), pieces, []),
            ("record gone", divide, changed(g1F=None), kinds, ["A"]),
            ("two at once", Step("cv move", ["cv 1004 0 x"]), changed(g1F=set(), g25=set()), kinds, ["A", "B"]),
            ("root emptied", divide, changed(g30=set(), g52={0x50}), {**kinds, 0x50: "LINE"}, []),
            ("the group below emptied", divide, changed(g82=set(), g52={0x50}), {**kinds, 0x50: "LINE"},
             ["U", "C"]),
            ("part made anew", edit, changed(g60=None, g70={0x71}), new_part, []),
            ("part edit leaving no part", edit, changed(g60=None, g52={0x71}), new_part, ["P"]),
            ("part erased by an edit", edit, changed(g60=set()), without_part, ["P"]),
            ("a group's part made anew", edit, changed(g82=None, g72={0x71}), new_c, []),
            ("a group's part made anew outside it", edit, changed(g82=None, g70={0x71}), new_c,
             ["U", "C"]),
            # Turned into a group block: the group leaves the tree, its
            # members erased and a reference of the block drawn; not so where
            # a member stays or no reference is drawn.
            ("made a group block", to_block, changed(g1F=None), {**without_line, 0x90: "INSERT"}, []),
            ("made a group block by the work list", worklist_block, changed(g1F=None),
             {**without_line, 0x90: "INSERT"}, []),
            ("made a group block keeping a member", to_block, changed(g1F=None), {**kinds, 0x90: "INSERT"}, ["A"]),
            ("made a group block drawing none", to_block, changed(g1F=None), without_line, ["A"]),
            ("made a group block left in the tree", to_block, changed(g1F=set()), {**without_line, 0x90: "INSERT"},
             ["A"]),
            # Dissolved through the palette: its members go to its parent.
            ("dissolved", dissolve, changed(g1F=None, g30={0x40, 0x1D}), kinds, []),
            ("dissolved losing a member", dissolve, changed(g1F=None), kinds, ["A"]),
            ("undone", Step("UNDO 2", ["_undo", "2"], kind="undo", count=2), {0x30: set()}, {}, []),
            ("redone", Step("REDO", ["_redo"], kind="redo"), {0x30: set()}, {}, []),
        ]
        for name, step, members, kinds_after, expected in cases:
            with self.subTest(name):
                found = invariants.emptied_groups(step, before, state(members, kinds_after))
                self.assertEqual([re.search(r"group '(?:\w*/)?(\w*)'", f).group(1) for f in found], expected, found)


class GroupBlocks(Base):
    def test_a_group_made_a_block_through_the_palette_and_back_passes_undo_and_save(self):
        to_block = Step("palette group block", ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE,
                                                "rclick 200 0/0", "choose 32783"])
        back = Step("cv worklist block group", ["cv 1000 5 x", "30,10", "^C", "cv 1002 17 arg", "", "^C"], undos=2)
        steps = [LINE, grouped("30,10", "Teil1"), to_block, REOPEN, back, Step("U", ["_u"], kind="undo")]
        s = self.session(steps)
        self.assertEqual(s.failures, [])
        self.assertEqual(len(s.done), len(steps))

    def test_a_part_made_a_block_through_the_palette_is_still_counted_by_the_part_list(self):
        # A washer of a joint made a block carries its attributes; the whole
        # joint made a block carries none and stands for its four parts.
        joint = Step("joint", ["(C:fKelmonda)", "select libralist 1", "select sizelist 0", "select screwlist 0",
                               "press butt1", "ok", "100,100", "0,200", "0,200"], place=True)
        part_list = Step("part list", ["_saveas", "C:\\proj\\Teile.dwg", "CRVNPARTLIST", "XLSAVE"], kind="partlist")
        for name, path in [("a washer", "200 0/Schraubverbindung/Scheibe_ISO_7089_M8"),
                           ("the joint", "200 0/Schraubverbindung")]:
            with self.subTest(name):
                expand = ["UIACTION", PALETTE, "expand 200 0"]
                if path.count("/") > 1:
                    expand += ["UIACTION", PALETTE, "expand 200 0/Schraubverbindung"]
                to_block = Step("palette group block", expand + ["UIACTION", PALETTE, "rclick " + path, "choose 32783"])
                s = self.session([joint, to_block, part_list])
                self.assertEqual(s.failures, [])
                self.assertEqual(len(s.done), 3)

    def test_a_drawing_inserted_with_a_part_and_made_a_group_is_no_part_where_its_own_lines_lie(self):
        # The group made of the inserted drawing has an origin marker, but no
        # part's record: a part edit finds no part on its lines, only on
        # those of the screw placed.
        line = Step("LINE", ["_line", "0,0", "10,0", ""])
        insert = Step("INSERT", ["_wblock", "C:\\b1.dwg", "*", "_-insert", "C:\\b1.dwg", "0,200", "1", "1", "0"])
        to_group = Step("cv pick block group", ["cv 1002 0 x", "^C", "cv 1002 17 arg", "5,200", "", "^C"], undos=2)
        s = self.session([SCREW, line, insert, to_group])
        self.assertEqual(s.failures, [])
        world = PaletteSteps.world_after(self, s)
        copied = [p for p in world.picks if p[0] == "LINE" and abs(p[2][1] - 200) < 1e-6 and p[2][0] < 10]
        self.assertEqual([p[3] for p in copied], ["group"], world.picks)
        self.assertEqual({p[3] for p in world.picks if p[0] == "LINE" and 40 < p[2][1] < 60}, {"part"}, world.picks)

    def test_members_of_a_part_dissolved_below_the_root_are_offered_as_in_no_group(self):
        # The root group's record lists them: no user's group, which a group
        # pick (a rename) would find.
        screw = Step("screw", SCREW.lines[:5] + ["set edb1 50", "ok", "115,170", "0"])
        dissolve = Step("cv group dissolve", ["cv 1000 17 x", "165,168.666667", "", "^C"])
        s = self.session([screw, dissolve])
        self.assertEqual(s.failures, [])
        last = sorted(f for f in os.listdir(s.dir) if re.fullmatch(r"s\d+\.dxf", f))[-1]
        world = s.world_of(ezdxf.readfile(s.path(last)))
        self.assertTrue(world.picks)
        self.assertEqual([p for p in world.picks if p[3]], [])
        self.assertEqual(world.groups, [])


class PaletteSteps(Base):
    JOINT = Step("joint", ["(C:fKelmonda)", "select libralist 1", "select sizelist 2", "select screwlist 0",
                           "press butt2", "ok", "135,285"])

    def test_a_part_edit_is_not_offered_on_a_washer_of_a_dissolved_joint(self):
        # The joint dissolved in the palette leaves its parts as parts of
        # their own; a washer's origin moved into the UCS's plane makes it a
        # pick. The part edit's lines set a size and a length, which only a
        # screw's dialog has: the washer is no pick for it.
        joint = Step("joint", ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "select screwlist 1",
                               "press butt1", "ok", "200,200", "200,200", "200,100"])
        dissolve = Step("palette dissolve", ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE,
                                             "rclick 200 0/Schraubverbindung", "choose 32780"])
        origin = Step("palette origin", ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE,
                                         "rclick 200 0/Scheibe_ISO_7089_M8", "choose 32789", "275,280", "^C"])
        s = self.session([joint, dissolve, origin])
        self.assertEqual(s.failures, [])
        world = self.world_after(s)
        washer = {p[1] for p in world.picks if len(p) > 3 and p[3] == "part" and world.in_plane(p[2])}
        self.assertTrue(washer and washer <= world.unsized, (world.unsized, world.picks))
        for seed in range(20):
            self.assertIsNone(steps.part_edit(random.Random(seed), world))

    def test_each_group_offered_is_found_in_the_tree_which_lists_siblings_by_name(self):
        # A screw, then a bolted joint: the joint's group comes second in the
        # drawing, first in the tree ("Schraubverbindung" before
        # "Sechskantschraube..."), its parts below it, two washers of one name.
        s = self.session([SCREW, self.JOINT])
        self.assertEqual(s.failures, [])
        world = self.world_after(s)

        class Chosen:
            def __init__(self, path):
                self.path = path

            def choice(self, _):
                return self.path
        origins = [Step("palette origin", palette_menu(Chosen(path), world, PALETTE_ORIGIN) + ["145,40", "^C"])
                   for path in world.groups]
        s = self.session([SCREW, self.JOINT] + origins)
        self.assertEqual(s.failures, [])
        self.assertEqual(len(s.done), 2 + len(world.groups))
        # The driver takes the first node of a name, and which of two that is
        # the tree's history tells (a group renamed keeps its place out of
        # the names' order, and a namesake inserted in order after it may
        # come first: seed 651000036 made a block of the inserted screw in
        # one run and of the placed one in the other). No washer is offered.
        self.assertIn(("Schraubverbindung", "Sechskantmutter_ISO_4032_M8"), world.groups)
        self.assertEqual([p for p in world.groups if p[-1] == "Scheibe_ISO_7089_M8"], [])

    def test_a_shrunk_palette_step_keeps_the_group_it_works_on(self):
        # Planted: the menu's entry typed again once the step is done, an
        # unknown command. Alone on an empty drawing the node is missing, the
        # menu does not open and its entry is typed as a command the same way:
        # the finding's words without the group, which the shrinker must not
        # take for it.
        planted = Step("planted", ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE, "rclick 200 0/Teil1",
                                   "choose 32789", "145,40", "^C", "choose 32789"], picked=["GROUP"])
        steps = [LINE, grouped("30,10", "Teil1"), planted]
        s = self.session(steps)
        failure = s.failures[0]
        self.assertIn('Unknown command "CHOOSE"', failure.what)
        self.assertEqual(failure.picked, ((5, ("GROUP",)),))
        fails = main.still_fails(BIN, self.base, failure, None, s.failures)
        self.assertFalse(fails(steps[-1:]), "the step alone finds no group")
        alone = self.session(steps[-1:]).failures
        self.assertIn("it was made to pick GROUP", str(alone[0]))


class TurnedOverPicks(Base):
    def test_a_dimension_drawn_in_a_turned_over_ucs_is_offered_where_it_lies(self):
        # Turned over about x, the UCS's y and z point against the world's:
        # the dimension's text middle, held in its own coordinates, is
        # offered in the world's, where the suite's pick finds it.
        over = Step("UCS X", ["_ucs", "_x", "90"])
        s = self.session([over, over, DIM])
        self.assertEqual(s.failures, [])
        dxf = sorted(n for n in os.listdir(s.dir) if n.startswith("s") and n.endswith(".dxf"))[-1]
        w = s.world_of(ezdxf.readfile(os.path.join(s.dir, dxf)))
        dims = [p for p in w.picks if p[0] == "DIMENSION"]
        self.assertEqual(len(dims), 1)
        self.assertIn("DIMENSION", [t for t, _, _ in w.shown.at(dims[0][2])])
        at = w.typed(dims[0][2])
        self.assertGreater(float(at.split(",")[1]), 10)  # above the measured points, as placed
        add = Step("cv worklist add", ["cv 1000 5 x", at, "^C", "cv 1002 2 arg", "Teil2", "^C"], undos=2)
        self.assertEqual(self.session([over, over, DIM, add]).failures, [])


class TiltedPicks(Base):
    def test_a_drawing_inserted_in_a_tilted_ucs_is_offered_on_what_it_draws(self):
        # Inserted under UCS X 30 the drawing's lines lie in the tilted plane
        # and its base point on nothing: it is offered on one of its lines,
        # where the host's ERASE and the suite's work-list pick take it, also
        # in the UCS turned about its z axis (the same plane).
        tilt, turn = Step("UCS X", ["_ucs", "_x", "30"]), Step("UCS Z", ["_ucs", "_z", "15"])
        insert = Step("INSERT", ["_wblock", "C:\\b1.dwg", "*", "_-insert", "C:\\b1.dwg", "120,20", "1", "1", "0"])
        made = [LINE, Step("CIRCLE", ["_circle", "240,60", "25"]), tilt, insert, turn]
        s = self.session(made)
        self.assertEqual(s.failures, [])
        dxf = sorted(n for n in os.listdir(s.dir) if n.startswith("s") and n.endswith(".dxf"))[-1]
        w = s.world_of(ezdxf.readfile(os.path.join(s.dir, dxf)))
        at = next(p[2] for p in w.picks if p[0] == "INSERT")
        self.assertIn("INSERT", [t for t, _, _ in w.shown.at(at)])
        self.assertGreater(math.dist(at, (120, 20 * math.cos(math.pi / 6), 10)), 1)  # not the base point
        erase = Step("ERASE", ["_erase", w.typed(at), ""], prompts=PICKED, picked=["INSERT"])
        group = Step("cv group", ["cv 1000 5 x", w.typed(at), "^C", "cv 1002 2 arg", "Teil2", "^C"], undos=2,
                     picked=["INSERT"])
        # (step, what it says once it has taken the insert)
        for step, said in [(erase, "Select objects: \nCommand:"), (group, "Name der neuen Gruppe: Teil2")]:
            with self.subTest(step.name):
                s = self.session(made + [step])
                self.assertEqual(s.failures, [])
                self.assertEqual(s.picks_at[-1], ((1, ("INSERT",)),))
                self.assertNotIn("Invalid selection", s.outputs[-1])
                self.assertIn(said, s.outputs[-1])


    def test_a_pick_typed_in_a_ucs_looking_along_x_takes_what_shows_there_in_the_view(self):
        # The view stays the world's plan: a point typed in a UCS that looks
        # along x shows where a line above the upright also passes, and the
        # pick takes that one (drawn last). The upright is offered where it
        # shows alone, and ERASE there takes it.
        upright = Step("LINE", ["_line", "0,0", "0,90", ""])
        above = Step("LINE", ["_line", "0,30,10", "0,60,10", ""])
        along_x = Step("UCS 3point", ["_ucs", "_3", "0,0,0", "0,1000,0", "0,0,1000"])
        s = self.session([upright, above, along_x])
        dxf = sorted(n for n in os.listdir(s.dir) if n.startswith("s") and n.endswith(".dxf"))[-1]
        w = s.world_of(ezdxf.readfile(os.path.join(s.dir, dxf)))
        self.assertEqual([w.typed(p[2]) for p in w.picks], ["18,0"])
        s = self.session([upright, above, along_x, Step("ERASE", ["_erase", "18,0", ""], prompts=PICKED)])
        self.assertEqual(s.failures, [])
        dxf = sorted(n for n in os.listdir(s.dir) if n.startswith("s") and n.endswith(".dxf"))[-1]
        left = [(tuple(e.dxf.start), tuple(e.dxf.end)) for e in ezdxf.readfile(os.path.join(s.dir, dxf)).modelspace()]
        self.assertEqual(left, [((0, 30, 10), (0, 60, 10))])


    def test_a_hatch_seen_edge_on_through_a_group_block_takes_the_pick_there(self):
        # In a front view a screw's group made a block reference and a hatch
        # drawn later stand in one plane, which the view sees edge-on: the
        # hatch's stroke runs through the reference, and the host's ERASE
        # there takes the hatch, drawn last, where the world's twin sees the
        # reference alone (seed 590000203). The reference is offered nowhere
        # on that stroke.
        name = "group-block-under-a-hatch-seen-edge-on-in-a-front-view-is-picked-where-it-shows-alone.json"
        found = os.path.join(os.path.dirname(os.path.abspath(__file__)), "found", name)
        with open(found, encoding="utf-8") as f:
            made = [Step("UCS 3point", ["_ucs", "_3", "0,0,0", "1000,0,0", "0,0,1000"])] + \
                [Step.from_json(d) for d in json.load(f)["steps"][:-1]]
        s = self.session(made)
        self.assertEqual(s.failures, [])
        w = self.world_after(s)
        self.assertEqual(sorted(t for t, _, _ in w.shown.at(w.to_world((370, 181)))), ["HATCH", "INSERT"])
        self.assertNotIn("INSERT", [p[0] for p in w.picks])
        s = self.session(made + [Step("ERASE", ["_erase", "370,181", ""], prompts=PICKED)])
        self.assertEqual(s.failures, [])
        self.assertEqual(sorted(e.dxftype() for e in ezdxf.readfile(last_export(s)).modelspace()), ["INSERT"])


class UndoCounts(Base):
    def test_undo_over_the_hatch_step_takes_back_its_requests_and_the_host_hatch(self):
        # The hatch step as the generator makes it, after a dimension chart
        # that is remembered (the work list's request resumes it): its two
        # requests and the host's -BHATCH they queue are three undo steps,
        # also where the hatch finds no boundary, so UNDO 3 gives back the
        # drawing with the dimension.
        line = Step("LINE", ["_line", "10,10", "60,10", ""])
        circle = Step("CIRCLE", ["_circle", "200,100", "20"])
        for case, inside, said in [("hatched", (200, 100, 0), "Command: _-bhatch"),
                                   ("no boundary", (300, 250, 0), "Valid hatch boundary not found.")]:
            with self.subTest(case):
                hatch = hatch_step(random.Random(0), World(inside=[inside]))
                s = self.session([line, circle, DIM, hatch, Step("UNDO 3", ["_undo", "3"], kind="undo", count=3)])
                self.assertEqual(s.failures, [])
                self.assertIn("Erster Maßpunkt:", s.outputs[3])
                self.assertIn(said, s.outputs[3])

    def test_a_step_that_draws_and_then_works_on_it_gives_back_each_part_and_runs_alone_in_the_world(self):
        # A chain drawn and its corner chamfered in one step, in a UCS moved
        # off the world's origin: U gives back the chain (its request is an
        # undo step that draws), UNDO 3 the drawing before the step; the UCS
        # check runs the step again in the world, where its picks at the
        # lines' middles must find the world run's lines and not the UCS
        # run's at the same places.
        o = (-75, -95)
        typed = ["200,100", "300,100", "300,180", "250,100", "300,140"]
        world = [tuple(float(c) + d for c, d in zip(t.split(","), o)) + (0.0,) for t in typed]
        chain = ["cv 1000 4 x"] + typed[:3] + ["^C"]
        step = Step("cv chain chamfer distances", chain + ["cv 1006 36 0", "^C", "cv 1000 39 x", "5", "10",
                                                          typed[3], typed[4], "^C"],
                    place=True, typed=typed, world=world, undos=3, drawn=len(chain))
        s = self.session([Step("UCS origin", ["_ucs", "_o", "-75,-95"]), step,
                          Step("UNDO 3", ["_undo", "3"], kind="undo", count=3)])
        self.assertEqual(s.failures, [])
        self.assertIn("Zweite Fasenlänge", s.outputs[1])
        # Told the step makes no undo step of its own for the chain, the
        # undo check finds the one U taking back only the chamfer.
        s = self.session([step.__class__(**{**step.to_json(), "drawn": 0})])
        self.assertFails(s, "undo")


class TolerancedSteps(Base):
    def test_a_point_refused_for_its_scale_ends_the_step_and_an_answer_out_of_place_is_found(self):
        # A toleranced running chain on a line drawn at scale 1 whose third
        # point lies on a line drawn at scale 5: the chart says so and asks
        # the point again, and the step ends there, with no finding (its
        # tolerance did not go to the point prompt). A tolerance answered
        # where the chart asks the dimension line's place is still found.
        lines = [Step("cv line", ["cv 1000 1 x", "0,0", "100,0", "^C"]),
                 Step("cv scale", ["cv 1006 0 x", "5", "^C"]),
                 Step("cv line", ["cv 1000 1 x", "0,50", "100,50", "^C"])]
        chain = Step("cv dim running", ["cv 1000 63 x", "0,0", "100,0", "50,-20", "40,50", "^C", "^C"])
        s = self.session(lines + [steps.toleranced(chain, lambda: ["", "0.05"])])
        self.assertEqual(s.failures, [])
        self.assertIn("verschiedene Maßstäbe", s.outputs[3])
        self.assertNotIn("Unknown command", s.outputs[3])
        s = self.session(lines + [steps.toleranced(chain, lambda: ["", "0.05"], placed=(2,))])
        self.assertFails(s, "health")


class BoltedJoints(Base):
    weight = 1
    def test_a_joint_in_a_turned_ucs_passes_edited_by_pick_and_as_last_and_a_shifted_one_fails(self):
        # A joint is built in the UCS's plane with its parts' blocks named
        # anew and its lengths written as texts: placed in a UCS turned about
        # Z it matches the world's joint carried by the UCS, while a joint
        # moved off it is found. Its members, lying at their regions'
        # elevations, are offered as joint picks typed in the UCS's plane,
        # and the group edit there and the plug-in's edit of (entlast) make
        # their groups anew as an edit may.
        turned = Step("UCS Z", ["_ucs", "_z", "30"])
        w = World(ucs=((0, 0, 0), (math.cos(math.radians(30)), 0.5, 0), (-0.5, math.cos(math.radians(30)), 0)))
        joint = placed("joint", ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "select screwlist 1",
                                 "press butt1", "ok", "{}", "{}", "{}"], w, (80, 40), (95, 60), (110, 80))
        s = self.session([turned, joint])
        self.assertEqual(s.failures, [])
        self.assertFails(self.session([turned, joint], ucs_shift=(1, 0, 0)), "ucs")
        world = s.world_of(ezdxf.readfile(last_export(s)))
        self.assertIn(world.last, world.joints)
        at = joint_pick(random.Random(3), world)
        self.assertTrue(at and world.picked == ["PART"], at)
        choices = ["select sizelist 2", "select screwlist 0", "ok"]
        edits = [Step("joint edit", ["cv 1000 101 x", at] + choices + ["^C"]),
                 Step("joint edit", ["(C:fKelmondaEdit (entlast))"] + choices)]
        self.assertEqual(self.session([turned, joint] + edits).failures, [])

    def test_the_dimension_of_a_joints_circle_tilted_against_the_ucs_ends_at_the_pick(self):
        # A joint placed in a tilted UCS has its circles in that UCS's
        # plane: in the world's plan they show as ellipses and a pick takes
        # them, but the entity dimension of a circle not parallel to the
        # drawing plane is refused and ends its chart, so that a dimension
        # line point typed after the pick went to the command line (seed
        # 571000013). The joint dimension of such a circle ends at the pick,
        # drawing nothing; that of a line or of a circle facing the UCS goes
        # on to its dimension line point.
        tilt = [Step("UCS Y", ["_ucs", "_y", "-30"]), Step("UCS Z", ["_ucs", "_z", "30"])]
        joint = Step("joint", ["(C:fKelmonda)", "select libralist 1", "select screwlist 1", "select sizelist 2",
                               "press butt2", "ok", "110,170"])
        before = tilt + [joint, Step("UCS world", ["_ucs", "_w"])]
        s = self.session(before)
        self.assertEqual(s.failures, [])
        w = self.world_after(s)
        made = {}
        for seed in range(40):
            w.picked, w.picked_handles = [], []
            step = steps.joint_dim(random.Random(seed), w)
            if step:
                made[steps.facing_curve(w, w.picked_handles[-1])] = step
        self.assertEqual(set(made), {False, True}, made)
        refused = made[False]
        self.assertEqual((refused.lines[2:], refused.expect), (["^C"], []))
        for step in (refused, made[True]):
            self.assertEqual(self.session(before + [step]).failures, [], step.lines)
        # Typed on as for a circle it takes, the point goes to the command line.
        x, y = (float(v) for v in refused.lines[1].split(","))
        typed_on = Step("joint dim", refused.lines[:2] + [f"{fmt(x - 30)},{fmt(y + 20)}"] + steps.DIM_END,
                        picked=refused.picked)
        s = self.session(before + [typed_on])
        self.assertFails(s, "health")
        self.assertIn("nicht in der Zeichenebene", s.outputs[-1])

    def test_the_origin_marker_of_a_users_group_around_a_joint_block_is_no_joint(self):
        # The joint made a block, that block made the user's group "Teil1",
        # whose origin is then moved in a turned UCS: the new marker stands
        # where no joint is, and the joint's edit there rightly finds none:
        # only the joint's block reference is offered as a joint pick.
        joint = Step("joint", ["(C:fKelmonda)", "select libralist 1", "select sizelist 0", "select screwlist 1",
                               "press butt5", "ok", "110,245", "110,245,20"])
        to_block = Step("palette group block", ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE,
                                                "rclick 200 0/Schraubverbindung", "choose 32783"])
        origin = Step("cv group origin", ["cv 1000 92 x", "169.662507,208.181732", "144.662507,228.181732", "^C"])
        steps = [joint, to_block, grouped("110,245", "Teil1"), Step("UCS Z", ["_ucs", "_z", "15"]), origin]
        s = self.session(steps)
        self.assertEqual(s.failures, [])
        last = sorted(f for f in os.listdir(s.dir) if re.fullmatch(r"s\d+\.dxf", f))[-1]
        doc = ezdxf.readfile(s.path(last))
        world = s.world_of(doc)
        inserts = {e.dxf.handle: e for e in doc.modelspace().query("INSERT")}
        marker = [h for h, e in inserts.items() if e.dxf.name.upper().startswith("CV_GRP")]
        block = [h for h, e in inserts.items() if e.has_xdata(drawing.JOINT_APP)]
        self.assertEqual(len(marker), 1)
        self.assertEqual(world.joints, set(block))
        at = joint_pick(random.Random(1), world)
        self.assertEqual(at, "169.662507,208.181732")

    def test_a_joints_screw_made_a_block_is_no_joint_pick(self):
        # The screw's group made a block through the palette: its reference
        # stays in the joint's group, but the edit takes it for the screw
        # alone (the part dialog), so the joint dialog's answers are not
        # offered there; the joint's other members stay joint picks. The
        # screw's edit with the part dialog's answers, its length request
        # cancelled (the part dialog comes back) and then the dialog, ends.
        joint = Step("joint", ["(C:fKelmonda)", "select libralist 1", "select sizelist 0", "select screwlist 0",
                               "press butt1", "ok", "45,70", "63.103462,87.522308", "117.413846,140.08923"])
        to_block = Step("palette group block", ["UIACTION", PALETTE, "expand 200 0", "UIACTION", PALETTE,
                                                "expand 200 0/Schraubverbindung", "UIACTION", PALETTE,
                                                "rclick 200 0/Schraubverbindung/"
                                                "Sechskantschraube_ISO_4017_M8x110.778297537241", "choose 32783"])
        s = self.session([joint, to_block])
        self.assertEqual(s.failures, [])
        doc = ezdxf.readfile(last_export(s))
        world = s.world_of(doc)
        screw = [e.dxf.handle for e in doc.modelspace().query("INSERT") if e.dxf.name.upper().startswith("$KELMON")]
        self.assertEqual(len(screw), 1)
        self.assertNotIn(screw[0], world.joints)
        self.assertTrue(world.joints)
        for seed in range(20):
            world.picked_handles = []
            if joint_pick(random.Random(seed), world):
                self.assertNotEqual(world.picked_handles, screw)
        edit = Step("part edit", ["cv 1000 101 x", "63.573539,82.433335", "select valuelist 1", "ok", "^C", "^C",
                                  "^C"])
        self.assertEqual(self.session([joint, to_block, edit]).failures, [])


class Shrinker(Base):
    weight = 3
    def test_a_long_failing_session_shrinks_to_the_step_that_matters(self):
        steps = []
        for k in range(19):
            if k % 3:
                steps.append(Step("LINE", ["_line", f"{5 * k},0", f"{5 * k},{100 + k}", ""]))
            else:
                steps.append(Step("CIRCLE", ["_circle", f"{5 * k},200", "4"]))
        planted = Step("planted", ["_line", "0,300", "40,300", "", "_circle", "20,330", "5"])
        steps.append(planted)
        s = self.session(steps)
        failure = next(f for f in s.failures if f.invariant == "undo")
        kept = main.shrunk(BIN, self.base, failure, s.done, None, s.failures, seconds=900)
        self.assertLessEqual(len(kept), 2, [k.name for k in kept])
        self.assertIn("planted", [k.name for k in kept])

    def test_a_shrunk_session_keeps_the_finding_not_only_its_invariant(self):
        # The last step moves the circle to a point that is none: the host
        # says so ("Invalid point."). Without the circle the MOVE selects
        # nothing and its answers run as commands: a health finding too, but
        # another one, which the shrinker must not take for it.
        steps = [Step("LINE", ["_line", f"{10 * k},0", f"{10 * k},50", ""]) for k in range(6)]
        steps.insert(3, Step("CIRCLE", ["_circle", "200,200", "10"]))
        steps.append(Step("planted", ["_move", "210,200", "", "0,0", "frob", "^C"]))
        s = self.session(steps)
        failure = next(f for f in s.failures if f.invariant == "health")
        self.assertIn("Invalid point", failure.what)
        fails = main.still_fails(BIN, self.base, failure, None, s.failures)
        self.assertFalse(fails(steps[-1:]), "the MOVE alone fails health another way")
        kept = main.shrunk(BIN, self.base, failure, s.done, None, s.failures, seconds=900)
        self.assertEqual([k.name for k in kept], ["CIRCLE", "planted"])

    def test_a_shrunk_session_keeps_what_its_failing_step_picked(self):
        # The last step picks a line for an angle and answers the pick of the
        # second line with a word: "Point or option keyword required." Alone
        # on an empty drawing its pick finds nothing, the first line is asked
        # for again and the word gets the same message: the finding's words
        # without its substance, which the shrinker must not take for it.
        steps = [Step("LINE", ["_line", f"{100 + 10 * k},0", f"{100 + 10 * k},50", ""]) for k in range(5)]
        steps.insert(2, Step("LINE", ["_line", "10,10", "60,10", ""]))
        steps.append(Step("planted", ["cv 1000 27 x", "26.666667,10", "frob", "^C"], picked=["LINE"]))
        s = self.session(steps)
        failure = next(f for f in s.failures if f.invariant == "health")
        self.assertIn("Point or option keyword required", failure.what)
        self.assertEqual(failure.picked, ((1, ("LINE",)),))
        fails = main.still_fails(BIN, self.base, failure, None, s.failures)
        self.assertFalse(fails(steps[-1:]), "the pick alone finds nothing")
        # Alone its finding says that its pick lay on nothing: a whole
        # session whose pick was offered off its entity shrinks so, and says so.
        alone = self.session(steps[-1:]).failures
        self.assertEqual([f.aimed for f in alone], [("LINE",)])
        self.assertIn("its pick lay on nothing; it was made to pick LINE", str(alone[0]))
        kept = main.shrunk(BIN, self.base, failure, s.done, None, s.failures, seconds=900)
        self.assertEqual([k.lines[1] for k in kept], ["10,10", "26.666667,10"])


class Replays(Base):
    def test_found_scripts_shared_in_one_host_name_a_failing_one_and_report_a_known_one_as_known(self):
        # Four found scripts replayed in one job, so in one host while none
        # finds anything: the failing one runs in the host the sound one
        # before it left and is named by its file, the known fault after it
        # is reported as known, and the last runs; alone the failing one
        # fails the same.
        import contextlib
        import io
        from unittest import mock
        import known
        folder = tempfile.mkdtemp(dir=self.work)
        # An open fault of its own, planted among the known ones.
        planted = known.Known("a planted open fault", "health", (LINE.name, "planted known"),
                              r"planted known asked '.*' where it was to ask", "planted")
        known_fault = [LINE, Step("planted known", ["_line", "0,0", "10,10", ""], prompts=[COMMAND, "never asked"])]
        scripts = {"a-sound": [LINE], "b-failing": [LINE, Step("planted", ["_nosuchcommand"])],
                   "c-known": known_fault, "d-sound": [LINE, DIM]}
        for name, steps in scripts.items():
            with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
                json.dump({"seed": 0, "steps": [s.to_json() for s in steps]}, f)

        def replay(path):
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                counts = main.replayed(BIN, self.base, path, None, 1)
            return counts, out.getvalue()
        failing = os.path.join(folder, "b-failing.json")
        outs = {}
        for path, (sessions, steps) in ((folder, (4, 7)), (failing, (1, 2))):
            with self.subTest(path), mock.patch.object(known, "KNOWN", known.KNOWN + [planted]):
                (n, k, _, failed), out = outs[path] = replay(path)
                self.assertEqual((n, k), (sessions, steps), out)
                self.assertGreaterEqual(failed, 1, out)
                self.assertRegex(out, rf"FAILED health: {re.escape(failing)}: health after step 2: unexpected "
                                      r"message: Unknown command")
                self.assertEqual(set(re.findall(r"^FAILED \w+: (\S+):", out, re.M)), {failing}, out)
        self.assertIn(f"known health: {os.path.join(folder, 'c-known.json')}: ", outs[folder][1])


def ordered_tests():
    """Every test of the module, those of the heavier classes first, each
    class's together (its sessions share a host)."""
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    tests = [test for group in suite for test in group]
    return sorted(tests, key=lambda t: -getattr(type(t), "weight", 0))


class Claimed(unittest.TestSuite):
    """The tests in order, each run by the first process to claim it (a file
    made in `folder` that no other process made before): processes that go
    through the same list take the next test as each gets free."""

    def __init__(self, tests, folder):
        super().__init__(tests)
        self.folder = folder
        self._cleanup = False

    def __iter__(self):
        for test in list(self._tests):
            try:
                os.close(os.open(os.path.join(self.folder, test.id()), os.O_CREAT | os.O_EXCL | os.O_WRONLY))
            except FileExistsError:
                continue
            yield test


def in_parallel(jobs):
    """The tests dealt out among `jobs` processes as each gets free (see
    Claimed); the exit status 0 only when every process passed."""
    import subprocess
    folder = tempfile.mkdtemp(prefix="cv-tester-claims-")
    try:
        procs = [subprocess.Popen([sys.executable, os.path.abspath(__file__), "--claim", folder]) for _ in range(jobs)]
        return 0 if all([p.wait() == 0 for p in procs]) else 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--claim"]:
        result = unittest.TextTestRunner(verbosity=2).run(Claimed(ordered_tests(), sys.argv[2]))
        sys.exit(0 if result.wasSuccessful() else 1)
    jobs = int(os.environ.get("CORVANE_SESSION_JOBS", "1"))
    if jobs > 1 and len(sys.argv) == 1:
        sys.exit(in_parallel(jobs))
    unittest.main(verbosity=2)
