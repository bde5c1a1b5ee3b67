"""One session: its steps run in one cvhost process (a new one after each
save and reopen), the drawing exported after every step, then U, exported,
REDO, exported, and the invariants checked on what came out."""

import math
import os
import random
import re
import shutil
import zipfile
from dataclasses import dataclass

import ezdxf
import openpyxl
from ezdxf.math import UCS, Vec3

import cvdwg
import drawing
import invariants
import known
from host import Hang, Host
from steps import MISSED, TYPED_POINT, World, fmt, next_step, undos_when_missed


@dataclass
class Failure:
    invariant: str  # links, undo, files, groups, ucs, health, layers, lists
    step: int  # the index of the step after which it showed
    what: str
    known: str = ""  # the name of the known open fault it stands for
    # What lay at the points of the step after which it showed, when that
    # step picks (see World.picked_at): a shrunk session shows the same
    # finding only where the same lies there.
    picked: tuple = ()
    # The kinds the step was made to pick where nothing lay at its points
    # (a pick offered off its entity: the finding stands on a pick that found
    # nothing, which a shrunk session on an empty drawing shows as well).
    aimed: tuple = ()
    # What the generator offered for a pick at the step's points
    # (World.offered_at): a shrunk session shows the same finding only where
    # the same is offered there, also where the pick lay on nothing shown.
    offered: tuple = ()

    def said(self):
        """The finding, with a note where its step's pick lay on nothing."""
        if not self.aimed:
            return self.what
        return f"{self.what} (its pick lay on nothing; it was made to pick {', '.join(self.aimed)})"

    def __str__(self):
        return f"{self.invariant} after step {self.step + 1}: {self.said()}"

    def signature(self):
        """What a shrunk session must still show to count as the same fault:
        the invariant and the finding itself. A comparison of drawings keeps
        what it compared and the kinds of object that differ; any other
        finding keeps its whole message (a health finding the message the
        host printed), with what differs from run to run made alike."""
        if self.invariant in ("undo", "files", "ucs"):
            kinds = sorted(set(re.findall(r"(?:changed|missing|more): (?:header )?(\$?[A-Z_]+)", self.what)))
            return (self.invariant, normalised(self.what.split(":")[0]), tuple(kinds), bool(self.aimed))
        return (self.invariant, normalised(self.what), bool(self.aimed))


def normalised(text):
    """A finding's text with numbers, handles, points and quoted names made
    alike, so that one fault met in runs of different steps reads the same:
    the words stay."""
    # Of a report or of the host's output that a finding quotes (its lines
    # joined by " | "), the first line: what follows differs from run to run.
    text = text.splitlines()[0] if text.strip() else ""
    text = text.split(" | ")[0]
    text = re.sub(r"\"[^\"]*\"|'[^']*'", "'*'", text)
    text = re.sub(r"\S*\d\S*|\b[0-9A-F]{1,8}\b", "#", text)
    return re.sub(r"\s+", " ", text).strip()


# The blocks whose references the shipped configuration of the lists takes.
LISTED_BLOCKS = ("POS", "$KELMON", "CV_POSNR", "CV_GRPATTBLK")


PART_BLOCKS = ("CV_GRPATTBLK", "$KELMON")
# The attribute by which a balloon names the part it marks.
BALLOON_LINK = "CV_POS_ARTNR"
# How deep the lists look into blocks inserted in blocks.
NESTED_DEPTH = 16


def purged_markers(doc, records):
    """The markers (origin block reference, part reference) of the groups
    that hold nothing but them, with groups below that hold nothing either:
    the check of the group tree at the next opening removes such a group
    and erases its markers (a part's marker copied alone into a group of
    its own, or left when its part's entities were erased). The lists take
    such a marker for no part, so that they do not change with a reopening.
    `records` as cvdwg.groups gives them: {record: (members, block, origin,
    part)}."""
    out = set()

    def walk(d, depth):
        """Whether the group dictionary `d` is empty, its markers noted."""
        record, empty = None, True
        for key, value in d.items():
            if key == "CV_GRPMEMBERS" and hasattr(value, "dxf"):
                record = int(value.dxf.handle, 16)
            elif hasattr(value, "items") and depth < 64:
                empty = walk(value, depth + 1) and empty
        if depth == 0 or not empty:
            return False
        members, _, origin, part = records.get(record, ((), None, 0, 0))
        # Members the file could not name (0) the check drops first.
        markers, members = {m for m in (origin, part) if m}, [m for m in members if m]
        if set(members) - markers or len(members) > 2:
            return False
        out.update(markers)
        return True
    root = doc.rootdict.get("CV_ROOTGROUP_DICT")
    if root is not None and hasattr(root, "items"):
        walk(root, 0)
    return out


def listed_parts(doc, layout, depth=0, purged=frozenset()):
    """The parts the shipped configuration lists in a layout: each part's
    marker (an INSERT of its attribute block with a size) and each block
    reference a part became (the palette's "In Blockreferenz umwandeln" gives
    a variant part a block $KELMON... whose reference carries the part's
    attributes). Every other reference stands for the parts in its block,
    once per reference, as do the references inside it, sixteen blocks deep:
    a listed one without attributes (a bolted joint made a block) and one of
    a block the configuration does not take, with attributes or without (a
    drawing brought in with INSERT, whose model space held the parts'
    attribute definitions, gives its reference their attributes). The
    markers of model space in `purged` (see purged_markers) are none, nor is
    a part's marker that carries a balloon's link to its part (CV_POS_ARTNR):
    the lists take that for a balloon made a group, also where the marker
    carries a part's attributes beside it (the group made of a reference of
    an inserted drawing whose model space held the attribute definitions of
    parts and of a balloon: the parts of its group are listed each)."""
    parts = []
    for e in layout.query("INSERT"):
        name = e.dxf.name.upper()
        if depth == 0 and int(e.dxf.handle, 16) in purged:
            continue
        if e.attribs and name.startswith(LISTED_BLOCKS):
            tags = {a.dxf.tag.upper() for a in e.attribs}
            if (name.startswith(PART_BLOCKS) and any(t.startswith("GR") for t in tags)
                    and BALLOON_LINK not in tags):
                parts.append(e)
        elif e.dxf.name in doc.blocks and depth < NESTED_DEPTH:
            parts += listed_parts(doc, doc.blocks[e.dxf.name], depth + 1)
    return parts


BALLOON_BLOCKS = ("CV_POSNR",)


def balloons(doc, layout, depth=0):
    """The balloons the position list lists in a layout: each reference of a
    balloon's block (CV_POSNR...) with attributes, and those inside the
    references that stand for what their blocks hold (as listed_parts)."""
    out = []
    for e in layout.query("INSERT"):
        name = e.dxf.name.upper()
        if e.attribs and name.startswith(LISTED_BLOCKS):
            if name.startswith(BALLOON_BLOCKS):
                out.append(e)
        elif e.dxf.name in doc.blocks and depth < NESTED_DEPTH:
            out += balloons(doc, doc.blocks[e.dxf.name], depth + 1)
    return out


def tags_of(e):
    return {a.dxf.tag.upper(): a.dxf.text.strip() for a in e.attribs}


def cell(v):
    """A cell's value as the list wrote it: a text ("" for none)."""
    if v is None:
        return ""
    if isinstance(v, float) and v == int(v):
        v = int(v)
    return str(v).strip()


def lists_shown(doc):
    """What the lists show of a drawing, to tell a step that changes them:
    the kinds of its parts, its balloons, its groups' names, the attributes
    of its references that carry some, and whether it
    holds anything the lists may take (a reference of a listed block with
    attributes, in model space or in a block: without one the program writes
    no lists, and there is nothing to check)."""
    parts = sorted(tuple(sorted(tags_of(e).items())) for e in listed_parts(doc, doc.modelspace()))
    shown = sorted(tuple(sorted(tags_of(e).items())) for e in balloons(doc, doc.modelspace()))
    listable = any(e.dxftype() == "INSERT" and e.attribs and e.dxf.name.upper().startswith(LISTED_BLOCKS)
                   for layout in [doc.modelspace()] + list(doc.blocks) for e in layout)
    # Every reference with attributes, listed or not (a title block), which
    # the lists must leave out.
    carriers = sorted(tuple(sorted(tags_of(e).items())) for e in doc.modelspace().query("INSERT") if e.attribs)
    return parts, shown, sorted(drawing.group_paths(doc, namesakes=True)), carriers, listable


def part_list_findings(rows, parts):
    """What is wrong with the part list's rows (Stückliste, columns A to D)
    against the parts the drawing holds: one row for each kind of part (its
    name, standard and size) with the number of them."""
    counted = sum(int(r[2]) for r in rows if any(r) and isinstance(r[2], (int, float)))
    if counted != len(parts):
        return [f"the part list counts {counted} parts, the drawing holds {len(parts)}: "
                + "; ".join(str(r[:4]) for r in rows if any(r))[:200]]
    listed = {}
    for r in rows:
        if any(r) and isinstance(r[2], (int, float)):
            kind = tuple(str(v or "").strip() for v in (r[0], r[1], r[3]))
            listed[kind] = listed.get(kind, 0) + int(r[2])
    held = {}
    for e in parts:
        tags = tags_of(e)
        kind = (tags.get("BEZEICHNUNG", ""), tags.get("NORM", ""), next(
            (v for t, v in tags.items() if t.startswith("GR")), ""))
        held[kind] = held.get(kind, 0) + 1
    rows_of_kind = [r for r in rows if any(r) and isinstance(r[2], (int, float))]
    if listed != held or len(rows_of_kind) != len(held):
        return ["the part list's rows are not one for each kind of part the drawing holds: "
                f"listed {sorted(listed.items())}, held {sorted(held.items())}"[:400]]
    return []


def position_list_findings(rows, parts, shown):
    """What is wrong with the position list's rows (Positionsliste, columns A
    to G) against the drawing: a row for each part (its name and size) and
    one for each balloon (its number), none for anything else. A balloon on a
    part gives that part's row its number instead of a row of its own, so a
    part's row may carry the number of one of the drawing's balloons."""
    got = []
    for r in rows:
        values = [cell(v) for v in r]
        if any(values):
            got.append((values[0], values[1], values[4]))
    left = list(got)
    numbers = [tags_of(e).get("CV_POS1", "") for e in shown]
    merged = []
    missing = []
    own_rows = []
    for e in shown:
        tags = tags_of(e)
        key = (tags.get("CV_POS1", ""), tags.get("CV_POS_BENENNUNG", ""), next(
            (v for t, v in tags.items() if t.startswith("GR")), ""))
        link = tags.get("CV_POS_ARTNR", "")
        if key in left:
            left.remove(key)
            own_rows.append((key, link))
        elif (key, link) not in own_rows:
            merged.append(key)
        # Otherwise a balloon alike to one with a row of its own (the same
        # number and text on the same part: the copy of a balloon inside an
        # inserted drawing whose part link names a group of this drawing)
        # is that one position, listed once, as alike balloons that number
        # a part's row share it.
    for e in parts:
        tags = tags_of(e)
        name, size = tags.get("BEZEICHNUNG", ""), next((v for t, v in tags.items() if t.startswith("GR")), "")
        own = (tags.get("POS", ""), name, size)
        if own in left:
            left.remove(own)
            continue
        row = next((r for r in left if r[1:] == (name, size) and r[0] in numbers), None)
        if row is None:
            missing.append(own)
            continue
        left.remove(row)
        merged = [b for b in merged if b[0] != row[0]] if any(b[0] == row[0] for b in merged) else merged
    if left or missing or merged:
        return ["the position list's rows are not one for each part and each balloon the drawing holds: "
                f"listed {sorted(got)}, not held {sorted(left)}, parts not listed {sorted(missing)}, "
                f"balloons neither listed nor on a part's row {sorted(merged)}"[:400]]
    return []


def extract_findings(lines, doc):
    """What is wrong with the balloons' extract (stuli.txt: a record
    'block name',number of each block reference that carries the balloon's
    number CV_POS1, in model space or in the block of a reference there)
    against the drawing: a record for each such reference, none for
    anything else (a title block's attributes)."""
    def carrying(layout, level=1):
        # The extract goes into the block of every reference, once for each
        # insertion, sixteen levels deep, as the lists do.
        for e in layout.query("INSERT"):
            if e.attribs and "CV_POS1" in tags_of(e):
                yield e.dxf.name.upper(), tags_of(e)["CV_POS1"]
            if level < 16 and e.dxf.name in doc.blocks:
                yield from carrying(doc.blocks[e.dxf.name], level + 1)

    held = sorted(carrying(doc.modelspace()))
    got = []
    for line in lines:
        if not line.strip():
            continue
        m = re.fullmatch(r"\s*'([^']*)'\s*,\s*(.*?)\s*", line)
        got.append((m.group(1).upper(), m.group(2)) if m else (line.strip(), None))

    def number(text):
        try:
            return float(text)
        except (TypeError, ValueError):
            return None

    # A number the balloon holds as no number is written as the extract
    # writes it: only the numbers are compared.
    same = sorted(n for n, _ in got) == [n for n, _ in held]
    written = [(n, number(v)) for n, v in got]
    for n, v in held:
        if number(v) is not None:
            same = same and (n, number(v)) in written
            if (n, number(v)) in written:
                written.remove((n, number(v)))
    if not same:
        return [f"the balloons' extract stuli.txt is not one record for each balloon the drawing holds: "
                f"written {got}, held {held}"[:400]]
    return []


class Session:
    """Runs steps one at a time and checks them. `steps` fixed (a replay)
    or drawn from `seed` as the session goes on, `length` of them."""

    def __init__(self, bindir, workdir, seed=0, length=30, steps=None, timeout=60, checks=None, avoid_known=False,
                 template=None, frame=None, host=None, share=False, pool=None):
        self.bindir, self.dir, self.seed = bindir, workdir, seed
        self.rng = random.Random(seed)
        # The UCS and drawing scale the whole session runs in, with its twin
        # in the world (see Frame); a generated session draws it from its
        # seed, a replay has it from its script.
        self.frame = Frame.of(frame) if steps is not None else Frame.drawn(seed)
        self.twin = None  # the twin's host
        self.twin_shift = None  # a planted fault: the twin's typed points moved
        self.fixed = steps
        self.length = len(steps) if steps is not None else length
        self.timeout = timeout
        self.root = os.path.join(workdir, "root")
        self.template = template
        self.snaps = 0
        self.done = []  # the steps run
        self.outputs = []  # what the host printed for each step
        self.picks_at = []  # what lay at the points of each step that picks
        self.offers_at = []  # what was offered for a pick at them
        self.named_part_list = False  # whether the drawing is C:\proj\Teile.dwg
        self.checks = 0
        self.failures = []
        self.enabled = checks or {"links", "undo", "files", "groups", "ucs", "health", "layers", "lists"}
        self.host = None
        # A host another session left (Host.fresh_drawing), its root this
        # session's; with `share`, `left` is the host this one leaves for the
        # next, where it ended without a finding (one that found any ends).
        self.given, self.share, self.left = host, share, None
        # Where the host of the UCS checks' side runs comes from and goes
        # back to, in a fresh drawing (main.Hosts).
        self.pool = pool
        self.side = None  # the host of the UCS checks' side runs
        # The host the lists are exported in, the lists exported so far, and
        # what the lists show of the drawing as the last step left it.
        self.list_host, self.listed, self.last_shown = None, 0, None
        # Whether the lists are exported and checked after the steps that
        # change them (the part list step checks its own export always).
        self.side_lists = True
        if host is not None:
            self.root = host.root
        self.reopens = 0
        self.avoid = (lambda step, done: known.avoided(step, done, self.frame)) if avoid_known else None
        self.ucs_shift = None  # a planted fault: the world run's points moved
        self.on_saved = None  # a planted fault: called with a saved drawing before it is opened
        self.on_part_list = None  # a planted fault: called with the part list's workbook before it is read
        self.on_stuli = None  # a planted fault: called with the balloons' extract before it is read
        self.on_undo_records = None  # a planted fault: called with the drawing file whose suite's records are compared
        self.after_step = {}  # a planted fault: lines run after the step of an index, as part of it
        self.last_groups = invariants.GroupState()  # the groups as the last step left them
        self.last_links, self.last_places = {}, {}  # the links and the part members' places the last step left
        self.last_lines = {}  # the lines' ends as the last step left them, by handle
        # The suite's own records (cvdwg.suite_records) as the last step left
        # them, read from the drawing file; None where no file was written.
        self.last_suite = None
        # The last drawing file written, with the host and its count of lines
        # sent then (see written).
        self.last_written = None

    # ---------------------------------------------------------------- files

    def path(self, name):
        return os.path.join(self.dir, name)

    def export(self):
        """DXFOUT of the drawing as it is; the normal form, the file and the output."""
        self.snaps += 1
        dxf = self.path(f"s{self.snaps:04d}.dxf")
        out = self.host.run(["_dxfout", dxf])
        if not os.path.exists(dxf):
            raise Hang(f"DXFOUT wrote nothing: {out[-500:]}")
        return drawing.normal_form(dxf), dxf, out

    def written(self):
        """The drawing written as the stand-in's file (WBLOCK *): its path.
        The file written last stands for the drawing while the host has been
        sent nothing since (a check after the undo check's REDO reads the
        file that check wrote)."""
        if self.last_written and self.last_written[0] == (self.host, self.host.sent):
            return self.last_written[1]
        self.snaps += 1
        dwg = self.path(f"w{self.snaps:04d}.dwg")
        self.host.run(["_wblock", dwg, "*"])
        dwg = dwg if os.path.exists(dwg) else None
        self.last_written = ((self.host, self.host.sent), dwg)
        return dwg

    # ---------------------------------------------------------------- checks

    def fail(self, invariant, step, what):
        if invariant not in self.enabled:
            return
        picked = self.picks_at[step] if 0 <= step < len(self.picks_at) else ()
        made = self.done[step] if 0 <= step < len(self.done) else None
        aimed = tuple(made.picked) if made is not None and made.picked and not picked else ()
        offered = self.offers_at[step] if 0 <= step < len(self.offers_at) else ()
        self.failures.append(Failure(invariant, step, what, known.matches(invariant, self.done, what), picked, aimed,
                                     offered))

    def compare(self, invariant, i, expected, actual, what, ignore=()):
        self.checks += 1
        diffs = drawing.differences(expected, actual, ignore=ignore)
        if diffs:
            self.fail(invariant, i, f"{what}: " + "; ".join(diffs[:6]) + (" ..." if len(diffs) > 6 else ""))

    def check_drawing(self, i, dxf, text, allowed=()):
        """Health and links on the drawing after a step."""
        self.checks += 1
        for m in invariants.messages(text, allowed):
            self.fail("health", i, f"unexpected message: {m}")
        report = self.host.sanitizer_report()
        if report:
            self.fail("health", i, f"sanitizer: {report}")
        doc = ezdxf.readfile(dxf)
        tol = 1e-6 * drawing.size_of(drawing.normal_form(dxf))
        self.checks += 1
        step = self.done[i] if 0 <= i < len(self.done) else None
        stretched = self.last_lines if step is not None and "stretch" in step.name else None
        for m in invariants.degenerate(doc, tol, stretched) + invariants.misplaced_pictures(doc, tol):
            self.fail("health", i, m)
        self.last_lines = {e.dxf.handle: (Vec3(e.dxf.start), Vec3(e.dxf.end)) for e in doc.modelspace().query("LINE")}
        # The suite's own records (links, groups) are read from the drawing
        # file, which the DXF does not carry them in: where an entity names
        # one of them, and where the step before left a group with members
        # (a step that emptied it may have left no entity naming one).
        named = any(e.reactors and e.reactors.get() for e in doc.modelspace())
        held = any(self.last_groups.members.values())
        groups = invariants.GroupState(doc)
        self.last_suite = None
        if {"links", "groups", "layers"} & self.enabled and (named or held):
            dwg = self.written()
            self.checks += 1
            if dwg is None:
                # WBLOCK * of a drawing that holds nothing writes no file.
                if named or len(doc.modelspace()):
                    self.fail("files", i, "WBLOCK * wrote no drawing")
                    groups = None
            else:
                self.last_suite = cvdwg.suite_records(dwg, settings=False)
                found = cvdwg.dimension_links(dwg)
                for m in invariants.links(doc, found, max(tol, 1e-6)):
                    self.fail("links", i, m)
                # An edit of a part replaces its entities: the dimensions on
                # them are to be linked to the new ones, not left unlinked.
                # A member with no place in its part is not rebuilt: the edit
                # may drop its links, and says so.
                places = cvdwg.places(dwg)
                if 0 <= i < len(self.done) and self.done[i].name in ("part edit", "joint edit", "part level"):
                    unplaced = {m for m, place in self.last_places.items() if place is None}
                    for m in invariants.links_kept(doc, self.last_links, found, unplaced, text):
                        self.fail("links", i, m)
                self.last_links, self.last_places = found, places
                self.checks += 1
                records = cvdwg.groups(dwg)
                for m in invariants.groups(doc, records):
                    self.fail("groups", i, m)
                groups = invariants.GroupState(doc, records)
        # No step empties a user's group but one that may by its nature.
        if groups is None:
            return doc
        if 0 <= i < len(self.done) and "groups" in self.enabled:
            self.checks += 1
            for m in invariants.emptied_groups(self.done[i], self.last_groups, groups):
                self.fail("groups", i, m)
        self.last_groups = groups
        return doc

    def world_of(self, doc):
        h = doc.header
        ucs = (tuple(h.get("$UCSORG", (0, 0, 0))), tuple(h.get("$UCSXDIR", (1, 0, 0))),
               tuple(h.get("$UCSYDIR", (0, 1, 0))))
        shown = drawing.Shown()
        # A frame's twin sees the drawing along the UCS's z axis: where that
        # is not the view's, a pick must take the same entity there too.
        twin = self.frame.ucs if self.frame and not World(ucs=self.frame.ucs).facing_view() else None
        # A solid body draws its edges, which only the drawing file holds.
        solids = None
        if any(block.query("3DSOLID").first is not None for block in doc.blocks):
            dwg = self.written()
            solids = cvdwg.solid_wires(dwg) if dwg else None
        picks = drawing.pick_points(doc, shown, twin, solids, self.last_groups.blocks or None)
        points = []
        for e in doc.modelspace():
            for kind in (invariants.START, invariants.END, invariants.MIDDLE, invariants.CENTRE):
                if e.dxftype() in ("LINE", "CIRCLE", "ARC"):
                    p = invariants.char_point(e, kind)
                    if p is not None and abs(p.x) < 1e7 and abs(p.y) < 1e7:
                        points.append((p.x, p.y, p.z))
        world = World(picks, points, ucs, inside=drawing.inside_points(doc))
        world.ucs_names = [u.dxf.name for u in doc.ucs]
        world.dims = drawing.stretchable_dims(doc)
        world.shown = shown
        world.framed = bool(self.frame)
        world.joints = drawing.joint_entities(doc)
        world.unsized = drawing.unsized_parts(doc)
        world.last = next(reversed([e.dxf.handle for e in doc.modelspace()]), None)
        world.groups = drawing.group_paths(doc)
        # A prompt left empty is asked with the tag.
        world.attdefs = [(a.dxf.tag, a.dxf.get("prompt", "") or a.dxf.tag, a.dxf.text, bool(a.is_preset))
                         for a in doc.modelspace().query("ATTDEF") if not a.is_const]
        world.balloons = {e.dxf.handle for e in doc.modelspace().query("INSERT")
                          if e.dxf.name.upper().startswith(BALLOON_BLOCKS)}
        locked = {layer.dxf.name.upper() for layer in doc.layers if layer.is_locked()}
        world.locked = {e.dxf.handle for e in doc.modelspace() if e.dxf.layer.upper() in locked}
        world.current_locked = str(h.get("$CLAYER", "0")).upper() in locked
        hidden = {layer.dxf.name.upper() for layer in doc.layers if layer.is_off() or layer.is_frozen()}
        world.current_hidden = str(h.get("$CLAYER", "0")).upper() in hidden
        world.ortho = bool(h.get("$ORTHOMODE", 0))
        world.parts_locked = drawing.locked_parts(doc, locked)
        world.balloons_locked = {e.dxf.handle for e in doc.modelspace().query("INSERT")
                                 if e.dxf.handle in world.balloons
                                 and any(a.dxf.layer.upper() in locked for a in e.attribs)}
        return world

    # ---------------------------------------------------------------- the run

    def start(self, open_file=None):
        self.host = Host(self.bindir, self.root, open_file, self.timeout)

    def start_frame(self, fresh):
        """The session's frame set: the UCS and scale here, the scale alone
        in the twin (in a root of its own); each drawing then saved, closed
        and opened again, so that no U of the session takes the frame back.
        Both hosts start fresh: what a host remembers from earlier drawings
        (the last hatch pattern, the part dialog's last choice) would make
        them differ. A host another session used (not `fresh`) is ended and
        a new one opens its drawing."""
        self.host.run(ucs_lines(self.frame.ucs) + self.frame.scale_lines())
        if self.twin is None:
            if self.share and self.pool:
                twin_root = self.pool.root()
            else:
                twin_root = os.path.join(self.dir, "twin-root")
                shutil.copytree(self.template or self.root, twin_root, symlinks=True,
                                ignore=shutil.ignore_patterns("ipc"))
            self.twin = Host(self.bindir, twin_root, None, self.timeout)
        self.twin.run(self.frame.scale_lines())
        if fresh:
            self.reopened_here(self.host, self.path("frame.dwg"))
        else:
            self.host = self.saved_and_opened(self.host, self.path("frame.dwg"), self.root)
        self.reopened_here(self.twin, self.path("twin-frame.dwg"))

    @staticmethod
    def reopened_here(host, dwg):
        """The drawing saved, closed and opened again in the same process:
        what was done before it is no longer the drawing's to undo."""
        out = host.run(["_saveas", dwg, "_close", "_open", dwg])
        if not os.path.exists(dwg):
            raise Hang("SAVEAS wrote no drawing: " + out[-300:])

    def saved_and_opened(self, host, dwg, root):
        out = host.run(["_saveas", dwg])
        host.close()
        if not os.path.exists(dwg):
            raise Hang("SAVEAS wrote no drawing: " + out[-300:])
        return Host(self.bindir, root, dwg, self.timeout)

    def twin_run(self, step, lines):
        """The step in the twin: the same lines, typed as they stand (each
        point in the twin's world where the session types it in the UCS)."""
        if self.twin_shift:
            lines = [moved_point(line, self.twin_shift) for line in lines]
        if step.prompts:
            self.twin.converse(lines, step.prompts, MISSED)
        else:
            self.twin.run(lines)

    def twin_check(self, i, step, dxf):
        """The drawing after the step is the twin's moved by the UCS's
        matrix: every entity of the one has its match in the other as a
        shape in the world (points, normals, text and block directions,
        dimension values)."""
        self.checks += 1
        self.snaps += 1
        theirs = self.path(f"t{self.snaps:04d}.dxf")
        self.twin.run(["_dxfout", theirs])
        if not os.path.exists(theirs):
            raise Hang("the twin's DXFOUT wrote nothing")
        made, moved = ezdxf.readfile(dxf), ezdxf.readfile(theirs)
        o, x, y = self.frame.ucs
        matrix = UCS(origin=o, ux=x, uy=y).matrix
        kept = list(moved.modelspace())
        for e in kept:
            try:
                drawing.carry_pattern(e, matrix)
                e.transform(matrix)
            except (NotImplementedError, ezdxf.DXFError, ValueError, ZeroDivisionError):
                pass
        tol = max(1e-6 * drawing.size_of(drawing.normal_form(dxf)), 1e-6)
        diffs = drawing.same_shapes(list(made.modelspace()), kept, tol)
        if diffs:
            self.fail("ucs", i, f"{step.name} in the UCS ({self.frame.name}, scale {self.frame.scale}) and in the "
                      "world moved by the UCS differ: " + "; ".join(diffs[:4]))

    def run(self):
        os.makedirs(self.dir, exist_ok=True)
        self.fresh = self.given is None
        # A session in a frame takes the pair of hosts (its own and its
        # twin's) that an earlier session in a frame left: the two have run
        # the same steps, so what they remember from earlier drawings agrees.
        pair = self.pool.take("frame") if self.frame and self.share and self.pool and self.given is None else None
        if pair is not None:
            self.host, self.twin = pair
            self.root = self.host.root
        elif self.given is not None:
            self.host, self.given = self.given, None
        else:
            if self.share and self.pool:
                # A host left for the next session keeps its root when this
                # session's folder goes.
                self.root = self.pool.root()
            elif self.template and not os.path.exists(self.root):
                shutil.copytree(self.template, self.root, symlinks=True, ignore=shutil.ignore_patterns("ipc"))
            self.start()
        if not self.fresh or pair is not None:
            for host in (self.host, self.twin):
                for path in named_files(self.fixed, host.root) if host else ():
                    if os.path.isfile(path):
                        os.remove(path)
        try:
            self._run()
        except Hang as e:
            self.fail("health", len(self.done) - 1, f"no answer within {self.timeout} s (a hang or a crash): "
                      + str(e)[-300:].replace("\n", " | "))
        except (OSError, ValueError, KeyError, IndexError, AttributeError, ezdxf.DXFError) as e:
            # A drawing or file the checks could not read is a finding too.
            self.fail("files", len(self.done) - 1, f"unreadable output: {type(e).__name__}: {e}")
        finally:
            if self.frame and self.share and self.pool and self.twin and self.host and self.fresh:
                # The pair goes on together, or ends together.
                if self.keep(self.host) and self.keep(self.twin):
                    self.pool.give((self.host, self.twin), "frame")
                    self.host = self.twin = None
            if self.twin:
                self.twin.close()
            if self.list_host:
                self.give_back("list", self.list_host)
            if self.side:
                self.give_back("side", self.side)
            if self.host and self.keep(self.host):
                self.left = self.host
            elif self.host:
                self.host.close()
                report = self.host.sanitizer_report()
                if report and not any("sanitizer" in f.what for f in self.failures):
                    self.fail("health", max(0, len(self.done) - 1), f"sanitizer: {report}")
        return self.failures

    def give_back(self, role, host):
        """A side host back to the pool for the next session, or ended; what
        its end reports is a finding."""
        if self.pool and self.keep(host, True):
            self.pool.give(host, role)
            return
        host.close()
        report = host.sanitizer_report()
        if report and not any("sanitizer" in f.what for f in self.failures):
            self.fail("health", max(0, len(self.done) - 1), f"sanitizer (in the {role} host): {report}")

    def keep(self, host, shared=None):
        """Whether the host goes on for another session: shared, still
        running, no finding, its drawing made fresh."""
        if not (self.share if shared is None else shared) or self.failures or host.proc.poll() is not None or host.sanitizer_report():
            return False
        try:
            host.fresh_drawing()
        except Hang:
            return False
        return True

    def _run(self):
        if self.frame:
            self.start_frame(self.fresh)
        current, dxf, text = self.export()
        doc = self.check_drawing(-1, dxf, text)
        self.last_shown = lists_shown(doc)
        world = self.world_of(doc)
        history, redos = [current], []
        for i in range(self.length):
            step = self.fixed[i] if self.fixed is not None else next_step(self.rng, world, self.done, self.avoid,
                                                                          framed=bool(self.frame))
            self.done.append(step)
            # Of a step that picks (its `picked` kinds), what lies at its points.
            counted = "CORNER" in step.picked
            self.picks_at.append(world.picked_at(step.lines, counted) if step.picked else ())
            self.offers_at.append(world.offered_at(step.lines) if step.picked else ())
            if step.kind == "reopen":
                self.outputs.append("")
                self.named_part_list = False
                current, doc = self.reopen(i, current)
                history, redos = [current], []
                self.last_shown = lists_shown(doc)
            else:
                lines = step.lines
                if step.kind == "partlist":
                    lines = self.part_list_lines(step)
                why = ""
                # The drawing after each request before the last that is an
                # undo step of its own (Step.drawn, Step.marks).
                stages = []
                if step.prompts:
                    out, why = self.host.converse(lines, step.prompts, MISSED)
                elif step.drawn or step.marks:
                    out, last = "", 0
                    for cut in step.marks or [step.drawn]:
                        out += self.host.run(lines[last:cut])
                        stages.append(self.export()[0])
                        last = cut
                    out += self.host.run(lines[last:])
                else:
                    out = self.host.run(lines)
                if i in self.after_step:
                    out += self.host.run(self.after_step[i])
                if self.twin:
                    self.twin_run(step, lines)
                self.outputs.append(out)
                after, dxf, text = self.export()
                # What U and REDO say with nothing left to take back or to do again.
                allowed = []
                # A pick that found nothing ended the command: a step that
                # changed nothing, no fault.
                if why == "missed":
                    allowed.append(MISSED)
                elif why:
                    self.fail("health", i, f"{step.name} {why}: " + out[-300:].replace("\n", " | "))
                if step.kind == "undo" and step.count >= len(history) - 1:
                    allowed.append("Everything has been undone")
                if step.kind == "redo" and not redos:
                    allowed.append("Nothing to redo")
                suite_before = self.last_suite
                doc = self.check_drawing(i, dxf, out + text, allowed)
                if self.twin and "ucs" in self.enabled:
                    self.twin_check(i, step, dxf)
                if step.kind == "undo":
                    k = min(step.count, len(history) - 1)
                    expected = history[-1 - k]
                    # One REDO takes back the whole of one U or UNDO n: the
                    # drawings it took back, in their order.
                    if k:
                        redos.append(history[-k:])
                        del history[-k:]
                    self.compare("undo", i, expected, after, f"{step.name} did not give back the drawing "
                                 f"as it was {k} step(s) before")
                elif step.kind == "redo":
                    if redos:
                        again = redos.pop()
                        expected = again[-1]
                        history.extend(again)
                        self.compare("undo", i, expected, after, "REDO did not give back the drawing as it was")
                elif step.kind == "partlist":
                    self.part_list_check(i, doc)
                    # The export is a step that U takes back, changing nothing.
                    history.append(after)
                    redos = []
                elif why == "missed" and undos_when_missed(step) == 0:
                    # Ended at a command that is no undo step: nothing may
                    # have changed, and U takes back the step before.
                    self.compare("undo", i, history[-1], after, f"{step.name} ended where its pick found nothing, "
                                 "before any undo step, and changed the drawing")
                else:
                    before = history[-1]
                    # A first request that draws is an undo step of its own:
                    # one U gives back what it drew, the next the drawing before
                    # (so each request of a step that marks them).
                    if stages:
                        history.extend(stages)
                        before = stages[-1]
                    # A step that changed nothing (a request cancelled before
                    # it made anything, a pick that found nothing) is one
                    # undo step all the same, which U takes back alone.
                    note = ""
                    if not drawing.differences(before, after):
                        note = "after a step that changed nothing" + (
                            " (its pick found nothing)" if why == "missed" else "") + ", "
                    if step.attributes is not None and not why and "health" in self.enabled:
                        self.checks += 1
                        for m in invariants.inserted_attributes(step, before, dxf):
                            self.fail("health", i, m)
                    if step.expect is not None and "health" in self.enabled:
                        self.checks += 1
                        for m in invariants.drew_as_expected(step, before, dxf) + invariants.ended_at(step, out):
                            self.fail("health", i, m)
                    if "layers" in self.enabled:
                        self.checks += 1
                        # The links are read only where the drawing names some.
                        follow = invariants.following(history[-1], after, self.last_links, doc) \
                            if self.last_suite is not None else frozenset()
                        for m in invariants.protected(step, history[-1], after, follow) + \
                                invariants.said_locked(step, out, getattr(world, "locked", None),
                                                       getattr(world, "current_locked", False)):
                            self.fail("layers", i, m)
                    self.undo_check(i, before, after, note, None if stages else suite_before)
                    if step.place and step.typed and not world.world_ucs() and not self.twin:
                        self.ucs_check(i, step, world, dxf)
                    # The requests before the last changed nothing: U takes each back alone.
                    undos = undos_when_missed(step) if why == "missed" else step.undos
                    history.extend([before] * (undos - 1 - len(stages)))
                    history.append(after)
                    redos = []
                current = after
                # The lists after every step that changed what they show.
                shown = lists_shown(doc)
                if (self.side_lists and self.last_shown is not None and shown != self.last_shown
                        and step.kind != "partlist" and (shown[-1] or self.last_shown[-1])):
                    self.lists_check(i, doc)
                self.last_shown = shown
            if self.failures:
                return
            world = self.world_of(doc)

    def undo_check(self, i, before, after, note="", suite_before=None):
        """One U gives back the drawing before the step, one REDO the drawing
        after it (`note` says how the step ended, when it ended early); the
        suite's own records read from the drawing file too (groups, dimension
        links: `suite_before` those before the step, self.last_suite after)."""
        if "undo" not in self.enabled:
            return
        out = self.host.run(["_u"])
        said = " ".join(l.strip() for l in out.splitlines()[1:] if l.strip())[:80]
        undone, _, _ = self.export()
        self.compare("undo", i, before, undone, f"{note}one U (which said {said!r}) did not give back the drawing "
                     "before the step")
        self.compare_suite(i, suite_before, f"{note}one U did not give back the suite's records before the step")
        out += self.host.run(["_redo"])
        redone, _, _ = self.export()
        self.compare("undo", i, after, redone, "one REDO did not give back the drawing after the step")
        self.compare_suite(i, self.last_suite, "one REDO did not give back the suite's records after the step")

    def compare_suite(self, i, expected, what, invariant="undo", settings=False):
        """The suite's records of the drawing as it is now (WBLOCK *) against
        `expected` (None: not known, nothing compared)."""
        if expected is None:
            return
        dwg = self.written()
        if dwg is None:
            return
        if self.on_undo_records:
            self.on_undo_records(dwg)
            # The file changed is no drawing written by the host any more.
            self.last_written = None
        self.checks += 1
        diffs = cvdwg.record_differences(expected, cvdwg.suite_records(dwg, settings))
        if diffs:
            self.fail(invariant, i, f"{what}: " + "; ".join(diffs[:6]) + (" ..." if len(diffs) > 6 else ""))

    def proj(self, name):
        return os.path.join(self.root, "drives", "c", "proj", name)

    def part_list_lines(self, step):
        os.makedirs(self.proj(""), exist_ok=True)
        lines = list(step.lines)
        # SAVEAS asks before it replaces a file other than the drawing's own.
        if os.path.exists(self.proj("Teile.dwg")) and not self.named_part_list:
            lines.insert(2, "_yes")
        self.named_part_list = True
        return lines

    def part_list_check(self, i, doc):
        """The spreadsheet's part list counts the parts the drawing holds
        (see `listed_parts`)."""
        self.checks += 1
        # The drawing was saved as Teile.dwg before its lists were exported.
        saved = self.proj("Teile.dwg")
        purged = purged_markers(doc, cvdwg.groups(saved)) if os.path.exists(saved) else frozenset()
        parts = listed_parts(doc, doc.modelspace(), purged=purged)
        xls = self.proj("Teile.xls")
        if not parts and not os.path.exists(xls):
            return
        if self.on_part_list:
            self.on_part_list(xls)
        try:
            # The spreadsheet program writes the workbook in the newer format under the older name.
            with open(xls, "rb") as f:
                book = openpyxl.load_workbook(f)
            rows = [[c.value for c in row] for row in book["St\u00fcckliste"].iter_rows(min_row=2, max_col=4)]
        except (OSError, KeyError, ValueError, zipfile.BadZipFile) as e:
            self.fail("groups", i, f"no part list to read: {e}")
            return
        for m in part_list_findings(rows, parts):
            self.fail("groups" if m.startswith("the part list counts") else "lists", i, m)

    def lists_check(self, i, doc):
        """The part list and position list the program writes of the drawing
        as it is (WBLOCK * opened in a side host of the session, both lists
        exported to its workbook beside it) agree with the drawing: one
        part-list row for each kind of part with its count, one position-list
        row for each part and each balloon, nothing for a group that is no
        part (a user's group around parts, a frame with attributes)."""
        if "lists" not in self.enabled:
            return
        dwg = self.written()
        if dwg is None:
            return
        parts = listed_parts(doc, doc.modelspace(), purged=purged_markers(doc, cvdwg.groups(dwg)))
        shown = balloons(doc, doc.modelspace())
        self.listed += 1
        # One lists' host for the session, which goes on to the next session.
        host, self.list_host = self.list_host, None
        if host is None and self.pool:
            host = self.pool.take("list")
        if host is None:
            if self.pool:
                root = self.pool.root()
            else:
                root = os.path.join(self.dir, "list-root")
                if not os.path.exists(root):
                    shutil.copytree(self.template or self.root, root, symlinks=True,
                                    ignore=shutil.ignore_patterns("ipc"))
            host = Host(self.bindir, root, None, self.timeout)
        # The drawings are named by the host's count, not the session's: a
        # workbook of an earlier session's drawing stays open in its
        # spreadsheet program.
        host.listed = getattr(host, "listed", 0) + 1
        proj = os.path.join(host.root, "drives", "c", "proj")
        os.makedirs(proj, exist_ok=True)
        name = f"L{host.listed}"
        shutil.copyfile(dwg, os.path.join(proj, name + ".dwg"))
        # The attribute extract of the balloons (cv 1003 15), written anew.
        stuli = os.path.join(host.root, "drives", "c", "Users", "corvane", "Documents", "stuli.txt")
        if os.path.exists(stuli):
            os.remove(stuli)
        try:
            out = host.run(["_open", f"C:\\proj\\{name}.dwg", "CRVNPOSLIST", "CRVNPARTLIST", "cv 1003 15 x", "^C",
                            "XLSAVE"])
            host.run(["_close", "_n"])
            report = host.sanitizer_report()
            if report:
                self.fail("health", i, f"sanitizer (in the lists' side host): {report}")
                host.close()
            elif host.listed % 10 == 0:
                # Each workbook stays open in the spreadsheet program and is
                # saved again by every XLSAVE: a new host now and then.
                host.close()
            else:
                host, self.list_host = None, host
        finally:
            if host is not None and host.proc.poll() is None:
                host.close()
        xls = os.path.join(proj, name + ".xls")
        if not os.path.exists(xls):
            if parts or shown:
                self.fail("lists", i, f"the lists of a drawing with {len(parts)} part(s) and {len(shown)} balloon(s) "
                          "wrote no workbook: " + out[-300:].replace("\n", " | "))
            return
        if self.on_part_list:
            self.on_part_list(xls)
        if self.on_stuli and os.path.exists(stuli):
            self.on_stuli(stuli)
        self.checks += 1
        try:
            with open(stuli, encoding="cp1252") as f:
                extract = f.read().splitlines()
        except OSError as e:
            extract = None
            self.fail("lists", i, f"the balloons' extract stuli.txt was not written: {e}")
        try:
            with open(xls, "rb") as f:
                book = openpyxl.load_workbook(f)
            part_rows = [[c.value for c in row] for row in book["St\u00fcckliste"].iter_rows(min_row=2, max_col=4)]
            position_rows = [[c.value for c in row] for row in
                             book["Positionsliste"].iter_rows(min_row=2, max_col=7)]
        except (OSError, KeyError, ValueError, zipfile.BadZipFile) as e:
            self.fail("lists", i, f"no lists to read: {e}")
            return
        found = part_list_findings(part_rows, parts) + position_list_findings(position_rows, parts, shown)
        if extract is not None:
            found += extract_findings(extract, doc)
        for m in found:
            self.fail("lists", i, m)

    def side_host(self):
        """The session's side host, else one another session left (in a
        fresh drawing, the files this session names taken out of its
        drives), else a new one: each side run starts no process of its own."""
        host, self.side = self.side, None
        if host is None and self.pool:
            host = self.pool.take("side")
            for path in named_files(self.fixed, host.root) if host else ():
                if os.path.isfile(path):
                    os.remove(path)
        if host is None:
            if self.pool:
                # One the pool may keep: its root outlives this session's folder.
                root = self.pool.root()
            else:
                root = os.path.join(self.dir, "side-root")
                shutil.copytree(self.template or self.root, root, symlinks=True, ignore=shutil.ignore_patterns("ipc"))
            host = Host(self.bindir, root, None, self.timeout)
        return host

    def opened_aside(self, i, dwg):
        """The drawing file `dwg` opened in the side host, a process that did
        not write it, and exported there: its normal form. The side host
        goes on in a fresh drawing (ended where its end or run reports a
        finding)."""
        host = self.side_host()
        try:
            host.opened = getattr(host, "opened", 0) + 1
            proj = os.path.join(host.root, "drives", "c", "proj")
            os.makedirs(proj, exist_ok=True)
            name = f"R{host.opened}"
            shutil.copyfile(dwg, os.path.join(proj, name + ".dwg"))
            self.snaps += 1
            dxf = self.path(f"s{self.snaps:04d}.dxf")
            out = host.run(["_open", f"C:\\proj\\{name}.dwg", "_dxfout", dxf])
            if not os.path.exists(dxf):
                raise Hang(f"DXFOUT of the drawing opened aside wrote nothing: {out[-500:]}")
            report = host.sanitizer_report()
            if report:
                self.fail("health", i, f"sanitizer (in the side host that opened the drawing): {report}")
            else:
                host.run(["_close", "_n"])
                host, self.side = None, host
            return drawing.normal_form(dxf)
        finally:
            if host is not None:
                host.close()

    def ucs_check(self, i, step, world, dxf):
        """The placing step run in a side session under the same UCS (made
        there from its origin and axes) and in the world makes the same
        entities as here. Where the UCS's Z axis is the world's, the world
        run types the transformed points and makes the same entities tag for
        tag. Where it is not (a UCS turned about X or Y: tilted, or turned
        over), the world run types the points as they stand, and its
        entities moved by the UCS's transformation are the same shapes: a
        circle in a tilted UCS lies in the UCS's plane, and an arc drawn
        counter-clockwise in a UCS turned over runs clockwise in the world,
        which no world step at the transformed points gives."""
        if "ucs" not in self.enabled:
            return
        o, x, y = world.ucs
        # A joint is built in the UCS's plane as one block reference carried
        # into the UCS (its height from the UCS, not from the typed points), so
        # it is compared as the world's joint carried by the UCS, in every UCS.
        turned = abs(x[0] * y[1] - x[1] * y[0] - 1) > 1e-9 or step.name.startswith("joint")
        side = os.path.join(self.dir, f"side{i}")
        os.makedirs(side, exist_ok=True)
        # One side host for the session's checks, each in a fresh drawing.
        host = self.side_host()
        try:
            a, b = os.path.join(side, "ucs.dxf"), os.path.join(side, "world.dxf")
            host.run(ucs_lines(world.ucs) + step.lines + ["_ucs", "_w", "_dxfout", a])
            lines = step.lines if turned else step.in_world()
            if self.ucs_shift:
                lines = shifted(lines, step.typed if turned else step.world, self.ucs_shift)
            # A step that picks what it drew would pick the UCS run's
            # entities, which lie where the world run's do: they go first.
            clear = ["_erase", "_all", ""] if step.drawn else []
            host.run(clear + lines + ["_dxfout", b])
            report = host.sanitizer_report()
            if report:
                self.fail("health", i, f"sanitizer (in the side run of the UCS check): {report}")
            else:
                host.fresh_drawing()
                host, self.side = None, host
        finally:
            if host is not None:
                host.close()
        self.checks += 1
        first = drawing.entities(drawing.normal_form(a))
        whole = drawing.normal_form(b)
        second = {k: v for k, v in drawing.entities(whole).items() if k not in first}
        # A block that the first run made and the second run's entities use
        # too is made once in a drawing (the block of a group's marker, made
        # with its first group): what it holds is the first run's alone.
        used = {v for body in second.values() if body[0] == (0, "INSERT") for c, v in body if c == 2}
        shared = drawing.block_entities(whole, used)
        first = {k: v for k, v in first.items() if k not in shared}
        tol = 1e-6 * drawing.size_of(whole)
        if turned:
            made, moved = ezdxf.readfile(a), ezdxf.readfile(b)
            ucs = UCS(origin=o, ux=x, uy=y)
            kept = [e for e in moved.modelspace() if ("O", e.dxf.handle) in second]
            for e in kept:
                e.transform(ucs.matrix)
            # A joint is one block reference: compared as shapes, which know
            # references and their attributes.
            # Its attribute definitions, shown nowhere, are alike in both runs,
            # so the world run's are among those left out above: neither
            # side's is compared.
            if step.name.startswith("joint"):
                diffs = drawing.same_shapes([e for e in made.modelspace() if e.dxftype() != "ATTDEF"],
                                            [e for e in kept if e.dxftype() != "ATTDEF"], tol)
            else:
                diffs = drawing.same_geometry(list(made.modelspace()), kept, tol)
        else:
            diffs = drawing.same_entities(list(first.values()), list(second.values()), tol)
        if diffs:
            self.fail("ucs", i, f"{step.name} in the UCS ({describe_ucs(world.ucs)}) and in the world differ: "
                      + "; ".join(diffs[:4]))

    def reopen(self, i, current):
        """Saved, closed, and opened in a new process: the same drawing; so is
        the whole drawing written with WBLOCK * and opened. (The host reads
        no DXF: OPEN takes drawings only and there is no DXFIN; what DXFOUT
        writes is read back by the checks, with ezdxf, after every step.)"""
        self.reopens += 1
        whole = self.written()
        # A save leaves out the dimension reactors whose watched entity or
        # dimension is gone (their erased flag set, or naming no dimension,
        # as an erased one is written): dead links, sound to drop. So does the
        # opening with a chain's reactor whose members are all gone (erased,
        # as an arrayed copy of a chain member that was erased again): it
        # drops the null members and, the chain left empty, the reactor; the
        # chains that keep a member stay. What the links of the reopened
        # drawing hold is checked there.
        dead = set()
        moved = ()
        if whole:
            dead = {f"{h:X}" for h, link in cvdwg.dimension_links(whole).items()
                    if link[-1] is True or (link[0] == "ent" and not link[1])
                    or (link[0] == "dim" and not link[1] and not link[2])
                    or (link[0] == "cont" and not any(link[1]))
                    or (link[0] == "nc" and not any(link[1]) and not any(link[2]))}
            # Opening a drawing purges its empty groups (those left holding
            # nothing but their origin marker and part reference, as after
            # their last member was erased or made part of another group),
            # with a report: the purge's own work, no loss. The keys of the
            # groups that stay are kept.
            purged = purged_groups(current, cvdwg.groups(whole))
            current = drawing.without(current, dead | purged)
            # What the purge removes no longer counts in the drawing's
            # extents (an origin marker copied far off is a group of its own):
            # they are the opened drawing's to say.
            if purged:
                moved = ("$EXTMIN", "$EXTMAX")
        dwg = self.path(f"saved{self.reopens}.dwg")
        out = self.host.run(["_saveas", dwg])
        self.host.close()
        # Its end may report what it leaked (a host another session used, too).
        report = self.host.sanitizer_report()
        if report:
            self.fail("health", i, f"sanitizer: {report}")
        if not os.path.exists(dwg):
            self.fail("files", i, "SAVEAS wrote no drawing: " + out[-300:])
            raise Hang("no drawing to reopen")
        if self.on_saved:
            self.on_saved(dwg)
        if whole:
            written = drawing.without(self.opened_aside(i, whole), dead)
            self.compare("files", i, current, written, "the drawing written with WBLOCK * and opened differs",
                         ignore=moved)
        self.start(dwg)
        if self.twin:
            self.twin = self.saved_and_opened(self.twin, self.path(f"twin{self.reopens}.dwg"), self.twin.root)
        opened, dxf, text = self.export()
        self.compare("files", i, current, drawing.without(opened, dead), "the drawing saved and opened again differs",
                     ignore=moved)
        if whole and "files" in self.enabled:
            # The suite's settings (scale, layers, counters), which the DXF
            # does not show, come back as they were saved.
            settings = {h: r for h, r in cvdwg.suite_records(whole).items() if r[0] in cvdwg.SETTINGS}
            again = self.written()
            if again:
                self.checks += 1
                now = {h: r for h, r in cvdwg.suite_records(again).items() if r[0] in cvdwg.SETTINGS}
                diffs = cvdwg.record_differences(settings, now)
                if diffs:
                    self.fail("files", i, "the suite's settings saved and opened again differ: " + "; ".join(diffs))
        doc = self.check_drawing(i, dxf, text)
        return opened, doc


def _unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def _axes(x, toward):
    """Axes x and y of a UCS: x as given, y the part of `toward` square to it."""
    x = _unit(x)
    d = sum(a * b for a, b in zip(x, toward))
    return x, _unit(tuple(t - d * a for t, a in zip(toward, x)))


class Frame:
    """The UCS and drawing scale a whole session runs in, for the UCS
    invariant of every step: the session's twin runs the same steps in the
    world, typing every point as the session types it in the UCS, and after
    every step the session's drawing is the twin's moved by the UCS's
    matrix. The UCSs: turned about Z, about X by 90 (a front view), about Y,
    tilted by three points out of every world plane, and moved with its
    origin off z 0; each with a drawing scale."""

    c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
    KINDS = {
        "about Z": ((0.0, 0.0, 0.0), (c, s, 0.0), (-s, c, 0.0)),
        "front view": ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0)),
        "about Y": ((0.0, 0.0, 0.0), (c, 0.0, s), (0.0, 1.0, 0.0)),
        "tilted": ((0.0, 0.0, 0.0),) + _axes((2.0, 1.0, 1.0), (-1.0, 2.0, 1.5)),
        "moved off z 0": ((40.0, -25.0, 12.0), (c, s, 0.0), (-s, c, 0.0)),
    }
    SCALES = ("1", "5", "0.5")

    def __init__(self, name, scale):
        self.name, self.scale = name, scale
        self.ucs = self.KINDS[name]

    @staticmethod
    def drawn(seed):
        """One session in three runs in a frame, drawn from its seed apart
        from its steps."""
        rng = random.Random(f"frame {seed}")
        if rng.random() >= 1 / 3:
            return None
        return Frame(rng.choice(sorted(Frame.KINDS)), rng.choice(Frame.SCALES))

    @staticmethod
    def of(d):
        if not d:
            return None
        return d if isinstance(d, Frame) else Frame(d["name"], d["scale"])

    def to_json(self):
        return {"name": self.name, "scale": self.scale}

    def scale_lines(self):
        return ["cv 1006 0 x", self.scale, "^C"]


def moved_point(line, by):
    """A typed point moved by `by` (x, y); any other line as it is."""
    if not isinstance(line, str) or not TYPED_POINT.match(line):
        return line
    c = [float(v) for v in line.split(",")]
    return ",".join(fmt(v + (by[k] if k < len(by) else 0)) for k, v in enumerate(c))


def purged_groups(form, groups):
    """What the purge at a drawing's opening removes, as hex handles: each
    group below the root (walked children first) that is left with no entry
    but its record, whose members are none but its origin marker and part
    reference, with the record and those markers and what they own (their
    attributes). `form` is the normal form of the drawing, `groups` its
    records as `cvdwg.groups` reads them."""
    entries = {key[1]: [v for c, v in body if c in (350, 360)]
               for key, body in form.items() if key[0] == "O" and body and body[0] == (0, "DICTIONARY")}
    named = next((h for h, body in form.items() if h[0] == "O" and body and body[0] == (0, "DICTIONARY")
                  and (330, "0") in body), None)
    body = form.get(named, ()) if named else ()
    keys = [v for c, v in body]
    root = keys[keys.index("CV_ROOTGROUP_DICT") + 1] if "CV_ROOTGROUP_DICT" in keys else None
    removed = set()

    def empty(handle, depth=0):
        left = []
        for child in entries.get(handle, []):
            if child in entries and depth < 64 and empty(child, depth + 1):
                removed.add(child)
                continue
            left.append(child)
        if not left:
            return True
        record = groups.get(int(left[0], 16)) if len(left) == 1 else None
        if record is None:
            return False
        members, _, origin, part = record
        members = [m for m in members if m]
        markers = {m for m in (origin, part) if m}
        if len(members) >= 3 or not set(members) <= markers:
            return False
        removed.add(left[0])
        removed.update(f"{m:X}" for m in members)
        return True

    if root:
        for child in entries.get(root, []):
            if child in entries and empty(child):
                removed.add(child)
    # A marker erased takes what it owns with it: its attributes and their end.
    if removed:
        removed |= {key[1] for key, body in form.items() if key[0] == "O" and invariants._owner(body) in removed}
    return removed


def shifted(lines, points, by):
    """The lines of a placing step with each of its `points` (typed texts or
    world points) moved by `by` (a planted fault of the tester's own tests)."""
    swap = {}
    for p in points:
        # Typed texts have six decimals, world points the twelve of Step.in_world.
        c, places = ([float(v) for v in p.split(",")], 6) if isinstance(p, str) else (list(p), 12)
        swap[",".join(fmt(v, places) for v in c)] = ",".join(fmt(v + d, places) for v, d in zip(c, by))
    return [swap.get(line, line) for line in lines]


def ucs_lines(ucs):
    """The UCS command that makes the UCS of origin and axes `ucs` (from the
    world): its origin, a point on its X axis and one in its XY plane, far
    out, so that the axes typed with six decimals keep their direction."""
    o, x, y = ucs

    def at(d):
        return ",".join(fmt(o[k] + 1000 * d[k]) for k in range(3))
    return ["_ucs", "_3", ",".join(fmt(c) for c in o), at(x), at(y)]


def describe_ucs(ucs):
    """A UCS in words: its origin and axes."""
    o, x, y = ucs

    def text(p):
        return "(" + ", ".join(fmt(c) for c in p) + ")"
    return f"origin {text(o)}, X axis {text(x)}, Y axis {text(y)}"


def own_host(steps, frame=None):
    """Whether a session needs a host of its own, not one another session
    left: one with steps that write the part list (the spreadsheet program
    keeps the workbooks it opened). The files a session names are taken
    out of a shared host's drives before it runs (named_files)."""
    return any(s.kind == "partlist" for s in steps or ())


# A file on a drive of the host, as a step types it: "C:\S123.dwg", alone
# or at the end of a request ("cv 1003 6 C:\S123.dwg").
NAMED_FILE = re.compile(r"(?:^|\s)([A-Za-z]):\\([^\s]+)$")


def named_files(steps, root):
    """The files the steps name, in the root's drives: a host another
    session used may hold one that session wrote, and would ask whether to
    replace it, or read it where a fresh host finds none."""
    out = []
    for step in steps or ():
        for line in step.lines:
            m = NAMED_FILE.search(line) if isinstance(line, str) else None
            if m:
                out.append(os.path.join(root, "drives", m.group(1).lower(), *m.group(2).split("\\")))
    return out


def scratch():
    """Where the sessions' folders go: a memory file system where the machine
    has one (the host makes every file it writes durable, which costs
    nothing there), else the temporary folder."""
    shm = "/dev/shm"
    if os.path.isdir(shm) and os.access(shm, os.W_OK | os.X_OK):
        st = os.statvfs(shm)
        if st.f_bavail * st.f_frsize > 2 << 30:
            return shm
    return None


def prepared_root(bindir, base):
    """A machine root set up once (the installation laid out, the modules'
    first start done), which each session copies: a fresh set-up costs
    seconds that a copy does not."""
    root = os.path.join(base, "template-root")
    if not os.path.exists(root):
        host = Host(bindir, root, timeout=300)
        try:
            host.run([])
        finally:
            host.close()
    return root
