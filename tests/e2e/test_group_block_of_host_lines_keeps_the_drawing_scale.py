"""A drawing at scale 1:0.5 with a line drawn by the host's LINE (which
holds no scale of its own): the line divided (its pieces a group of their
own) or gathered into a group by the user, and the group made a block. A
chart's point on that block takes its scale as the drawing's: the block
holds none, so the drawing stays at 0.5 and the polygon drawn about that
point has its scale; it took 1 before, and the polygon came out at 1:1. In
the world and in the front view, whose plane the view sees edge-on (every
typed point there meets the line's stroke), in the process that drew it and
in a second one that opens it saved."""

import harness
from harness import EVERY_UCS, suite_modules

SCALE_APP = "CORVANEQ9Z4"
# The group of the line's pieces, or the user's group of the whole line.
GROUPS = {
    "divided": ["cv 1000 69 x", "200,175", "2", "^C"],
    "user's group": ["cv 1000 5 x", "200,175", "^C", "cv 1002 2 arg", "Teil1", "^C"],
}


def made(how):
    return ["cv 1006 0 x", "0.5", "^C", "_line", "400,250", "0,100", ""] + GROUPS[how] + [
        "cv 1002 18 arg", "300,212.5", "", "^C"]


# A pentagon about a point on the block's line (200,175).
POLYGON = ["cv 1000 23 x", "5", "200,175", "100,200", "^C"]


def scales(doc):
    """The scales the drawing's lines hold."""
    out = []
    for e in doc.modelspace().query("LINE"):
        if e.has_xdata(SCALE_APP):
            tags = list(e.get_xdata(SCALE_APP))
            out += [t.value for k, t in enumerate(tags) if t.code == 1040 and tags[k - 1].value == 41]
    return out


class GroupBlockOfHostLinesKeepsTheDrawingScale(harness.E2ETest):
    prefix = "cv-e2e-group-block-scale-"

    @property
    def modules(self):
        return suite_modules()

    def test_a_point_on_the_block_keeps_the_drawing_scale(self):
        for name, frame in (("world", []), ("front view", ["_ucs", "_w"] + harness.ucs_lines(*EVERY_UCS["front view"]))):
            for how in GROUPS:
                saved = self.path(f"{name}-{how}.dwg")
                out, docs = self.run_states(frame + made(how) + ["_saveas", saved] + POLYGON + ["@once"])
                again, more = self.run_states(frame + POLYGON + ["@reopened"], extra=["--open", saved])
                docs.update(more)
                for state, text in (("once", out), ("reopened", again)):
                    with self.subTest(ucs=name, group=how, state=state):
                        blocks = [e for e in docs[state].modelspace().query("INSERT")
                                  if not e.dxf.name.upper().startswith("CV_GRP")]
                        self.assertEqual(len(blocks), 1, text[-2000:])
                        self.assertEqual(scales(docs[state]), [0.5] * 5, text[-2000:])

    def test_a_host_line_in_a_part_made_a_block_and_a_group_again_holds_no_scale(self):
        # The suite's line and the host's gathered into a group at 0.5 (its
        # marker takes the suite line's scale), made a block and a group
        # again: the suite's line is back at 0.5, the host's holds none (it
        # held 1 before, 0.5 divided by 0.5 and back, which a chart's point
        # on it made the drawing's).
        lines = ["cv 1006 0 x", "0.5", "^C", "cv 1000 1 x", "0,0", "50,0", "^C", "_line", "0,20", "50,20", "",
                 "cv 1000 5 x", "25,0", "25,20", "^C", "cv 1002 2 arg", "Teil2", "^C",
                 "cv 1002 18 arg", "25,0", "", "^C", "cv 1000 5 x", "25,0", "^C", "cv 1002 17 arg", "", "^C"]
        saved = self.path("round.dwg")
        out, docs = self.run_states(lines + ["@once", "_saveas", saved])
        again, more = self.run_states(POLYGON[:2] + ["25,20", "0,40", "^C", "@reopened"], extra=["--open", saved])
        held = {round(e.dxf.start.y): e.has_xdata(SCALE_APP) for e in docs["once"].modelspace().query("LINE")}
        self.assertEqual(held, {0: True, 20: False}, out[-2000:])
        self.assertEqual(scales(docs["once"]), [0.5], out[-2000:])
        # The pentagon about a point on the host's line, in a second process: at 0.5.
        self.assertEqual(scales(more["reopened"]), [0.5] * 6, again[-2000:])


if __name__ == "__main__":
    harness.main()
