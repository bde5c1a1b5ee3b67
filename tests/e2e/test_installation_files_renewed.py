"""A root laid out by an earlier build gets this build's installation files
at the first start of cvhost with the suite (the modules of the build's
corvane-modules.txt) from this build: a file the installation laid out is
renewed where the build's differs, a file changed on the machine is kept
and named, and a file of an installation that kept no record of its files
is renewed with the file as it was kept beside it, named too."""

import os
import re

import harness
from harness import suite_modules

INSTALLATION = "Program Files\\Wexmoor\\Corvane 2024"
TEXTS = INSTALLATION + "\\lib\\Q9Z4\\drafter.txt"  # the catalogue holding text 360
TEMPLATES = INSTALLATION + "\\acad\\cvtmpl.txt"
RECORD = INSTALLATION + "\\corvane-install.lst"
TEXT_360 = '360 "unzul\xe4ssiges Element!"'.encode("cp1252")


def fnv(data):
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


class InstallationFilesRenewed(harness.E2ETest):
    prefix = "cv-e2e-install-renewed-"

    def start(self):
        r = self.cvhost(suite_modules() + ["--script", self.script("none.scr", [])])
        self.assertRan(r)
        return r.stdout + r.stderr

    def read(self, name):
        with open(self.drive(name), "rb") as f:
            return f.read()

    def put_file(self, name, data):
        with open(self.drive(name), "wb") as f:
            f.write(data)

    def as_set_up_by_another_build(self):
        """The root as a start of another build's cvhost leaves it."""
        hive = os.path.join(self.root, "registry", "HKLM.reg")
        with open(hive, encoding="utf-8") as f:
            text = f.read()
        text, n = re.subn(r'^"cvinstall"=".*"$', '"cvinstall"="/elsewhere/bin"', text, flags=re.M)
        self.assertEqual(n, 1)
        with open(hive, "w", encoding="utf-8") as f:
            f.write(text)

    def test_files_of_an_earlier_build_are_renewed_and_changed_ones_kept(self):
        self.start()
        built = self.read(TEXTS)
        self.assertIn(TEXT_360, built)
        older = built.replace(TEXT_360 + b"\r\n", b"").replace(TEXT_360 + b"\n", b"")
        self.assertNotEqual(older, built)

        # An earlier build that kept no record of its files laid the
        # catalogue out without text 360.
        if os.path.exists(self.drive(RECORD)):
            os.remove(self.drive(RECORD))
        self.put_file(TEXTS, older)
        self.as_set_up_by_another_build()
        out = self.start()
        self.assertEqual(self.read(TEXTS), built)
        self.assertEqual(self.read(TEXTS + ".old"), older)
        self.assertIn(f"C:\\{TEXTS} is renewed; the file as it was is kept as C:\\{TEXTS}.old.", out)

        # An earlier build that kept its record laid the catalogue out
        # without text 360, and the user changed the templates since.
        templates = self.read(TEMPLATES)
        mine = templates + b"; mine\r\n"
        self.put_file(TEMPLATES, mine)
        self.put_file(TEXTS, older)
        record = self.read(RECORD).decode("utf-8")
        record, n = re.subn(r"^[0-9a-f]{16} (lib\\Q9Z4\\drafter\.txt)$", f"{fnv(older):016x} \\1", record, flags=re.M)
        self.assertEqual(n, 1)
        self.put_file(RECORD, record.encode("utf-8"))
        self.as_set_up_by_another_build()
        out = self.start()
        self.assertEqual(self.read(TEXTS), built)
        self.assertFalse(os.path.exists(self.drive(TEXTS + ".old2")))
        self.assertEqual(self.read(TEMPLATES), mine)
        self.assertIn(f"C:\\{TEMPLATES} was changed on this machine: kept, this build's file is not installed.", out)
        self.assertNotIn("drafter.txt", out)

        # The next start of the same build changes nothing and says nothing.
        out = self.start()
        self.assertNotIn("kept", out)
        self.assertEqual(self.read(TEMPLATES), mine)


if __name__ == "__main__":
    harness.main()
