/*
 * Checks where lines meet lines, circles, arcs and ellipses, and the hatch lines that are
 * generated from such points. Each intersection fills an ISIntersectionLists: onBoth takes points
 * that lie on both elements, other takes points that lie on the carrier line but outside a
 * segment. GenerateHatchLines lays parallel lines across the extents of a hatch, meets them with
 * the boundary members, sorts the points along each line and joins them in pairs. The boundary and
 * the extents must therefore be set before it is called.
 */
#include "TvxFixture.h"
#include "tvx/ISElements.h"
#include "tvx/ISIntersect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using AcGe::kPi;

namespace {

// Assigning the fields does not touch the extents, so they are computed here once the arc is
// complete.
std::unique_ptr<ISArcGeom> ArcWithExtents(ISPoint c, double r, double start, double sweep) {
    auto arc = std::make_unique<ISArcGeom>();
    arc->center = c;
    arc->radius = r;
    arc->startAngle = start;
    arc->sweep = sweep;
    arc->UpdateExtents();
    return arc;
}

std::unique_ptr<ISEllipsisGeom> Ellipse(ISPoint c, double a, double b, double rotation, double start,
                                        double sweep) {
    auto e = std::make_unique<ISEllipsisGeom>();
    e->center = c;
    e->radiusX = a;
    e->radiusY = b;
    e->rotation = rotation;
    e->startAngle = start;
    e->sweep = sweep;
    e->UpdateExtents();
    return e;
}

// The pointers are borrowed and last as long as the group keeps its members. The cast is
// unchecked, so the group may hold nothing but plain lines, as the generated hatch groups do.
std::vector<const ISLineGeom*> Lines(const ISGroupGeom& group) {
    std::vector<const ISLineGeom*> out;
    group.ForEachMember([&](const ISGeom& g) { out.push_back(static_cast<const ISLineGeom*>(&g)); });
    return out;
}

} // namespace

// A point counts as on both when it lies within both segments, ends included. In the row "beyond a
// segment" the carriers meet at (5, 5), but the first segment stops at (1, 1), so the point goes
// to the other list. Parallel and degenerate rows expect no point in either list.
TEST(TvxIntersect, LineLine) {
    struct Case {
        const char* what;
        ISPoint p1, p2, q1, q2;
        int onBoth, other;
        ISPoint point;
    } cases[] = {
        {"oblique crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, 0, {5, 5}},
        {"vertical with oblique", {3, -5}, {3, 5}, {0, 0}, {6, 6}, 1, 0, {3, 3}},
        {"vertical with horizontal", {3, -5}, {3, 5}, {0, 1}, {6, 1}, 1, 0, {3, 1}},
        {"horizontal with vertical", {0, 1}, {6, 1}, {3, -5}, {3, 5}, 1, 0, {3, 1}},
        {"horizontal with oblique", {0, 2}, {10, 2}, {0, 0}, {4, 4}, 1, 0, {2, 2}},
        {"oblique with vertical", {0, 0}, {4, 8}, {1, -9}, {1, 9}, 1, 0, {1, 2}},
        {"beyond a segment", {0, 0}, {1, 1}, {0, 10}, {10, 0}, 0, 1, {5, 5}},
        {"touching at an end", {0, 0}, {5, 5}, {5, 5}, {10, 0}, 1, 0, {5, 5}},
        {"parallel horizontals", {0, 0}, {10, 0}, {0, 1}, {10, 1}, 0, 0, {}},
        {"parallel verticals", {0, 0}, {0, 10}, {1, 0}, {1, 10}, 0, 0, {}},
        {"degenerate", {1, 1}, {1, 1}, {0, 0}, {5, 5}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        ISIntersectionLists lists;
        IntersectLineLine(lists, c.p1, c.p2, c.q1, c.q2);
        ASSERT_EQ(static_cast<int>(lists.onBoth.size()), c.onBoth) << c.what;
        ASSERT_EQ(static_cast<int>(lists.other.size()), c.other) << c.what;
        if (c.onBoth) ExpectNear(lists.onBoth[0], c.point);
        if (c.other) ExpectNear(lists.other[0], c.point);
    }
    // Parallel oblique lines give a non-finite point that is on neither.
    ISIntersectionLists lists;
    // Unlike the parallel horizontals and verticals above, this pair does leave an entry in the
    // other list. Code that reads that list has to expect coordinates that are not finite.
    IntersectLineLine(lists, {0, 0}, {10, 10}, {0, 1}, {10, 11});
    EXPECT_TRUE(lists.onBoth.empty());
    ASSERT_EQ(lists.other.size(), 1u);
    EXPECT_FALSE(std::isfinite(lists.other[0].x) && std::isfinite(lists.other[0].y));
}

// The points come in the order from the first argument to the second. At y = 1 the circle of
// radius 2 is met at x = sqrt(4 - 1) to either side, and the line starts at x = 10, so the
// positive one is first. A tangent gives one point, not two equal ones.
TEST(TvxIntersect, LineCircleFromAToB) {
    auto pts = IntersectLineCircle({10, 1}, {-10, 1}, {0, 0}, 2);
    ASSERT_EQ(pts.size(), 2u);
    ExpectNear(pts[0], {std::sqrt(3.0), 1});
    ExpectNear(pts[1], {-std::sqrt(3.0), 1});
    auto tangent = IntersectLineCircle({-5, 2}, {5, 2}, {0, 0}, 2);
    ASSERT_EQ(tangent.size(), 1u);
    ExpectNear(tangent[0], {0, 2});
    EXPECT_TRUE(IntersectLineCircle({-5, 3}, {5, 3}, {0, 0}, 2).empty());
    EXPECT_TRUE(IntersectLineCircle({1, 1}, {1, 1}, {0, 0}, 2).empty());
    auto through = IntersectLineCircle({0, -5}, {0, 5}, {0, 0}, 2);
    ASSERT_EQ(through.size(), 2u);
    ExpectNear(through[0], {0, -2});
}

TEST(TvxIntersect, LineArcAndDispatch) {
    ISLineGeom line({-10, 0}, {10, 0});
    // Upper half circle, once counter-clockwise and once clockwise from the other end.
    auto ccw = ArcWithExtents({0, 0}, 5, 0.0, kPi);
    // The range of an arc includes its lower angle and excludes its upper one, whichever way the
    // arc runs. Here the sweep starts at (-5, 0) and ends at (5, 0), yet (5, 0) is again the point
    // that is kept. Two arcs that share an end in this way do not both report it.
    auto cw = ArcWithExtents({0, 0}, 5, kPi, -kPi);
    auto lower = ArcWithExtents({0, 1}, 5, kPi, kPi); // the lower half, crossing y = 0
    for (const ISArcGeom* arc : {ccw.get(), cw.get()}) {
        ISIntersectionLists lists;
        line.Intersect(lists, *arc);
        ASSERT_EQ(lists.onBoth.size(), 1u); // (-5, 0) is at angle pi: the end of the range
        ExpectNear(lists.onBoth[0], {5, 0});
    }
    ISIntersectionLists lists;
    lower->Intersect(lists, line); // the arc dispatches to the line
    ASSERT_EQ(lists.onBoth.size(), 2u);
    EXPECT_NEAR(lists.onBoth[0].y, 0, 1e-9);

    // A point outside the line segment goes to the other list; outside the
    // arc's range it is dropped.
    ISLineGeom shortLine({4, -2.5}, {4, -2.4});
    // At x = 4 the circle of radius 5 is met at y = 3 and y = -3. The segment from -2.5 to -2.4
    // contains neither, so both points are listed as other.
    ISIntersectionLists missed;
    shortLine.Intersect(missed, *ArcWithExtents({0, 0}, 5, 0, 2 * kPi));
    EXPECT_TRUE(missed.onBoth.empty());
    EXPECT_EQ(missed.other.size(), 2u);
    // The full circle would be met twice at y = -1, but both points lie below the upper half that
    // ccw covers.
    ISLineGeom below({-10, -1}, {10, -1});
    ISIntersectionLists dropped;
    below.Intersect(dropped, *ccw);
    EXPECT_TRUE(dropped.onBoth.empty() && dropped.other.empty());

    // Arcs and ellipses do not meet each other.
    ISIntersectionLists none;
    ccw->Intersect(none, *lower);
    ccw->Intersect(none, *Ellipse({0, 0}, 5, 3, 0, 0, 7));
    EXPECT_TRUE(none.onBoth.empty() && none.other.empty());
    // Splines, texts and markers meet nothing.
    ISSplineGeom spline;
    spline.points = {{-10, 0}, {10, 0}};
    line.Intersect(none, spline);
    line.Intersect(none, ISTextGeom());
    EXPECT_TRUE(none.onBoth.empty() && none.other.empty());
}

// The ellipse has the radii 5 and 3, and a sweep of 7 exceeds 2 * kPi and so covers it fully. The
// half ellipses keep (0, 3) and lose (0, -3), in either direction of the sweep.
TEST(TvxIntersect, LineEllipse) {
    struct Case {
        const char* what;
        ISLineGeom line;
        double rotation, start, sweep;
        int onBoth;
    } cases[] = {
        {"horizontal through a full ellipse", ISLineGeom({-10, 1}, {10, 1}), 0, 0, 7, 2},
        {"vertical through a full ellipse", ISLineGeom({2, -10}, {2, 10}), 0, 0, 7, 2},
        {"oblique through a full ellipse", ISLineGeom({-10, -9}, {10, 11}), 0, 0, 7, 2},
        {"rotated ellipse", ISLineGeom({-10, 0}, {10, 0}), kPi / 2, 0, 7, 2},
        {"upper half only", ISLineGeom({0, -10}, {0, 10}), 0, 0, kPi, 1},
        {"upper half, clockwise", ISLineGeom({0, -10}, {0, 10}), 0, kPi, -kPi, 1},
        {"tangent at the top", ISLineGeom({-10, 3}, {10, 3}), 0, 0, 7, 1},
        {"missing", ISLineGeom({-10, 4}, {10, 4}), 0, 0, 7, 0},
    };
    for (const Case& c : cases) {
        auto e = Ellipse({0, 0}, 5, 3, c.rotation, c.start, c.sweep);
        ISIntersectionLists lists;
        c.line.Intersect(lists, *e);
        EXPECT_EQ(static_cast<int>(lists.onBoth.size()), c.onBoth) << c.what;
        for (const ISPoint& p : lists.onBoth) {
            // Back in the ellipse's frame the point satisfies its equation.
            ISMatrix m;
            m.Rotate(-c.rotation);
            // Undoing the rotation brings the point back to the axes of the ellipse. In the
            // rotated row the line meets it at (3, 0), which becomes (0, -3), and 9 / 9 gives the
            // expected 1.
            ISPoint q = m.Apply(p);
            EXPECT_NEAR(q.x * q.x / 25 + q.y * q.y / 9, 1.0, 1e-9) << c.what;
        }
    }
}

TEST(TvxIntersect, HatchLinesInARectangle) {
    ISHatchGeom hatch;
    hatch.families.push_back({1, 2, 3, 4, 10.0, 0.0});
    hatch.families.push_back({0, 0, 0, 0, 1.0, 1.0}); // further families are ignored
    hatch.AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{100, 0}));
    hatch.AddMember(std::make_unique<ISLineGeom>(ISPoint{100, 0}, ISPoint{100, 50}));
    hatch.AddMember(std::make_unique<ISLineGeom>(ISPoint{100, 50}, ISPoint{0, 50}));
    hatch.AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 50}, ISPoint{0, 0}));
    hatch.AddMember(std::make_unique<ISTextGeom>()); // texts and splines are not met
    auto spline = std::make_unique<ISSplineGeom>();
    spline->points = {{0, 25}, {100, 25}};
    hatch.AddMember(std::move(spline));
    // The lines are laid out from these extents, not from the members. The first one runs one
    // spacing above ymin, at y = 10, and the fifth at y = 50 still counts because it touches the
    // ends of both upright edges.
    hatch.extents = ISRect::Make(0, 0, 100, 50);

    ISGroupGeom target;
    // The result is a status and not a count: it is 0 although five lines are made.
    EXPECT_EQ(hatch.GenerateHatchLines(target), 0);
    auto lines = Lines(target);
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ExpectNear(lines[i]->start, {0, 10.0 * (i + 1)}, 1e-9);
        ExpectNear(lines[i]->end, {100, 10.0 * (i + 1)}, 1e-9);
        EXPECT_EQ(lines[i]->pen, 3);
        EXPECT_EQ(lines[i]->layer, 4);
        EXPECT_EQ(lines[i]->scale, 1.0);
        EXPECT_EQ(lines[i]->extents, ISRect::FromPoints(lines[i]->start, lines[i]->end));
    }

    // With a spacing that is zero, negative or not finite there is no sensible sequence of lines.
    // The hatch then stays empty, and this is not reported as an error.
    for (double spacing : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        hatch.families[0].spacing = spacing;
        ISGroupGeom none;
        EXPECT_EQ(hatch.GenerateHatchLines(none), 0) << spacing;
        EXPECT_EQ(none.MemberCount(), 0) << spacing;
    }
    // A tiny spacing would make far too many lines: the hatch is an error.
    hatch.families[0].spacing = 1e-9;
    // A height of 50 at this spacing would mean 5e10 lines. The target must stay empty, so the
    // refusal has to come before lines are added.
    ISGroupGeom dense;
    EXPECT_EQ(hatch.GenerateHatchLines(dense), ISHatchGeom::kHatchTooDense);
    EXPECT_EQ(dense.MemberCount(), 0);
    // No family, or empty extents: no lines.
    ISHatchGeom bare;
    ISGroupGeom none;
    EXPECT_EQ(bare.GenerateHatchLines(none), 0);
    bare.families.push_back({0, 0, 0, 0, 1.0, 0.0});
    EXPECT_EQ(bare.GenerateHatchLines(none), 0);
    EXPECT_EQ(none.MemberCount(), 0);
}

TEST(TvxIntersect, HatchLinesInACircleAndAtCorners) {
    ISHatchGeom hatch;
    hatch.families.push_back({0, 0, 1, 1, 5.0, 0.0});
    hatch.AddMember(ArcWithExtents({0, 0}, 10, 0, 2 * kPi));
    hatch.extents = ISRect::Make(-10, -10, 10, 10);
    ISGroupGeom target;
    hatch.GenerateHatchLines(target);
    auto lines = Lines(target);
    ASSERT_EQ(lines.size(), 3u); // the fourth line only touches the circle at (0, 10)
    const double ys[] = {-5, 0, 5};
    for (int i = 0; i < 3; ++i) {
        // Half the chord at height y is sqrt(r * r - y * y), about 8.66 at y = 5 and the full
        // radius 10 at y = 0.
        const double half = std::sqrt(100.0 - ys[i] * ys[i]);
        ExpectNear(lines[i]->start, {-half, ys[i]}, 1e-9);
        ExpectNear(lines[i]->end, {half, ys[i]}, 1e-9);
    }

    // A diamond: the hatch line through the side corners meets each corner
    // twice (once per edge), so its points pair up as equal points and make
    // no line; the last line only touches the top corner.
    ISHatchGeom diamond;
    diamond.families.push_back({0, 0, 1, 1, 10.0, 0.0});
    diamond.AddMember(std::make_unique<ISLineGeom>(ISPoint{10, 0}, ISPoint{20, 10}));
    diamond.AddMember(std::make_unique<ISLineGeom>(ISPoint{20, 10}, ISPoint{10, 20}));
    diamond.AddMember(std::make_unique<ISLineGeom>(ISPoint{10, 20}, ISPoint{0, 10}));
    diamond.AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 10}, ISPoint{10, 0}));
    diamond.extents = ISRect::Make(0, 0, 20, 20);
    ISGroupGeom out;
    diamond.GenerateHatchLines(out);
    EXPECT_EQ(out.MemberCount(), 0);
    // Moved off the corners by half a spacing, the lines cut the diamond.
    diamond.extents = ISRect::Make(0, 5, 20, 25);
    // The target is used again, which works because the first call added nothing. With ymin at 5
    // the lines run at y = 15 and 25: the first cuts the edges at x = 5 and 15, the second passes
    // above the diamond.
    diamond.GenerateHatchLines(out);
    auto dl = Lines(out);
    ASSERT_EQ(dl.size(), 1u);
    ExpectNear(dl[0]->start, {5, 15}, 1e-9);
    ExpectNear(dl[0]->end, {15, 15}, 1e-9);
}

TEST(TvxIntersect, HatchLinesAtAnAngle) {
    // A square hatched at 90 degrees: vertical lines, sorted by y along each.
    ISHatchGeom hatch;
    // Turning the hatch by 90 degrees turns the direction of the steps from up to left. The lines
    // therefore start at the right edge and come out in the order 10 - 4 = 6, then 2; the next one
    // at -2 would be outside the square.
    hatch.families.push_back({0, 0, 1, 1, 4.0, kPi / 2});
    hatch.AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{10, 0}));
    hatch.AddMember(std::make_unique<ISLineGeom>(ISPoint{10, 0}, ISPoint{10, 10}));
    hatch.AddMember(std::make_unique<ISLineGeom>(ISPoint{10, 10}, ISPoint{0, 10}));
    hatch.AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 10}, ISPoint{0, 0}));
    hatch.extents = ISRect::Make(0, 0, 10, 10);
    ISGroupGeom target;
    hatch.GenerateHatchLines(target);
    auto lines = Lines(target);
    ASSERT_EQ(lines.size(), 2u);
    for (const ISLineGeom* l : lines) {
        EXPECT_NEAR(l->start.x, l->end.x, 1e-9);
        EXPECT_NEAR(l->start.y, 0, 1e-9);
        EXPECT_NEAR(l->end.y, 10, 1e-9);
    }
    EXPECT_NEAR(lines[0]->start.x, 6, 1e-9);
    EXPECT_NEAR(lines[1]->start.x, 2, 1e-9);
}
