"""A part stored as a symbol drawing (cv 1000 51) and brought in again
(cv 1003 6) brings its group in as the written drawing has it. Writing such
a drawing out again (storing another symbol, a copy to the clipboard, a box
cut) changes nothing in it, so one U after the next insert gives back the
drawing before that insert, with every dictionary as it was, also after a
save and in a turned UCS in the next session."""

import os

import harness
from test_undo_and_changes import drawn


def screw(at):
    return ["(C:fKelmonda)", "select libralist 0", "select varialist 0", "select valuelist 1", "ok",
            "set edb1 50", "ok", at, "0"]


def store(pick, base, path):
    return ["cv 1000 51 x", pick, base, path, "^C"]


def insert(path, at):
    return [f"cv 1003 6 {path}", "", "", "", at, "0", "^C"]


def state(doc):
    """What model space shows and every dictionary the drawing holds: its
    hard-ownership mark and its keys. (The export makes up the layouts'
    dictionary and what follows it from the handle seed on: left out.)"""
    seed = int(doc.rootdict["ACAD_LAYOUT"].dxf.handle, 16)
    dicts = sorted((d.dxf.handle, d.dxf.hard_owned, tuple(sorted(d.keys())))
                   for d in doc.objects.query("DICTIONARY") if int(d.dxf.handle, 16) < seed)
    return drawn(doc), dicts


class SymbolStoreChangesNothing(harness.E2ETest):
    prefix = "cv-e2e-symbol-store-"

    @property
    def modules(self):
        return harness.suite_modules()

    def test_storing_and_inserting_symbols_undo_step_by_step(self):
        saved = self.drive("proj", "symbols.dwg")
        os.makedirs(os.path.dirname(saved), exist_ok=True)
        # A screw stored and inserted; a second screw stored and inserted,
        # the first symbol inserted once more; U, REDO, U U; then a copy to
        # the clipboard and a box cut of everything, which write the drawing
        # out and change nothing in it; the cut brought in (cv 1003 7) and U.
        lines = (screw("345,275") + store("355,277", "345,275", "C:\\S1.dwg") + insert("C:\\S1.dwg", "355,25") +
                 screw("375,140") + ["@part"] + store("385,142", "375,140", "C:\\S2.dwg") + ["@stored"] +
                 insert("C:\\S2.dwg", "105,50") + ["@inserted"] + insert("C:\\S1.dwg", "205,50") + ["@again"] +
                 ["_u", "@u1", "_u", "@u2", "_redo", "@r1", "_redo", "@r2", "_u", "_u", "@back"] +
                 ["_copyclip", "_all", "", "@copied", "cv 1000 52 arg", "0,0", "420,297", "10,10", "@cut"] +
                 ["cv 1003 7 x", "210,10", "0", "^C", "@pasted", "_u", "@unpasted"])
        out, docs = self.run_states(lines, extra=["--save", saved])
        s = {name: state(doc) for name, doc in docs.items()}
        self.assertNotEqual(s["inserted"], s["part"], out)
        self.assertNotEqual(s["pasted"], s["part"], out)
        self.assertEqual(s["stored"], s["part"], out)
        self.assertIn("Command: _u\nCV\n", out)
        for name, expected in [("u1", "inserted"), ("u2", "part"), ("r1", "inserted"), ("r2", "again"),
                               ("back", "part"), ("copied", "part"), ("cut", "part"), ("unpasted", "part")]:
            self.assertEqual(s[name], s[expected], f"{name} against {expected}\n{out}")

        # The next session: the drawing as saved; storing its first inserted
        # symbol again in a turned UCS changes nothing, and U after a new
        # insert of it gives back that drawing.
        ucs = ["_ucs", "_o", "30,40,0", "_ucs", "_z", "90"]
        # World 365,27 and 355,25 (the first insert's shaft and base) in the UCS.
        out, docs = self.run_states(["@reopened"] + ucs + store("-13,-335", "-15,-325", "C:\\S3.dwg") + ["@stored"] +
                                    insert("C:\\S3.dwg", "100,-100") + ["@inserted", "_u", "@undone"],
                                    extra=["--open", saved])
        s2 = {name: state(doc) for name, doc in docs.items()}
        self.assertEqual(s2["reopened"], s["part"], out)
        self.assertTrue(os.path.exists(self.drive("S3.dwg")), out)
        self.assertEqual(s2["stored"], s2["reopened"], out)
        self.assertNotEqual(s2["inserted"], s2["reopened"], out)
        self.assertEqual(s2["undone"], s2["reopened"], out)


if __name__ == "__main__":
    harness.main()
