"""scripts/check-includes on a small tree of its own: a bare include of a
header that another module publishes and a cvacaddb reactor named below the
module frame are refused with the file and line; prefixed includes, a
module's own headers and the reactors inside app/ pass."""

import os
import shutil
import subprocess

import harness

SOURCE = os.environ.get("CORVANE_SOURCE_DIR", "")

# The tree every case starts from: one published header of cvacaddb, a
# private header of the engine beside its source, and a file in each place
# the cases touch.
BASE = {
    "cvacaddb/groups/include/cvacaddb/GroupManager.h": "#pragma once\n",
    "cvacaddb/groups/src/GroupManager.cpp": '#include "cvacaddb/GroupManager.h"\n',
    "cvacaddb/drawing/src/AcadDb.cpp": "int x;\n",
    "cvacaddb/app/src/Frame.cpp": "int y;\n",
    "engine/input/src/Local.h": "#pragma once\n",
    "engine/input/src/Pick.cpp": "int z;\n",
}


class IncludeRules(harness.E2ETest):
    def run_check(self, tree):
        return subprocess.run([os.path.join(tree, "scripts", "check-includes")], capture_output=True, text=True,
                              timeout=60)

    def test_faults_and_what_passes(self):
        tree = self.path("tree")
        os.makedirs(os.path.join(tree, "scripts"))
        shutil.copy(os.path.join(SOURCE, "scripts", "check-includes"), os.path.join(tree, "scripts"))
        subprocess.run(["git", "init", "-q", tree], check=True)
        for name, text in BASE.items():
            os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
            with open(os.path.join(tree, name), "w", encoding="utf-8") as f:
                f.write(text)
        clean = self.run_check(tree)
        self.assertEqual(clean.returncode, 0, clean.stderr)

        # (file, line appended as its line 2, what the check says; None: it passes)
        cases = [
            ("engine/input/src/Pick.cpp", '#include "GroupManager.h"',
             'engine/input/src/Pick.cpp:2: bare include of "GroupManager.h", a header of cvacaddb'),
            ("engine/input/src/Pick.cpp", '#include "cvacaddb/GroupManager.h"', None),
            ("engine/input/src/Pick.cpp", '#include "Local.h"', None),
            ("cvacaddb/drawing/src/AcadDb.cpp", "class EditorReactor;",
             "cvacaddb/drawing/src/AcadDb.cpp:2: names EditorReactor below the module frame"),
            ("cvacaddb/groups/src/GroupManager.cpp", "void f(DatabaseReactor*);",
             "cvacaddb/groups/src/GroupManager.cpp:2: names DatabaseReactor below the module frame"),
            ("cvacaddb/drawing/src/AcadDb.cpp", "CRVNInputPointFilter* filter = nullptr;",
             "names CRVNInputPointFilter below the module frame"),
            ("cvacaddb/app/src/Frame.cpp", "class EditorReactor; class CRVNInputPointFilter;", None),
        ]
        for name, line, says in cases:
            with self.subTest(file=name, line=line):
                path = os.path.join(tree, name)
                with open(path, encoding="utf-8") as f:
                    before = f.read()
                with open(path, "a", encoding="utf-8") as f:
                    f.write(line + "\n")
                try:
                    result = self.run_check(tree)
                finally:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(before)
                if says is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(says, result.stderr)


if __name__ == "__main__":
    harness.main()
