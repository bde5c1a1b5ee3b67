"""Names the platform's file systems cannot hold never become files, whatever
form names them (a drive path, a Linux path into the root, a Linux path
through a link to drive C:) and whichever command writes: a device name
(COM and LPT with the code page's superscript digits ¹ ² ³ as well) is
refused as the device, a name with a trailing dot or blank as a name no
drive holds; the same commands write a plain name as before."""

import os
import re

import harness
from harness import suite_modules

DEVICE = "is a device, not a file"
SYNTAX = "The filename, directory name, or volume label syntax is incorrect."

# A coordinate marker for the coordinate list (its chart cancelled after it).
MARKER = ["cv 1006 82 arg", "1", "^C", "cv 1000 84 x", "10,10", "30,20", "^C"]
# A circle, and a region of it for MASSPROP.
DRAWING = ["_circle", "0,0", "5", "-BOUNDARY", "A", "O", "R", "", "0,0", ""]


# Each command: the extension it gives a name without one, and its lines for
# a name with the index of the line the refusal is counted at.
COMMANDS = {
    "DXFOUT": (".dxf", lambda n: (["_dxfout", n], 1)),
    "SAVEAS": (".dwg", lambda n: (["_saveas", n], 1)),
    "WBLOCK": (".dwg", lambda n: (["_wblock", n, "*"], 2)),
    "PNGOUT": (".png", lambda n: (["PNGOUT", n], 1)),
    "ATTEXT": (".txt", lambda n: (["ATTEXT", "C", "C:\\t5\\tpl.txt", n], 3)),
    "MASSPROP": (".mpr", lambda n: (["MASSPROP", "L", "", "Y", n], 4)),
    "coordinate list": (".txt", lambda n: (["cv 1003 16 " + n, "^C"], 0)),
}


class NamesNoDriveHolds(harness.E2ETest):
    def test_device_names_and_trailing_dots_in_every_form_and_command(self):
        os.makedirs(self.drive("t5"))
        with open(self.drive("t5", "tpl.txt"), "w", encoding="cp1252", newline="\r\n") as f:
            f.write("BL:NAME C008000\n")
        clink = self.path("clink")
        os.symlink(self.drive(), clink)
        into = os.path.join(self.root, "drives", "c", "t5")

        def forms(ext):
            # (the name as written, the reason, the device the refusal names)
            return [
                (f"C:\\t5\\COM¹{ext}", DEVICE, "COM¹"),
                ("C:\\t5\\lpt³", DEVICE, "LPT³"),
                (f"{clink}/t5/Com²{ext}", DEVICE, "COM²"),
                (f"/proc/self/cwd/LPT¹{ext}", DEVICE, "LPT¹"),
                (f"{into}/dotted{ext}.", SYNTAX, None),
                (f"{clink}/t5/linked{ext}.", SYNTAX, None),
                (f"{into}/blank{ext} ", SYNTAX, None),
                (f"//?/C:/t5/literal{ext}.", SYNTAX, None),  # a Linux path all the same
            ]

        lines = MARKER + DRAWING
        expected = {}  # script line number: (command, name, reason, device)
        for cmd, (ext, make) in COMMANDS.items():
            for name, reason, device in forms(ext):
                # A name that ends in a blank is given in quotes.
                more, at = make(f'"{name}"' if name.endswith(" ") else name)
                expected[len(lines) + at + 1] = (cmd, name, reason, device)
                lines += more
            lines += make(f"C:\\t5\\ok-{cmd.replace(' ', '')}{ext}")[0]
        self.script("s.scr", lines)
        r = self.cvhost(suite_modules() + ["--script", self.path("s.scr")])
        errors = {int(m.group(1)): m.group(2) for m in re.finditer(r"script line (\d+): (.*)", r.stderr)}
        for line, (cmd, name, reason, device) in expected.items():
            with self.subTest(command=cmd, name=name):
                self.assertIn(line, errors, r.stdout[-3000:] + r.stderr)
                self.assertIn(reason, errors[line])
                if device:
                    self.assertIn(f"{device} {DEVICE}", errors[line])
        self.assertEqual(len(errors), len(expected), r.stderr)
        # Nothing of the refused names was made anywhere; the plain names were written.
        made = sorted(os.path.relpath(os.path.join(d, f), self.dir) for d, folders, files in os.walk(self.dir)
                      for f in files + folders if re.match(r"(?i)(com|lpt)[¹²³]", f) or f[-1:] in (".", " "))
        self.assertEqual(made, [])
        written = sorted(f for f in os.listdir(self.drive("t5")) if f.startswith("ok-"))
        self.assertEqual(written, sorted(f"ok-{cmd.replace(' ', '')}{ext}" for cmd, (ext, _) in COMMANDS.items()),
                         r.stdout[-3000:])


if __name__ == "__main__":
    harness.main()
