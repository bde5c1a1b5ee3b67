"""A bolted joint at a drawing scale other than 1:1 is a group of nested
groups, its parts. Made a block and a group again (the part properties of
the grouped joint do that round trip), each part keeps the drawing scale:
a dimension that follows a part keeps its scale and value, in the drawing
and after a save in a second process."""

import harness

SCALE = ["cv 1006 0 x", "5", "^C"]
JOINT = ["(C:fKelmonda)", "select libralist 1", "select screwlist 1", "select sizelist 0", "press butt1", "ok",
         "290,215", "300,200", "200,200"]
ARC = ["cv 1000 15 x", "300,200", "220,265", "300,100", "^C"]
CHAIN = ["cv 1000 29 x", "375,115", "220,265", "400,90", "290,215", "^C", "^C"]
PROPERTIES = ["(C:fKelmondaProp)", "289.687631,215.432285", "set regionedb 0", "ok"]
PALETTE = "Corvane 2024  Gruppeneditor"


def scales(doc):
    """The suite's stored scales of model space's entities, and of its
    dimensions by handle: their scale and their text."""
    found, dims = set(), {}
    for e in doc.modelspace():
        if not e.has_xdata("CORVANEQ9Z4"):
            continue
        tags = [t.value for t in e.get_xdata("CORVANEQ9Z4")]
        value = next((tags[k + 1] for k in range(len(tags) - 1) if tags[k] == 41), None)
        if value is None:
            continue
        found.add(round(value, 9))
        if e.dxftype() == "DIMENSION":
            dims[e.dxf.handle] = (round(value, 9), round(e.get_measurement(), 6))
    return found, dims


class NestedPartsKeepTheDrawingScale(harness.E2ETest):
    prefix = "cv-e2e-nested-scale-"

    def setUp(self):
        super().setUp()
        self.modules = harness.suite_modules()

    def test_the_parts_of_a_joint_keep_the_scale_through_its_properties(self):
        dwg = self.path("joint.dwg")
        out, states = self.run_states(SCALE + ARC + JOINT + CHAIN + ["@placed"] + PROPERTIES + ["@edited"],
                                      extra=["--save", dwg])
        placed, placed_dims = scales(states["placed"])
        self.assertEqual(placed, {5.0}, out[-2000:])
        edited, edited_dims = scales(states["edited"])
        self.assertEqual(edited, {5.0}, out[-2000:])
        self.assertEqual(edited_dims, placed_dims)
        # A second process reads the dimensions as they were: the one that
        # follows a part takes over its scale as the drawing opens.
        out, states = self.run_states(["@reopened"], extra=["--open", dwg])
        reopened, reopened_dims = scales(states["reopened"])
        self.assertEqual(reopened, {5.0}, out[-2000:])
        self.assertEqual(reopened_dims, placed_dims)


if __name__ == "__main__":
    harness.main()
