"""-STYLE takes only a font the host knows: a font file's name (shape or
TrueType, as drawings carry them), a shipped shape font by its bare name, or
a shape font on the support path; any other word is refused with "Invalid
font name." and asked again, and the style keeps its font, also after a save
and reopen."""

import harness


class TextStyleFonts(harness.E2ETest):
    modules = harness.suite_modules()

    def test_only_fonts_are_taken(self):
        enters = ["", "", "", "", ""]
        saved = self.path("styles.dwg")
        out, doc = self.session("first", [
            "-STYLE", "Probe", "CVLWCONVERT", "isocp.shx", *enters,
            "-STYLE", "Zwei", "readme.txt", "\"C:\\Fonts\\ISOCPEUR Kursiv.ttf\"", *enters,
            "-STYLE", "Drei", "ROMANS", *enters,
        ], save=saved, errors=True)
        self.assertEqual(out.count("Invalid font name."), 2, out)
        fonts = {name: doc.styles.get(name).dxf.font for name in ("Probe", "Zwei", "Drei")}
        self.assertEqual(fonts, {"Probe": "isocp.shx", "Zwei": "C:\\Fonts\\ISOCPEUR Kursiv.ttf", "Drei": "ROMANS"})

        # In a second process a refused word leaves the saved font as it was.
        out, doc = self.session("second", ["-STYLE", "Probe", "Kein Font", "", *enters], open_dwg=saved, errors=True)
        self.assertEqual(out.count("Invalid font name."), 1, out)
        self.assertEqual(doc.styles.get("Probe").dxf.font, "isocp.shx")


if __name__ == "__main__":
    harness.main()
