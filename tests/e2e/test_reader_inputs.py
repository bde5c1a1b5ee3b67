"""What the readers do with input that is not what they expect: a name that
is a FIFO (or a device, a socket) is refused at once with the reader's own
"cannot be read" message, never waited on; a menu file of junk is refused by
its first line, shown without control characters; a cut Tarvix drawing, a cut
part library and a damaged index beside a library are each named with what
is wrong."""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import threading

import harness
from harness import suite_modules

SOURCE = os.environ.get("CORVANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
FILES = os.path.join(SOURCE, "install", "files")
INSTALL = os.path.join("drives", "c", "Program Files", "Wexmoor", "Corvane 2024")
# Far below the harness's time-out: a reader that waits on a FIFO fails here.
QUICK = 60
# Another user's loop: the two names given change places until it is stopped.
SWAP = """
import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
a, b = (name.encode() for name in sys.argv[1:])
while True:
    libc.renameat2(-100, a, -100, b, 2)  # RENAME_EXCHANGE
"""


class ReaderInputs(harness.E2ETest):
    prefix = "cv-e2e-readers-"

    def fifo(self, name):
        path = self.path(name)
        os.mkfifo(path)
        return path

    def test_every_reader_refuses_a_fifo_at_once(self):
        # (program and arguments, exit status, text of its output)
        cases = [
            (["cvhost", "--root", self.root, "--script", self.fifo("s.scr")], 1, "not a regular file"),
            (["cvhost", "--root", self.root, "--script", self.write("e.scr", ""), "--dxf", self.fifo("o.dxf")], 1,
             "not a regular file"),
            (["cvhost", "--root", self.root, "--open", self.fifo("d.dwg")], 1, "d.dwg"),
            (["cvhost", "--root", self.root, "--load", self.fifo("p.so")], 1, "not a regular file"),
            (["cvmenu", "--root", self.root, self.fifo("m.cvm")], 1, "Menüdatei kann nicht geöffnet werden"),
            (["tvxload", self.fifo("t.tvx")], 1, "not a regular file"),
            (["kmdlib", self.fifo("l.kmd")], 1, "not a regular file"),
            (["f83run", self.fifo("f.f83")], 1, "not a regular file"),
            (["kmdmake", self.fifo("k.txt"), self.path("k.kmd")], 1, "not a regular file"),
            (["cvrc", self.fifo("r.rc"), self.path("r.cpp")], 1, "not a regular file"),
        ]
        for args, code, text in cases:
            with self.subTest(args=args):
                r = harness.run(args, timeout=QUICK)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                self.assertIn(text, r.stdout + r.stderr)

    def test_a_template_swapped_for_a_fifo_while_attext_runs_is_refused(self):
        # Another user's folder, where a template and a FIFO change places
        # again and again while the victim extracts with the template.
        template = self.write("tmpl.txt", "NAME C020000\n")
        fifo = self.fifo("other")
        libc = ctypes.CDLL(None, use_errno=True)
        stop = threading.Event()

        def swap():
            while not stop.is_set():
                libc.renameat2(-100, template.encode(), -100, fifo.encode(), 2)  # RENAME_EXCHANGE

        runs = 300
        script = self.script("x.scr", ["_attext", "C", template, self.path("out")] * runs)
        swapper = threading.Thread(target=swap)
        swapper.start()
        try:
            r = self.cvhost(["--script", script], timeout=QUICK)
        finally:
            stop.set()
            swapper.join()
        read = r.stdout.count("Enter extract file name")
        refused = r.stdout.count("Cannot read the template")
        self.assertEqual(read + refused, runs, r.stdout[-2000:])

    def peak_kib(self, args):
        """cvhost's output and its peak memory (KiB) running with `args`."""
        with open(self.path("peak.out"), "w+", encoding="utf-8") as out:
            p = subprocess.Popen([harness.program("cvhost"), "--root", self.root] + args,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            _, status, usage = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            return out.read(), usage.ru_maxrss

    def test_a_script_that_is_a_large_sparse_file_is_refused_unread(self):
        big = self.path("big.scr")
        with open(big, "wb") as f:
            f.truncate(2 << 30)
        # The same run with a script refused before it is read sets the measure.
        _, refused_peak = self.peak_kib(["--script", self.script("f.scr", ["_script", self.fifo("fifo.scr")])])
        out, big_peak = self.peak_kib(["--script", self.script("b.scr", ["_script", big])])
        self.assertIn("big.scr: file too large", out)
        self.assertLess(big_peak - refused_peak, 32 << 10, "KiB more at the peak than for a script not read")

    def test_a_script_another_user_swaps_with_a_large_sparse_file_is_run_or_refused_at_once(self):
        if os.geteuid() != 0:
            self.skipTest("another user is needed: only root may act as one here")
        # Another user's folder that every user may read, where their script
        # and a 2 GiB sparse file change places again and again.
        shared = tempfile.mkdtemp(prefix="cv-e2e-two-", dir="/tmp")
        self.addCleanup(shutil.rmtree, shared, True)
        os.chmod(shared, 0o1777)
        theirs = os.path.join(shared, "theirs")
        other = {"user": 65534, "check": True}
        subprocess.run(["mkdir", "-m", "755", theirs], **other)
        script = os.path.join(theirs, "s.scr")
        subprocess.run(["sh", "-c", 'printf "(princ \\"from-their-script\\")\\n" > "$0"', script], **other)
        big = os.path.join(theirs, "big")
        subprocess.run(["truncate", "-s", "2G", big], **other)
        swapper = subprocess.Popen([sys.executable, "-c", SWAP, script, big], user=65534)
        runs = 200
        try:
            r = self.cvhost(["--script", self.script("x.scr", ["_script", script] * runs)], timeout=QUICK)
        finally:
            swapper.kill()
            swapper.wait()
        ran = r.stdout.count('from-their-script"from-their-script"')
        refused = r.stdout.count(f"Unable to run script {script}: file too large")
        self.assertEqual(ran + refused, runs, r.stdout[-2000:])

    def test_a_refused_template_or_script_is_named_with_the_reason(self):
        fifo = self.fifo("t.txt")
        large = self.write("large.txt", "NAME C020000\n" * 100000)
        script = self.script("x.scr", ["_attext", "C", fifo, self.path("out"),
                                       "_attext", "C", large, self.path("out"),
                                       "_script", self.fifo("s.scr")])
        # The suite's start takes its time; a read that waited would not end.
        r = self.cvhost(suite_modules() + ["--script", script])
        self.assertIn(f"Cannot read the template {fifo}: not a regular file", r.stdout)
        self.assertIn(f"Cannot read the template {large}: the file is too large", r.stdout)
        self.assertIn("not a regular file", r.stdout.split("_script", 1)[1], r.stdout)

    def test_joint_macros_that_are_a_fifo_are_named_and_left(self):
        self.assertRan(self.cvhost(["--script", self.write("empty.scr", "")]))
        macros = os.path.join(self.root, INSTALL, "Kelmonda", "Normteile", "VERSCHR.MAC")
        os.remove(macros)
        os.mkfifo(macros)
        script = self.script("joint.scr", ["(C:fKelmonda)", "select libralist 1", "select sizelist 1", "ok",
                                           "0,0", "10,0", "40,0"])
        r = self.cvhost(["--load", "brvKmd24", "--script", script], timeout=QUICK)
        self.assertIn("VERSCHR.MAC cannot be read>!", r.stdout)
        self.assertTrue(os.path.exists(macros) and not os.path.isfile(macros), "the FIFO is left as it was")

    def test_junk_menu_is_refused_by_its_first_line_shown_escaped(self):
        junk = self.path("junk.cvm")
        with open(junk, "wb") as f:
            f.write(b"\x1b[31mrot\x07" + b"x" * 200 + b"\n")
            f.write(os.urandom(1 << 20))
        r = harness.run(["cvmenu", "--root", self.root, junk], timeout=QUICK)
        self.assertEqual(r.returncode, 1)
        self.assertIn("kein Corvane Q9Z4 Menue: \\x1B[31mrot\\x07xxx", r.stdout)
        self.assertIn("...", r.stdout)
        self.assertNotIn("\x1b", r.stdout + r.stderr)
        self.assertNotIn("\x07", r.stdout + r.stderr)

    def test_an_own_menu_is_refused_at_its_first_line_that_is_no_menu_line(self):
        with open(os.path.join(FILES, "lib", "Q9Z4", "menu", "std.cvm"), "rb") as f:
            lines = f.read().split(b"\r\n")
        header, buttons = lines[:6], lines[6:8]
        junk = b"\x1b[2J\x1b]0;owned\x07" + os.urandom(8 << 20)
        # (lines of the file, what is named)
        cases = [
            (header + buttons + [junk], "Zeile 9 ist keine Zeile eines Corvane Q9Z4 Menues: \\x1B[2J\\x1B]0;owned\\x07"),
            (header[:1] + [b"\x1b[31m5.30.0"] + header[2:] + buttons, "nicht unterstuetzt: \\x1B[31m5.30.0"),
            (header[:1] + [b"7.x"] + header[2:] + buttons, "nicht unterstuetzt: 7.x"),
            (header + buttons + [b"T\t1\t2\t\"arg\" \"Linie\"\t1\t0\t0"], "Zeile 9 ist keine Zeile"),
            # Blank lines, which are not kept, still count: lines are named
            # by their number in the file, a blank line too long as well.
            (header + buttons[:1] + [b""] * 3000 + [b" \t "] * 10 + buttons[1:] + [b""] * 5 + [b"x"],
             "Zeile 3024 ist keine Zeile eines Corvane Q9Z4 Menues: x"),
            (header + [b""] * 7 + [b" " * 5000] + buttons, "Zeile 14 ist keine Zeile"),
        ]
        self.assertMenusRefused(self.path("m.cvm"), b"\r\n", cases)
        self.assertMenuRead(self.path("m.cvm"), b"\r\n".join(header + buttons + [b"", b""]), "menu own 2 ")
        self.assertMenuRead(self.path("m.cvm"),
                            b"\r\n".join(header + [b""] * 100 + buttons[:1] + [b" "] * 100 + buttons[1:] + [b""]),
                            "menu own 2 ")

    def test_a_menu_of_another_version_is_read_and_named(self):
        with open(os.path.join(FILES, "lib", "Q9Z4", "menu", "std.cvm"), "rb") as f:
            lines = f.read().split(b"\r\n")
        menu = os.path.join(self.root, "drives", "c", "v.cvm")
        self.assertRan(self.cvhost(["--script", self.write("empty.scr", "")]))
        self.assertMenuRead(menu, b"\r\n".join(lines[:1] + [b"9.99.0"] + lines[2:8] + [b"", b""]), "menu own 2 ")
        named = "Corvane Q9Z4 Menue ist von der Version 9.99.0, nicht 5.30"
        r = harness.run(["cvmenu", "--root", self.root, menu], timeout=QUICK)
        self.assertIn(named, r.stdout)
        r = self.cvhost(suite_modules() + ["--script", self.script("m.scr", ["CRVNLOADMAINMENU", "C:\\v.cvm"])])
        self.assertIn(named, r.stdout)

    def assertMenusRefused(self, menu, line_end, cases):
        """Each (lines, text) case: cvmenu refuses the file, naming the text,
        with no control character reaching the terminal."""
        for content, named in cases:
            with self.subTest(named=named):
                with open(menu, "wb") as f:
                    f.write(line_end.join(content))
                r = harness.run(["cvmenu", "--root", self.root, menu], timeout=QUICK)
                self.assertEqual(r.returncode, 1, r.stdout[-500:])
                self.assertIn(named, r.stdout)
                self.assertNotIn("\x1b", r.stdout + r.stderr)
                self.assertIn("no menu read", r.stderr)

    def assertMenuRead(self, menu, content, read):
        with open(menu, "wb") as f:
            f.write(content)
        r = harness.run(["cvmenu", "--root", self.root, menu], timeout=QUICK)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn(read, r.stdout)

    def test_a_tarvix_menu_is_refused_at_its_first_line_that_is_no_menu_line(self):
        header = [b"Tarvix Menu", b"4.4 A", b"-", b"-", b"-"]
        # A 17 x 2 picture takes two words a row, the second button's 24 x 24
        # picture 48 words, here spread over two lines.
        buttons = [b"R5-2,0,0,2 1006 6 Pfeil\t1\t17x2+3+4\t0001 8000 0 0x1",
                   b"G+ 20 2 Ortho\targ\t24x24+24+0\t" + b" ".join([b"ffff"] * 20), b" ".join([b"0x00ff"] * 28)]
        # (lines of the file, what is named)
        cases = [
            (header + buttons + [b"\x1b[2J\x1b]0;owned\x07" + os.urandom(8 << 20)],
             "Zeile 9 ist keine Zeile eines Tarvix Menues: \\x1B[2J\\x1B]0;owned\\x07"),
            (header + buttons + [b" ".join([b"ffff"] * 16)] * (1 << 18), "Zeile 9 ist keine Zeile"),
            (header + buttons[:1] + [b"T 1 2 Linie\targ"], "Zeile 7 ist keine Zeile"),
            (header[:1] + [b"9.9 A"] + header[2:] + buttons, "9.9 A"),
            (header + buttons[:2] + [b""] * 500 + buttons[2:] + [b"", b"T 1 2 Linie\targ"], "Zeile 510 ist keine Zeile"),
        ]
        self.assertMenusRefused(self.path("t.mnu"), b"\n", cases)
        self.assertMenuRead(self.path("t.mnu"), b"\n".join(header + buttons + [b"", b""]), "menu tarvix 2 ")
        # Blank lines between a picture's words and between buttons are read past.
        self.assertMenuRead(self.path("t.mnu"), b"\n".join(header + buttons[:2] + [b"", b"\t"] + buttons[2:] + [b""] * 50),
                            "menu tarvix 2 ")

    def test_cut_tarvix_drawing_says_it_was_read_up_to_its_end(self):
        with open(os.path.join(FILES, "samples", "welle.tvx"), "rb") as f:
            whole = f.read()
        cut = self.path("welle_cut.tvx")
        with open(cut, "wb") as f:
            f.write(whole[:len(whole) // 2])
        r = harness.run(["tvxload", cut])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("load 0\n", r.stdout)
        self.assertEqual(r.stderr, f"tvxload: {cut} ends inside an element; it was read up to there\n")
        r = harness.run(["tvxload", os.path.join(FILES, "samples", "welle.tvx")])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        # Cut inside the mark between two elements or the final end mark: the
        # marks are four 0xCC bytes and a code.
        marks = [i for i in range(len(whole) - 4) if whole[i:i + 4] == b"\xcc" * 4 and whole[i + 4] != 0xCC]
        for mark in (marks[len(marks) // 2], marks[-1]):
            for length in range(mark, mark + 5):
                with self.subTest(length=length, of=len(whole)):
                    with open(cut, "wb") as f:
                        f.write(whole[:length])
                    r = harness.run(["tvxload", cut])
                    self.assertEqual(r.stderr, f"tvxload: {cut} ends inside an element; it was read up to there\n")

    def test_cut_library_gives_an_error_in_words_naming_it(self):
        with open(os.path.join(FILES, "Kelmonda", "Normteile", "NORMTEIL.KMD"), "rb") as f:
            whole = f.read()
        for offset in [51, 7301, 12001, 16151]:
            with self.subTest(offset=offset):
                folder = self.path(f"cut{offset}")
                os.mkdir(folder)
                library = os.path.join(folder, "NORMTEIL.KMD")
                with open(library, "wb") as f:
                    f.write(whole[:offset])
                r = harness.run(["kmdlib", library])
                self.assertEqual(r.returncode, 1)
                self.assertRegex(r.stdout, r"^error [1-9]\d* Error: <.+>!\n$")
                self.assertRegex(r.stderr, f"^kmdlib: cannot read {library}: Error: <.+>!\n$")

    def test_damaged_index_is_named_and_rebuilt(self):
        shipped = os.path.join(FILES, "Kelmonda", "Normteile")
        with open(os.path.join(shipped, "NORMTEIL.JMP"), "rb") as f:
            index = f.read()
        lines = index.split(b"\r\n")
        os.mkdir(self.path("good"))
        for name in ["NORMTEIL.KMD", "NORMTEIL.JMP"]:
            shutil.copyfile(os.path.join(shipped, name), self.path(os.path.join("good", name)))
        good = harness.run(["kmdlib", self.path(os.path.join("good", "NORMTEIL.KMD"))])
        self.assertEqual(good.returncode, 0, good.stdout + good.stderr)
        self.assertGreater(good.stdout.count("variant "), 1)
        self.assertEqual(good.stderr, "")
        # (case, index file's bytes or None for a FIFO, what is said about it)
        cases = [
            ("junk", os.urandom(4096), "cut short or no index file"),
            ("too large", b"x" * (2 << 20), "larger than any index of the library"),
            ("cut in a line", index[:-3], "cut short or no index file"),
            ("last variant left out", b"\r\n".join(lines[:-3]) + b"\r\n",
             "fewer variants than the library holds"),
            ("a FIFO", None, "it cannot be read"),
        ]
        for name, content, why in cases:
            with self.subTest(case=name):
                folder = self.path(name.replace(" ", "_"))
                os.mkdir(folder)
                library = os.path.join(folder, "NORMTEIL.KMD")
                shutil.copyfile(os.path.join(shipped, "NORMTEIL.KMD"), library)
                jmp = os.path.join(folder, "NORMTEIL.JMP")
                if content is None:
                    os.mkfifo(jmp)
                else:
                    with open(jmp, "wb") as f:
                        f.write(content)
                r = harness.run(["kmdlib", library], timeout=QUICK)
                self.assertEqual((r.returncode, r.stdout), (0, good.stdout))
                self.assertIn(f"kmdlib: Warning: <index file {jmp} not used: ", r.stderr)
                self.assertIn(why, r.stderr)
                self.assertIn("rebuilt from the library>!", r.stderr)
                r = harness.run(["kmdlib", library])
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, good.stdout, ""), "the index was rebuilt")


if __name__ == "__main__":
    harness.main()
