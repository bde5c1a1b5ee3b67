"""Standard parts and bolted joints with the whole suite loaded, edited as a
drafter edits them: unchanged and changed, twice; after a move; through the
plug-in's own edit command on the part's marker or a pick on the part. Every
edit leaves one part, where it was; the properties lift the whole part; one
U takes back each step."""

import math

import harness
from test_kelmonda_groups import BOLTED, ELEM, JOINT, PART, GroupsTest, markers, midpoint, segments, setup


def groups_around(doc, entity):
    """The names of the suite's groups that hold the entity, its own first
    and then each one around it ("" for none)."""
    db = doc.entitydb
    names = []
    records = [db.get(r) for r in (entity.reactors.get() if entity.reactors else [])]
    record = next((r for r in records if r is not None and "GROUP" in r.dxftype().upper()), None)
    group = db.get(record.dxf.owner) if record is not None else None
    for _ in range(64):
        parent = db.get(group.dxf.owner) if group is not None else None
        if parent is None or parent.dxftype() != "DICTIONARY":
            break
        key = next((k for k, v in parent.items() if getattr(v, "dxf", None) and v.dxf.handle == group.dxf.handle), "")
        if not key.startswith("$CV$"):
            break
        names.append(key[8:])
        group = parent
    return names


class KelmondaGroupEdits(GroupsTest):
    prefix = "cv-e2e-kelmonda-group-edits-"

    def test_edits_leave_parts_and_joints_where_they_are(self):
        # (name, scale, UCS, what is placed, what is done to it before, the
        # edit): a pick is the middle of the longest line of what is placed.
        move = ["cv 1006 39 1", "cv 1004 0 x", "{pick}", "0,0", "100,50", "@10,0", "^C"]
        unchanged = ["cv 1000 101 x", "{pick}", "ok", "ok", "{pick}", "ok", "ok", "^C"]
        changed = ["cv 1000 101 x", "{pick}", "ok", "set edb1 60", "ok", "{pick}", "ok", "set edb1 40", "ok", "^C"]
        joint = ["cv 1000 101 x", "{pick}", "ok", "^C", "cv 1000 101 x", "{pick}", "ok", "^C"]
        cases = [
            ("part unchanged twice", 1.0, 0, PART, [], unchanged),
            ("part unchanged twice at 1:5 in a UCS", 5.0, 30, PART, [], unchanged),
            ("part changed and back at 2:1", 0.5, 0, PART, [], changed),
            ("joint edited twice at 1:5 in a UCS", 5.0, 30, BOLTED, [], joint),
            ("moved joint edited twice", 1.0, 0, BOLTED, move, joint),
            ("part through the plug-in's edit", 1.0, 0, PART, [], ["(C:fKelmondaEdit (entlast))", "ok", "ok"]),
            ("part picked for the plug-in's edit at 1:5", 5.0, 0, PART, [], ["(C:fKelmondaEdit)", "{pick}", "ok", "ok"]),
            ("joint through the plug-in's edit", 1.0, 0, BOLTED, [], ["(C:fKelmondaEdit (entlast))", "ok"]),
        ]
        for name, scale, ucs, placed, before_edit, edit in cases:
            with self.subTest(name):
                _, before = self.drawing(setup(scale, ucs) + placed, "placed")
                longest = max(segments(before, ucs), key=lambda s: math.dist(*s))
                lines = setup(scale, ucs) + placed + [line.format(pick=midpoint(longest)) for line in before_edit]
                if before_edit:
                    longest = tuple((x + 100, y + 50) for x, y in longest)
                    _, before = self.drawing(lines, "before")
                lines += [line.format(pick=midpoint(longest)) for line in edit]
                out, after = self.drawing(lines, "after")
                self.assertEqual(segments(after, ucs), segments(before, ucs), out[-3000:])
                # The edit ran, on the part's own answers.
                shown = 'edb1  edit_box "Eingabe" = "40"' if placed is PART else "Joint-Editor"
                self.assertIn(shown, out.split("Editor", 1)[-1])
                app = ELEM if placed is PART else JOINT
                self.assertEqual(len(markers(after, app)), 1, "one part stays")
                self.assertEqual([e for e in after.modelspace().query("INSERT") if not e.dxf.name.startswith("CV_GRP")],
                                 [], "no loose part")

    def test_properties_lift_the_whole_part_and_edit_its_attributes(self):
        # (name, scale, UCS, what is placed, the properties command, the
        # lift of every line): a pick is the middle of the longest line.
        cases = [
            ("part through the plug-in's command", 1.0, 0, PART,
             ["(C:fKelmondaProp (entlast))", "set regionedb 25", "ok"], 0.25),
            ("part picked at 1:5 in a UCS", 5.0, 30, PART, ["(C:fKelmondaProp)", "{pick}", "set regionedb -5", "ok"],
             -0.05),
            ("joint picked", 1.0, 0, BOLTED, ["(C:fKelmondaProp)", "{pick}", "set regionedb -50", "ok"], -0.5),
            ("part lifted and undone", 1.0, 0, PART, ["(C:fKelmondaProp (entlast))", "set regionedb 25", "ok", "_u"],
             0.0),
            ("part's attributes", 1.0, 0, PART,
             ["(C:fKelmondaProp)", "{pick}", "press attribs", "Schraube X", "M8x40", "ISO 4017"], 0.0),
        ]

        def heights(doc):
            return sorted(round(line.dxf.start.z, 6) for line in doc.modelspace().query("LINE"))

        for name, scale, ucs, placed, props, lift in cases:
            with self.subTest(name):
                _, before = self.drawing(setup(scale, ucs) + placed, "placed")
                longest = max(segments(before, ucs), key=lambda s: math.dist(*s))
                lines = setup(scale, ucs) + placed + [line.format(pick=midpoint(longest)) for line in props]
                out, after = self.drawing(lines, "after")
                self.assertEqual(segments(after, ucs), segments(before, ucs), out[-3000:])
                self.assertEqual(heights(after), [round(z + lift, 6) for z in heights(before)], out[-3000:])
                app = ELEM if placed is PART else JOINT
                found = markers(after, app)
                self.assertEqual(len(found), 1, "one part stays")
                self.assertEqual([e for e in after.modelspace().query("INSERT") if not e.dxf.name.startswith("CV_GRP")],
                                 [], "no loose part")
                if "press attribs" in props:
                    self.assertEqual({a.dxf.tag: a.dxf.text for a in found[0].attribs}["BEZEICHNUNG"], "Schraube X")

    def test_one_u_takes_back_each_step(self):
        # (name, what is there before, the step): one U after the step
        # leaves the lines and markers as they were before it.
        move = ["cv 1006 39 1", "cv 1004 0 x", "120,46", "0,0", "0,100", "@10,0", "^C"]
        cases = [
            ("a part placed", [], PART),
            ("a joint placed", [], BOLTED),
            ("a part edited and changed", PART, ["cv 1000 101 x", "120,46", "ok", "set edb1 60", "ok", "^C"]),
            ("a part moved", PART, move),
            ("a joint edited", BOLTED, ["cv 1000 101 x", "20,5", "ok", "^C"]),
            ("a joint's properties", BOLTED, ["(C:fKelmondaProp)", "20,5", "set regionedb 20", "ok"]),
            ("a joint moved at 1:2", ["cv 1006 39 1", "cv 1006 0 x", "2"] + BOLTED,
             ["cv 1004 0 x", "20,5", "0,0", "40,40", "100,40", "^C"]),
        ]

        def state(doc):
            inserts = sorted((e.dxf.name.startswith("CV_GRP"), tuple(round(c, 6) for c in e.dxf.insert))
                             for e in doc.modelspace().query("INSERT"))
            # The filled faces: the corners of each polyface mesh.
            faces = sorted(tuple(tuple(round(c, 4) + 0.0 for c in v.dxf.location) for v in mesh.vertices
                                 if v.is_poly_face_mesh_vertex)
                           for mesh in doc.modelspace().query("POLYLINE") if mesh.is_poly_face_mesh)
            return segments(doc), inserts, faces

        for name, before_step, step in cases:
            with self.subTest(name):
                setup_lines = ["_line -50,-50 -40,-50 "] + before_step
                _, before = self.drawing(setup_lines, "before")
                out, after = self.drawing(setup_lines + step + ["_u"], "after")
                self.assertEqual(state(after), state(before), out[-3000:])

    def test_a_joint_block_edited_in_a_users_group_stays_in_it_across_a_save(self):
        # The joint made a block, that block made the group "Teil1", then
        # edited by the plug-in's pick or the suite's group edit: the new
        # joint takes the old one's place in "Teil1", which therefore is not
        # left empty and purged when the drawing is opened again.
        palette = "Corvane 2024  Gruppeneditor"
        grouped_block = BOLTED + ["UIACTION", palette, "expand 200 0", "UIACTION", palette,
                                  "rclick 200 0/Schraubverbindung", "choose 32783",
                                  "cv 1000 5 x", "0,0", "^C", "cv 1002 2 arg", "Teil1", "^C"]
        edits = [("the plug-in's edit", ["(C:fKelmondaEdit)", "0,0", "select sizelist 2", "ok"]),
                 ("the group edit", ["cv 1000 101 x", "0,0", "select sizelist 2", "ok", "^C"])]
        for name, edit in edits:
            with self.subTest(name):
                saved = self.path("edited.dwg")
                out, _ = self.drawing(grouped_block + edit, "edited", save=saved)
                self.assertIn("Joint-Editor", out)
                out, after = self.drawing([], "reopened", open_file=saved)
                joints = [e for e in after.modelspace().query("INSERT") if e.has_xdata(JOINT)]
                self.assertEqual(len(joints), 1, out[-3000:])
                self.assertIn("Teil1", groups_around(after, joints[0]), out[-3000:])

    def test_a_part_in_a_users_group_made_a_block_and_back_stays_in_it_across_a_save(self):
        # A screw grouped as "Teil2", its part group made a group block by
        # the palette, that block then made a group again by the work list's
        # pick: each time what replaces the part takes its place in "Teil2",
        # which therefore is not left empty and purged when the drawing is
        # opened again.
        palette = "Corvane 2024  Gruppeneditor"
        screw = ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 2", "ok",
                 "set edb1 35", "ok", "0,90", "0"]
        grouped = screw + ["cv 1000 5 x", "11.666667,85", "^C", "cv 1002 2 arg", "Teil2", "^C"]
        to_block = ["UIACTION", palette, "expand 200 0", "UIACTION", palette, "expand 200 0/Teil2", "UIACTION",
                    palette, "rclick 200 0/Teil2/Sechskantschraube_ISO_4017_M10x35", "choose 32783"]
        to_group = ["cv 1002 0 x", "^C", "cv 1002 17 arg", "11.666667,85", "", "^C"]

        def part_blocks(doc):
            return [e for e in doc.modelspace().query("INSERT") if e.dxf.name.startswith("$KELMON")]

        cases = [("made a block", to_block, 1, ["Teil2"]),
                 ("made a block and a group again", to_block + to_group, 0,
                  ["Sechskantschraube_ISO_4017_M10x35", "Teil2"])]
        for name, steps, blocks, around in cases:
            with self.subTest(name):
                saved = self.path("converted.dwg")
                self.drawing(grouped + steps, "converted", save=saved)
                out, after = self.drawing([], "reopened", open_file=saved)
                self.assertEqual(len(part_blocks(after)), blocks, out[-3000:])
                held = part_blocks(after) or markers(after, ELEM)
                self.assertEqual(len(held), 1, out[-3000:])
                self.assertEqual(groups_around(after, held[0]), around, out[-3000:])

    def test_a_joints_screw_made_a_block_is_edited_as_the_screw_and_lets_go_on_cancel(self):
        # The joint's screw made a block through the palette: a pick on it
        # edits that screw alone with the part dialog. A cancelled length
        # request brings the part dialog back, whose cancel ends the edit
        # and gives the command line back; a finished edit puts the new
        # screw in the joint's group. Both hold across a save.
        palette = "Corvane 2024  Gruppeneditor"
        to_block = ["UIACTION", palette, "expand 200 0", "UIACTION", palette, "expand 200 0/Schraubverbindung",
                    "UIACTION", palette, "rclick 200 0/Schraubverbindung/Sechskantschraube_ISO_4017_M10x52.4",
                    "choose 32783"]
        cases = [("cancelled", ["cv 1000 101 x", "20,-5", "select valuelist 2", "ok", "^C", "^C", "^C"], "M10x52.4"),
                 ("changed", ["cv 1000 101 x", "20,-5", "select valuelist 2", "ok", "set edb1 60", "ok", "^C"],
                  "M12x60")]
        for name, edit, size in cases:
            with self.subTest(name):
                saved = self.path("edited.dwg")
                out, _ = self.drawing(BOLTED + to_block + edit + ["_line 0,100 30,100 "], "edited", save=saved)
                self.assertNotIn("Joint-Editor", out, out[-3000:])
                out, after = self.drawing([], "reopened", open_file=saved)
                screws = [e for e in after.modelspace().query("INSERT") if e.has_xdata(ELEM)
                          and any(a.dxf.text.startswith("M1") and "x" in a.dxf.text for a in e.attribs)]
                self.assertEqual([a.dxf.text for e in screws for a in e.attribs if a.dxf.tag.startswith("GR")],
                                 [size], out[-3000:])
                self.assertEqual(groups_around(after, screws[0])[-1:], ["Schraubverbindung"], out[-3000:])
                self.assertIn(((0.0, 100.0), (30.0, 100.0)), segments(after), out[-3000:])

    def test_a_part_block_on_a_locked_layer_is_left_alone_across_a_save(self):
        # The joint's screw made a block on layer 0, which is then locked (as
        # the current layer, or beside another current one): its edit by the
        # group edit or the plug-in's pick, and its properties, say so, open
        # no dialog and leave the one screw as it was (not a new one beside
        # it, not at another level). The
        # dialog's answers are typed as a user who expects it would, so that
        # a dialog that opens takes them: where none opens, the command line
        # refuses them (the script's status then tells that error, so the
        # drawing is saved by SAVEAS in the script).
        palette = "Corvane 2024  Gruppeneditor"
        to_block = ["UIACTION", palette, "expand 200 0", "UIACTION", palette, "expand 200 0/Schraubverbindung",
                    "UIACTION", palette, "rclick 200 0/Schraubverbindung/Sechskantschraube_ISO_4017_M10x52.4",
                    "choose 32783"]
        locks = [("locked current layer", ["_-layer", "_lo", "0", ""]),
                 ("locked beside the current layer", ["_-layer", "_m", "L1", "_lo", "0", ""])]
        answers = ["select valuelist 2", "ok", "set edb1 60", "ok", "^C", "^C", "^C"]
        edits = [("group edit", ["cv 1000 101 x", "20,-5"] + answers),
                 ("plug-in's edit", ["(C:fKelmondaEdit)", "20,-5"] + answers),
                 ("plug-in's properties", ["(C:fKelmondaProp)", "20,-5", "set regionedb 12", "ok", "^C"])]
        for k, ((lock_name, lock), (edit_name, edit)) in enumerate([(lk, ed) for lk in locks for ed in edits]):
            with self.subTest(f"{edit_name} on a {lock_name}"):
                saved = self.path(f"locked-{k}.dwg")
                script = self.script("locked.scr", BOLTED + to_block + lock + edit + ["_saveas", saved])
                r = self.cvhost(self.modules + ["--script", script])
                out = r.stdout + r.stderr
                self.assertNotIn("Fatal error", out)
                # What the edit said, after the palette's conversion.
                said = out[out.rfind("choose 32783"):]
                out, after = self.drawing([], "reopened", open_file=saved)
                # The screw: its block reference, or its group's marker where
                # the reopened drawing made the block a group again.
                screws = [e for e in after.modelspace().query("INSERT") if e.has_xdata(ELEM)
                          and any(a.dxf.text.startswith("M1") and "x" in a.dxf.text for a in e.attribs)]
                self.assertEqual([(e.dxf.layer, [a.dxf.text for a in e.attribs if a.dxf.tag.startswith("GR")],
                                   round(e.dxf.insert.z, 6)) for e in screws], [("0", ["M10x52.4"], 0.02)],
                                 said[-3000:])
                self.assertIn("Element on locked layer 0!", said, said[-3000:])
                self.assertNotIn('Dialog "Kelmonda" action: s', said, said[-3000:])

    def test_an_edited_part_keeps_the_name_its_group_was_given_across_a_save(self):
        # (name, what is placed, the pick on it, the edit, the name its group
        # is given before the edit or None, the name expected after): a part
        # group the user renamed keeps that name; one never renamed is named
        # as the edited part now is.
        joint_edit = ["(C:fKelmondaEdit)", "{pick}", "select sizelist 2", "ok"]
        group_edit = ["cv 1000 101 x", "{pick}", "select sizelist 2", "ok", "^C"]
        part_edit = ["(C:fKelmondaEdit)", "{pick}", "ok", "set edb1 60", "ok"]
        cases = [
            ("joint by the plug-in's edit", BOLTED, "0,0", joint_edit, "Welle", "Welle"),
            ("joint by the group edit", BOLTED, "0,0", group_edit, "Welle", "Welle"),
            ("joint never renamed", BOLTED, "0,0", joint_edit, None, "Schraubverbindung"),
            ("joint's edit cancelled", BOLTED, "0,0", ["(C:fKelmondaEdit)", "{pick}", "cancel"], "Welle", "Welle"),
            ("part by the plug-in's edit", PART, "120,46", part_edit, "Halter", "Halter"),
            ("part never renamed", PART, "120,46", part_edit, None, "Sechskantschraube_ISO_4017_M8x60"),
        ]
        for name, placed, pick, edit, given, expected in cases:
            with self.subTest(name):
                rename = ["cv 1000 47 x", pick, given, "^C"] if given else []
                saved = self.path("renamed.dwg")
                out, _ = self.drawing(placed + rename + [line.format(pick=pick) for line in edit], "edited",
                                      save=saved)
                self.assertIn("Joint-Editor" if placed is BOLTED else "Kelmonda - Editor", out, out[-3000:])
                out, after = self.drawing([], "reopened", open_file=saved)
                found = markers(after, JOINT if placed is BOLTED else ELEM)
                self.assertEqual(len(found), 1, out[-3000:])
                self.assertEqual(groups_around(after, found[0])[:1], [expected], out[-3000:])
                # A joint's parts stay in its group.
                for part in markers(after, ELEM) if placed is BOLTED else []:
                    self.assertEqual(groups_around(after, part)[1:2], [expected], out[-3000:])

    def test_a_plain_line_is_no_part_to_edit(self):
        out, after = self.drawing(["_line 0,0 50,0 ", "(C:fKelmondaEdit)", "20,0", "(C:fKelmondaProp)", "20,0"])
        self.assertEqual(out.count("unzulässiges Element!"), 2, out[-3000:])
        self.assertEqual(segments(after), [((0.0, 0.0), (50.0, 0.0))])

    def test_a_reopened_part_takes_its_properties(self):
        saved = self.path("part.dwg")
        self.drawing(PART, "placed", save=saved)
        out, after = self.drawing(["(C:fKelmondaProp)", "120,50", "set regionedb 10", "ok"], "reopened", open_file=saved)
        self.assertEqual(sorted({round(line.dxf.start.z, 6) for line in after.modelspace().query("LINE")}),
                         [0.1, 10.1], out[-3000:])
        self.assertEqual(len(markers(after, ELEM)), 1)


if __name__ == "__main__":
    harness.main()
