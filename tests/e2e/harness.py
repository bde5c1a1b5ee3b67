"""What every end-to-end test shares: the built programs (found through
CORVANE_BIN), a fresh temporary folder with a stand-in machine root inside it
for each test, cvhost started on that root, and the DXF files it writes, read
with an independent reader (Debian's python3-ezdxf)."""

import atexit
import math
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import ezdxf

BIN = os.environ.get("CORVANE_BIN", "")
TIMEOUT = 120


def program(name):
    """The path of a built program; an error when the build has not made it."""
    path = os.path.join(BIN, name)
    if not os.path.isfile(path):
        raise AssertionError(f"{name} not found in {BIN!r} (CORVANE_BIN)")
    return path


def run(args, timeout=TIMEOUT, stdin_text=None):
    """Runs a program (args[0] a name of the build's programs) without input,
    or with `stdin_text` piped to its standard input."""
    if stdin_text is None:
        return subprocess.run([program(args[0])] + list(args[1:]), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)
    return subprocess.run([program(args[0])] + list(args[1:]), input=stdin_text,
                          capture_output=True, text=True, timeout=timeout)


def suite_modules():
    """The --load arguments of every module scripts/run loads (the build's
    corvane-modules.txt)."""
    with open(os.path.join(BIN, "..", "corvane-modules.txt"), encoding="utf-8") as f:
        return [arg for name in f.read().split() for arg in ("--load", name)]


def read_dxf(path):
    return ezdxf.readfile(path)


def line_segments(msp):
    """The LINEs of a layout as sorted ((x1, y1), (x2, y2)) pairs, rounded
    to 6 places (-0.0 shown as 0.0)."""
    return sorted((tuple(round(c, 6) + 0.0 for c in l.dxf.start)[:2], tuple(round(c, 6) + 0.0 for c in l.dxf.end)[:2])
                  for l in msp.query("LINE"))


def audit_report(doc):
    """The reader's audit of a document: (has errors, its errors and fixes as text)."""
    auditor = doc.audit()
    lines = [f"error: {e.code} {e.message}" for e in auditor.errors]
    lines += [f"fixed: {f.code} {f.message}" for f in auditor.fixes]
    return auditor.has_errors, "\n".join(lines)


def ucs_of(doc):
    """The UCS a drawing was exported in, as ezdxf's UCS."""
    from ezdxf.math import UCS
    h = doc.header
    return UCS(origin=h.get("$UCSORG", (0, 0, 0)), ux=h.get("$UCSXDIR", (1, 0, 0)),
               uy=h.get("$UCSYDIR", (0, 1, 0)))


def unmatched(made, expected, tol=1e-6):
    """The rows of each list without a match in the other: numbers within
    `tol`, texts alike, tuples and lists member by member."""
    def close(a, b):
        if isinstance(a, (tuple, list)):
            return len(a) == len(b) and all(close(u, v) for u, v in zip(a, b))
        if isinstance(a, str):
            return a == b
        return abs(a - b) <= tol

    rest = list(expected)
    missing = []
    for r in made:
        k = next((k for k, q in enumerate(rest) if close(r, q)), None)
        if k is None:
            missing.append(("made, not expected",) + tuple(r))
        else:
            rest.pop(k)
    return missing + [("expected, not made",) + tuple(r) for r in rest]


def group_members(doc):
    """{group name: sorted kinds of its members} of the drawing's top-level
    groups (a member carries its group's member list among its reactors)."""
    root = doc.rootdict["CV_ROOTGROUP_DICT"]
    found = {}
    for key in root.keys():
        group = root[key]
        members = []
        if "CV_GRPMEMBERS" in group:
            handle = group["CV_GRPMEMBERS"].dxf.handle
            members = [e.dxftype() for e in doc.modelspace() if e.reactors and handle in e.reactors.get()]
        found[key[8:]] = sorted(members)
    return found


def ucs_axes(x, toward):
    """A UCS's X and Y axes as unit vectors: X along `x`, Y the part of
    `toward` square to it."""
    x = tuple(c / math.sqrt(sum(a * a for a in x)) for c in x)
    d = sum(a * b for a, b in zip(x, toward))
    y = tuple(t - d * a for t, a in zip(toward, x))
    return x, tuple(c / math.sqrt(sum(a * a for a in y)) for c in y)


def typed(p):
    """A number, or a point given by its coordinates, as a drafter types it:
    six decimals at most, without trailing zeros."""
    def one(v):
        v = round(v, 6) + 0.0
        return str(int(v)) if v == int(v) else f"{v:.6f}".rstrip("0")
    return one(p) if isinstance(p, (int, float)) else ",".join(one(c) for c in p)


def ucs_lines(origin, x, y, reach=1000.0):
    """The UCS with `origin` and the X and Y axes `x` and `y`, set by three
    points: its origin and points `reach` out on its axes."""
    return ["_ucs", "_3", typed(origin), typed([o + reach * a for o, a in zip(origin, x)]),
            typed([o + reach * a for o, a in zip(origin, y)])]


# The UCSs a case is tried in, by origin, X and Y axis: turned by 30 degrees
# about Z, a front view, turned about Y, tilted out of every world plane,
# and turned with its origin moved off z 0 (typed by three points with six
# decimals, as a drafter types them).
_C30, _S30 = math.cos(math.radians(30)), math.sin(math.radians(30))
EVERY_UCS = {
    "about Z": ((0.0, 0.0, 0.0), (_C30, _S30, 0.0), (-_S30, _C30, 0.0)),
    "front view": ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0)),
    "about Y": ((0.0, 0.0, 0.0), (_C30, 0.0, _S30), (0.0, 1.0, 0.0)),
    "tilted": ((0.0, 0.0, 0.0),) + ucs_axes((2.0, 1.0, 1.0), (-1.0, 2.0, 1.5)),
    "moved off z 0": ((40.0, -25.0, 12.0), (_C30, _S30, 0.0), (-_S30, _C30, 0.0)),
}


_set_up_root = None


def set_up_root():
    """A root as cvhost's first start leaves it (the machine set up, the
    installation laid out, no module loaded), made once per test process;
    each test that takes it gets a copy, which costs far less than a set-up."""
    global _set_up_root
    if _set_up_root is None:
        folder = tempfile.TemporaryDirectory(prefix="cv-e2e-setup-")
        atexit.register(folder.cleanup)
        root = os.path.join(folder.name, "root")
        empty = os.path.join(folder.name, "empty.scr")
        open(empty, "w").close()
        r = run(["cvhost", "--root", root, "--script", empty])
        if r.returncode != 0:
            raise AssertionError("the first start of a root failed:\n" + r.stdout + r.stderr)
        _set_up_root = root
    return _set_up_root


class E2ETest(unittest.TestCase):
    """A test with a temporary folder (self.dir) and a root in it (self.root):
    a copy of a root that cvhost has set up already (see set_up_root), or,
    where the class sets fresh_root, none, so that cvhost creates it at its
    first start; both go at the end."""

    prefix = "cv-e2e-"
    modules = []  # the module arguments ("--load", name) run_script gives cvhost
    fresh_root = False  # True where a test needs the root's first start itself

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix=self.prefix)
        self.dir = self.tmp.name
        self.root = os.path.join(self.dir, "root")
        if not self.fresh_root:
            shutil.copytree(set_up_root(), self.root, symlinks=True)

    def tearDown(self):
        self.tmp.cleanup()

    def another_root(self, name):
        """A second root NAME in the test's folder, as self.root is made:
        a copy of the set-up root, or none where the class sets fresh_root;
        its path."""
        root = self.path(name)
        if not self.fresh_root:
            shutil.copytree(set_up_root(), root, symlinks=True)
        return root

    def path(self, name):
        return os.path.join(self.dir, name)

    def drive(self, *parts):
        """The path in the root of a file or folder on the host's drive C:,
        given by its parts, each of which may be a host path relative to C:\\
        (parts joined by backslashes)."""
        return os.path.join(self.root, "drives", "c", *(p for part in parts for p in part.split("\\")))

    def put(self, relative, data):
        """Writes the bytes `data` to a file on drive C: given as a host path
        relative to C:\\, its folders made as needed; its path in the root."""
        path = self.drive(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def write(self, name, text):
        """Writes a text file (a script) into the test's folder; its path."""
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def script(self, name, lines):
        """A cvhost script of one input a line."""
        return self.write(name, "\n".join(lines))

    def cvhost(self, args, timeout=TIMEOUT, stdin_text=None):
        """cvhost on the test's root with the arguments given (and a script
        piped to it when `stdin_text` is given)."""
        return run(["cvhost", "--root", self.root] + list(args), timeout, stdin_text)

    def run_script(self, lines, extra=(), name="s.scr"):
        """Runs a script (the file `name`) with the class's modules and the
        more arguments `extra`, and writes the drawing out: cvhost's output
        and the drawing as read back. A run that ends in error fails the test."""
        script = self.script(name, lines)
        dxf = self.path("out.dxf")
        r = self.cvhost(self.modules + list(extra) + ["--script", script, "--dxf", dxf])
        self.assertRan(r)
        return r.stdout, read_dxf(dxf)

    def run_exported(self, name, lines, extra=()):
        """Runs the lines (NAME.scr) with the class's modules and the more
        arguments `extra`, the script itself ending with a DXFOUT to NAME.dxf,
        so that the drawing is taken as the script leaves it: cvhost's output
        and that drawing, read back. A run that ends in error fails the test."""
        out = self.path(f"{name}.dxf")
        script = self.script(f"{name}.scr", lines + ["_dxfout", out])
        r = self.cvhost(self.modules + list(extra) + ["--script", script])
        self.assertRan(r)
        return r.stdout, read_dxf(out)

    def run_states(self, lines, extra=()):
        """Runs the lines with the class's modules and the more arguments
        `extra`, a DXFOUT taking the place of each "@name" line: cvhost's
        output and a dict of each name's drawing, read back. Each call writes
        files of its own, so a test may run several. A run that ends in error
        fails the test."""
        self.runs = getattr(self, "runs", 0) + 1
        script, names = [], []
        for line in lines:
            if line.startswith("@"):
                names.append(line[1:])
                script += ["_dxfout", self.path(f"{self.runs}-{line[1:]}.dxf")]
            else:
                script.append(line)
        r = self.cvhost(self.modules + list(extra) + ["--script", self.script(f"{self.runs}.scr", script)])
        self.assertRan(r)
        return r.stdout, {name: read_dxf(self.path(f"{self.runs}-{name}.dxf")) for name in names}

    def session(self, name, lines, open_dwg=None, save=None, modules=None, errors=False):
        """One cvhost process with the class's modules (or those given) on the
        script of the lines (NAME.scr, each line ended, so that a last empty
        answer counts), opening `open_dwg` and saving to `save` when given:
        its output and the drawing it exported to NAME.dxf, read back. A run
        that ends in error fails the test unless `errors` is set."""
        r = self.session_process(name, lines, open_dwg, save, modules)
        if not errors:
            self.assertRan(r)
        return r.stdout, read_dxf(self.path(name + ".dxf"))

    def session_process(self, name, lines, open_dwg=None, save=None, modules=None):
        """The finished cvhost process of session() (its exit code, output
        and errors), whatever its end; its drawing is in NAME.dxf."""
        args = list(self.modules if modules is None else modules)
        if open_dwg:
            args += ["--open", open_dwg]
        args += ["--script", self.write(name + ".scr", "".join(line + "\n" for line in lines)),
                 "--dxf", self.path(name + ".dxf")]
        if save:
            args += ["--save", save]
        return self.cvhost(args)

    def symbol_drawing(self):
        """Saves a symbol drawing of two lines, its base at its origin, as
        C:\\temp\\sym.dwg of the root (a session of its own with the class's
        modules); the host's path of it."""
        dwg = self.drive("temp", "sym.dwg")
        os.makedirs(os.path.dirname(dwg), exist_ok=True)
        self.session("symbol", ["_line", "0,0", "8,0", "8,3", ""], save=dwg)
        return "C:\\temp\\sym.dwg"

    def announced(self, process, wait=20):
        """Waits until the serving cvhost `process` (a Popen) has announced
        itself to the root's other programs (its entry in the root's ipc
        folder), has ended, or `wait` seconds have passed: whether it
        announced itself."""
        entry = os.path.join(self.root, "ipc", str(process.pid))
        deadline = time.monotonic() + wait
        while not os.path.exists(entry) and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        return os.path.exists(entry)

    def assertRan(self, result):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def registry(self, hive="HKLM"):
        """The text of a registry hive of the test's root."""
        with open(os.path.join(self.root, "registry", hive + ".reg"), encoding="utf-8") as f:
            return f.read()

    def assertAuditClean(self, doc):
        has_errors, report = audit_report(doc)
        self.assertFalse(has_errors, report)


def main():
    unittest.main(verbosity=2)
