"""UCSNAME is the name the UCS was last saved or restored as, kept until the
UCS changes (another UCS with the same axes has no name), saved with the
drawing and written to the DXF; saving over an existing name asks whether to
replace it, and No keeps the old record."""


import harness
from harness import suite_modules

NAME = '(getvar "UCSNAME")'


def names(out):
    """The answers of the UCSNAME queries, in order."""
    parts = out.split(NAME + "\n")[1:]
    return [p.split("\n", 1)[0] for p in parts]


class UcsNames(harness.E2ETest):
    prefix = "cv-e2e-ucs-names-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_the_name_follows_saves_and_restores_not_axes(self):
        dwg = self.path("named.dwg")
        out, doc = self.session("names", [
            "_ucs", "_z", "30", "_ucs", "_s", "mine", NAME,
            # The same axes again, never restored: no name.
            "_ucs", "_w", "_ucs", "_z", "30", NAME,
            "_ucs", "_s", "other", NAME,
            # Over an existing name: asked, No (Enter) keeps the record.
            "_ucs", "_w", "_ucs", "_s", "other", "", NAME,
            # Yes replaces it, and the UCS has its name.
            "_ucs", "_y", "90", "_ucs", "_s", "mine", "_y", NAME,
            # A change takes the name away; U gives it back with the UCS.
            "_ucs", "_r", "other", NAME, "_ucs", "_o", "5,5", NAME, "_u", NAME,
        ], save=dwg)
        self.assertEqual(names(out), ['"MINE"', '""', '"OTHER"', '""', '"MINE"', '"OTHER"', '""', '"OTHER"'], out)
        for name in ("OTHER", "MINE"):
            self.assertEqual(out.count(f"UCS {name} already exists.  Replace it? [Yes/No] <N>: "), 1, out)
        # No kept OTHER turned 30 degrees about Z; Yes made MINE the UCS Y 90.
        xaxis = {u.dxf.name: tuple(round(c, 6) + 0.0 for c in u.dxf.xaxis) for u in doc.ucs}
        self.assertEqual(xaxis, {"MINE": (0.0, 0.0, -1.0), "OTHER": (0.866025, 0.5, 0.0)})
        self.assertEqual(doc.header["$UCSNAME"], "OTHER")

        # The saved drawing keeps the name.
        out, doc = self.session("reopen", [NAME, "_ucs", "_w", NAME], open_dwg=dwg)
        self.assertEqual(names(out), ['"OTHER"', '""'], out)


if __name__ == "__main__":
    harness.main()
