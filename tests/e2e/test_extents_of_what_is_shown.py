"""ZOOM E and the drawing's extents take what the drawing shows, with every
module scripts/run loads: a standard nut placed at 100,100 carries its
designation as invisible attribute definitions, and a circle far off lies on
a frozen layer; neither widens $EXTMAX, and the picture after ZOOM E has the
nut in its middle, also in a user system moved off the origin and turned.
ZOOM W and ZOOM C take their points in the user system: the picture shows
the place typed there."""

import harness
from harness import suite_modules
from test_palette_actions_leave_no_highlight import picture_rows

# A hexagon nut M8 from the standard parts library at 100,100, not turned.
NUT = ["(C:fKelmonda)", "select libralist 0", "select varialist 1", "select valuelist 1", "ok", "100,100", "0"]
FROZEN = ["_-layer", "_m", "WEG", "", "_circle", "400,400", "20", "_-layer", "_s", "0", "_f", "WEG", ""]


def drawn_box(path):
    """The corners (left, top, right, bottom) of what the picture shows, in
    pixels, and its size; the background is the colour of the top-left pixel."""
    rows, channels = picture_rows(path)
    background = rows[0][:3]
    xs, ys = [], []
    for y, row in enumerate(rows):
        if row == rows[0]:
            continue
        for x in range(len(row) // channels):
            if row[x * channels:x * channels + 3] != background:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)), (len(rows[0]) // channels, len(rows))


class ExtentsOfWhatIsShown(harness.E2ETest):
    prefix = "cv-e2e-extents-"

    def setUp(self):
        super().setUp()
        self.modules = suite_modules()

    def test_invisible_definitions_and_frozen_layers_add_nothing(self):
        picture, in_ucs = self.path("extents.png"), self.path("extents-ucs.png")
        out, doc = self.session("nut", NUT + FROZEN + ["_zoom", "_e", "PNGOUT", picture] +
                                ["_ucs", "_o", "50,50", "_ucs", "_z", "30", "_zoom", "_e", "PNGOUT", in_ucs])
        # The nut's outline runs from 98 to 108.8 in x (its axis the widest).
        low, high = doc.header["$EXTMIN"], doc.header["$EXTMAX"]
        self.assertAlmostEqual(low[0], 98.0, 4, out[-3000:])
        self.assertAlmostEqual(high[0], 108.8, 4, out[-3000:])
        self.assertAlmostEqual(low[1], 93.5, 4)
        self.assertAlmostEqual(high[1], 106.5, 4)

        for path in (picture, in_ucs):
            with self.subTest(path):
                (left, top, right, bottom), (width, height) = drawn_box(path)
                # The nut fills the picture's height and stands in its middle.
                self.assertLessEqual(abs(left - (width - 1 - right)), 3, (left, right, width))
                self.assertLessEqual(abs(top - (height - 1 - bottom)), 3, (top, bottom, height))
                self.assertGreater(bottom - top, height * 0.9)

    def test_window_and_centre_typed_in_a_moved_and_turned_user_system(self):
        # A circle of radius 10 about 100,100 (world); in the user system at
        # 50,50 turned by 30 degrees its centre is 68.30127,18.30127.
        ucs = ["_circle", "100,100", "10", "_ucs", "_o", "50,50", "_ucs", "_z", "30"]
        window, centre = self.path("window.png"), self.path("centre.png")
        out, _ = self.session("zoom", ucs + ["_zoom", "_w", "53.30127,3.30127", "83.30127,33.30127", "PNGOUT",
                                             window, "_zoom", "_c", "68.30127,18.30127", "40", "PNGOUT", centre])
        for path in (window, centre):
            with self.subTest(path):
                rows, channels = picture_rows(path)
                self.assertTrue(any(row != rows[0] for row in rows), f"{path} shows nothing of the circle")
                (left, top, right, bottom), (width, height) = drawn_box(path)
                # The circle stands in the middle and fills about half the
                # height (the window's corners span 41 units of height in
                # the world's plan; the centre's view is 40 high).
                self.assertLessEqual(abs(left - (width - 1 - right)), 3, (left, right, width))
                self.assertLessEqual(abs(top - (height - 1 - bottom)), 3, (top, bottom, height))
                self.assertAlmostEqual((bottom - top) / height, 0.5, delta=0.05)


if __name__ == "__main__":
    harness.main()
