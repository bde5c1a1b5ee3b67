/*
 * Checks the point, matrix and rectangle types and the drawing elements on values built in memory,
 * without loading a file. The tests share no state: each builds its elements, applies an operation
 * and compares fields. The extents box comes up repeatedly, because an element filled field by
 * field has no computed box until an operation such as Scale, Transform or Clone works it out, and
 * other results depend on it. The later tests cover what copies keep, how groups reach nested
 * members and who owns a list node.
 */
#include "TvxFixture.h"
#include "tvx/ISElements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using AcGe::kPi;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets the fields directly and does not compute the extents. A sweep beyond 2 * kPi, such as the
// 7.0 used below, makes a full circle.
std::unique_ptr<ISArcGeom> Arc(ISPoint c, double r, double start, double sweep) {
    auto arc = std::make_unique<ISArcGeom>();
    arc->center = c;
    arc->radius = r;
    arc->startAngle = start;
    arc->sweep = sweep;
    return arc;
}

} // namespace

// Angles are measured from the origin and expected from 0 up to but not including 2 * kPi, so (0,
// -1) gives 3 * kPi / 2 and not -kPi / 2. Equal points have no direction, yet a fixed value is
// pinned for them.
TEST(TvxGeometry, AngleTo) {
    struct Case {
        ISPoint to;
        double angle;
    } cases[] = {
        {{0, 0}, 3 * kPi / 2}, // equal points
        {{1, 0}, 0},           {{0, 1}, kPi / 2},      {{-1, 0}, kPi},          {{0, -1}, 3 * kPi / 2},
        {{1, 1}, kPi / 4},     {{-1, 1}, 3 * kPi / 4}, {{-1, -1}, 5 * kPi / 4}, {{1, -1}, 7 * kPi / 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ISPoint{}.AngleTo(c.to), c.angle, 1e-12) << c.to.x << "," << c.to.y;
}

TEST(TvxGeometry, MatrixComposesInOrder) {
    ISMatrix m;
    m.Identity().Rotate(kPi / 2).Translate(10, 0); // rotate first, then translate
    // The rotation takes (1, 0) to (0, 1) and the shift then gives (10, 1). In the other order the
    // result would be (0, 11).
    ExpectNear(m.Apply({1, 0}), {10, 1});
    ISMatrix inverse = m;
    inverse.Invert();
    ExpectNear(inverse.Apply(m.Apply({3, -4})), {3, -4});
    ISPoint p{1, 1};
    p.Polar(2, kPi);
    ExpectNear(p, {-1, 1});
}

// The result is 2 within the tolerance, here 0.1, and otherwise 0 or 1; swapping a and b exchanges
// 0 and 1. Which hand 1 means depends on the slope: looking from a to b it is the right side in
// the flat and steep rows and the left side in the oblique ones.
TEST(TvxGeometry, SideOfLine) {
    struct Case {
        ISPoint p, a, b;
        int side;
    } cases[] = {
        // flat line from (10, 0) to (0, 0)
        {{5, 1}, {10, 0}, {0, 0}, 1},
        {{5, -1}, {10, 0}, {0, 0}, 0},
        {{5, 0.05}, {10, 0}, {0, 0}, 2},
        // flat line the other way
        {{5, 1}, {0, 0}, {10, 0}, 0},
        // steep lines
        {{-1, 5}, {0, 0}, {0, 10}, 0},
        {{1, 5}, {0, 0}, {0, 10}, 1},
        {{1, 5}, {0, 10}, {0, 0}, 0},
        // oblique
        {{0, 5}, {0, 0}, {10, 10}, 1},
        {{5, 0}, {0, 0}, {10, 10}, 0},
        {{5, 5}, {0, 0}, {10, 10}, 2},
        {{0, 5}, {10, 10}, {0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SideOfLine(c.p, c.a, c.b, 0.1), c.side) << c.p.x << "," << c.p.y;
}

TEST(TvxGeometry, Rectangles) {
    ISRect r;
    EXPECT_TRUE(r.IsEmpty());
    r.Union(ISRect::FromPoints({5, 1}, {2, 3}));
    EXPECT_EQ(r, ISRect::Make(2, 1, 5, 3));
    r.Union(ISRect::Empty());
    EXPECT_EQ(r, ISRect::Make(2, 1, 5, 3));
}

TEST(TvxGeometry, TextLinesAndMetrics) {
    ISTextGeom text;
    EXPECT_EQ(text.extents, ISRect::Make(0, -7, 0, 0));
    text.SetText(L"AB");
    EXPECT_EQ(text.text, L"AB\n");
    EXPECT_EQ(text.lineCount, 1);
    EXPECT_EQ(text.maxLineLength, 2);
    // A null pointer leaves the previous text in place. The empty string further down does replace
    // it and counts as one line of length 0.
    text.SetText(nullptr);
    EXPECT_EQ(text.text, L"AB\n");
    text.SetText(L"A\nBCD\nEF");
    EXPECT_EQ(text.lineCount, 3);
    EXPECT_EQ(text.maxLineLength, 3);
    text.SetText(L"");
    EXPECT_EQ(text.text, L"\n");
    EXPECT_EQ(text.lineCount, 1);
    EXPECT_EQ(text.maxLineLength, 0);

    ISTextGeom t;
    t.position = {1, 2};
    t.SetText(L"XY");
    const ISRect before = t.extents;
    t.Scale(2);
    EXPECT_EQ(t.height, 14.0f);
    EXPECT_EQ(t.position, (ISPoint{2, 4}));
    EXPECT_EQ(t.extents, before); // texts keep their extents

    ISTextGeom o;
    // The default width factor and character spacing multiply to 0.5 and the default line spacing
    // is 1, so the offset before rotation is 0.5 * 2 * 0.7 * 0.5 = 0.35 and 1 * 2 = 2.
    o.height = 2;
    o.angle = kPi / 2;
    // (wf h 0.7 cs 0.5, ls h) = (0.35, 2), rotated by 90 degrees
    ExpectNear(o.GetBaseOffset(), {-2, 0.35});
}

TEST(TvxGeometry, TextTransform) {
    ISTextGeom t;
    t.position = {10, 0};
    t.height = 2;
    t.lineSpacing = 1;
    ISMatrix m;
    m.Rotate(kPi / 2);
    t.Transform(m);
    ExpectNear(t.position, {0, 10});
    EXPECT_NEAR(t.angle, kPi / 2, 1e-9);
    EXPECT_NEAR(t.height, 2.0f, 1e-6);
    ISMatrix s;
    s.a = 3;
    s.e = 3;
    t.Transform(s);
    EXPECT_NEAR(t.height, 6.0f, 1e-5);
    ExpectNear(t.position, {0, 30}, 1e-5);
}

// ClosestCarrierPoint works on the endless line through both ends, ClosestPoint on the segment.
// The latter takes the foot of the perpendicular if it lies within the extents and otherwise the
// nearer end, so its answer depends on the extents having been computed.
TEST(TvxGeometry, LineClosestPoints) {
    ISLineGeom read; // as from a file: empty extents
    read.start = {0, 0};
    read.end = {10, 0};
    ExpectNear(read.ClosestCarrierPoint({4, 3}), {4, 0});
    ExpectNear(read.ClosestPoint({4, 3}), {0, 0}); // foot outside the empty extents
    read.Scale(1.0);                               // computes the extents
    ExpectNear(read.ClosestPoint({4, 3}), {4, 0});
    ExpectNear(read.ClosestPoint({14, 3}), {10, 0});
    ExpectNear(read.ClosestPoint({-1, 3}), {0, 0});

    ISLineGeom dot({2, 2}, {2, 2.000001});
    ExpectNear(dot.ClosestCarrierPoint({9, 9}), {2, 2});

    double distance = 0;
    EXPECT_EQ(read.FindNearest({4, 3}, distance), &read);
    EXPECT_DOUBLE_EQ(distance, 3.0);
}

TEST(TvxGeometry, GroupNearestAndClosest) {
    ISGroupGeom empty;
    double distance = 0;
    EXPECT_EQ(empty.FindNearest({0, 0}, distance), nullptr);
    EXPECT_EQ(distance, kInf);
    EXPECT_EQ(empty.ClosestPoint({0, 0}), (ISPoint{kInf, kInf}));

    ISGroupGeom group;
    group.AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 10}, ISPoint{10, 10}));
    auto inner = std::make_unique<ISGroupGeom>();
    inner->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 2}, ISPoint{10, 2}));
    // Taken before inner is moved away. The move passes on the ownership of the inner group and
    // leaves its members where they are, so the pointer stays good for the comparison below.
    const ISGeom* near = inner->members.Head() ? static_cast<ISGeom*>(inner->members.Head()) : nullptr;
    group.AddMember(std::move(inner));
    group.AddMember(std::make_unique<ISGroupGeom>());
    // The outer line is 10 away and the nested one 2. The search returns the line itself, not the
    // group that holds it.
    EXPECT_EQ(group.FindNearest({5, 0}, distance), near);
    EXPECT_DOUBLE_EQ(distance, 2.0);
    ExpectNear(group.ClosestPoint({5, 0}), {5, 2});
    EXPECT_EQ(group.extents, ISRect::Make(0, 2, 10, 10));
}

TEST(TvxGeometry, ReferenceSegment) {
    ISGroupGeom group;
    group.AddMember(std::make_unique<ISTextGeom>());
    group.AddMember(Arc({0, 0}, 5, 0, 7.0)); // full circle
    auto line = std::make_unique<ISLineGeom>(ISPoint{1, 2}, ISPoint{3, 4});
    line->scale = 10;
    group.AddMember(std::move(line));
    group.AddMember(Arc({0, 0}, 5, 0, 1.0));
    ISPoint p1, p2;
    int tally = 0;
    double scale = 0;
    EXPECT_TRUE(group.GetReferenceSegment(p1, p2, tally, scale));
    EXPECT_EQ(tally, 1 + 1 + 7 + 3);
    EXPECT_EQ(p1, (ISPoint{1, 2}));
    EXPECT_EQ(p2, (ISPoint{3, 4}));
    EXPECT_EQ(scale, 10);

    // An arc on its own gives its start point as p2: from (1, 1) by 2 in the direction kPi / 2 is
    // (1, 3).
    auto arc = Arc({1, 1}, 2, kPi / 2, 1.0);
    tally = 0;
    EXPECT_TRUE(arc->GetReferenceSegment(p1, p2, tally, scale));
    EXPECT_EQ(tally, 5);
    ExpectNear(p2, {1, 3});

    ISGroupGeom none;
    none.AddMember(std::make_unique<ISMarkerGeom>());
    tally = 0;
    EXPECT_FALSE(none.GetReferenceSegment(p1, p2, tally, scale));
    EXPECT_EQ(tally, 2);
}

TEST(TvxGeometry, ShapeComparison) {
    ISLineGeom a({0, 0}, {3, 4});
    ISLineGeom b({10, 10}, {13, 14}); // same shape elsewhere
    ISLineGeom c({0, 0}, {3, 4.1});
    ISConstructionLine d({0, 0}, {3, 4});
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a.IsEqual(c));
    EXPECT_FALSE(a.IsEqual(d)); // only plain lines compare equal
    b.pen = 1;
    EXPECT_FALSE(a.IsEqual(b));

    auto arc1 = Arc({0, 0}, 2, 0.5, 1);
    auto arc2 = Arc({5, 5}, 2 + 1e-6, 0.5, 1);
    EXPECT_TRUE(arc1->IsEqual(*arc2));
    arc2->sweep = 1.1;
    EXPECT_FALSE(arc1->IsEqual(*arc2));

    ISEllipsisGeom e1, e2;
    e1.radiusX = e2.radiusX = 3;
    EXPECT_TRUE(e1.IsEqual(e2));
    e2.rotation = 0.1;
    EXPECT_FALSE(e1.IsEqual(e2));

    ISGroupGeom g1, g2;
    g1.AddMember(a.Clone());
    g2.AddMember(std::make_unique<ISLineGeom>(ISPoint{1, 1}, ISPoint{4, 5}));
    EXPECT_TRUE(g1.IsEqual(g2));
    g2.AddMember(a.Clone());
    EXPECT_FALSE(g1.IsEqual(g2));
    EXPECT_FALSE(ISTextGeom().IsEqual(ISTextGeom()));
}

TEST(TvxGeometry, Validity) {
    ISLineGeom line({0, 0}, {1, std::nan("")});
    EXPECT_FALSE(line.IsValid());
    EXPECT_TRUE(ISLineGeom({0, 0}, {1, kInf}).IsValid()); // only NaN is invalid for lines
    auto arc = Arc({0, 0}, std::nan(""), 0, 1);
    EXPECT_FALSE(arc->IsValid());
    ISTextGeom text;
    EXPECT_TRUE(text.IsValid());
    text.widthFactor = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(text.IsValid());
}

TEST(TvxGeometry, ScaleAndTransform) {
    auto arc = Arc({1, 0}, 2, 0, kPi / 2);
    ISMatrix rotate;
    rotate.Rotate(kPi / 2);
    arc->Transform(rotate);
    ExpectNear(arc->center, {0, 1});
    EXPECT_NEAR(arc->startAngle, kPi / 2, 1e-9);
    EXPECT_NEAR(arc->radius, 2, 1e-9);
    EXPECT_EQ(arc->sweep, kPi / 2);
    // The box is that of the whole circle, (0 - 2, 1 - 2). The arc itself runs from (0, 3) to (-2,
    // 1) and does not go below y = 1.
    ExpectNear({arc->extents.xmin, arc->extents.ymin}, {-2, -1});

    ISEllipsisGeom e;
    e.center = {0, 0};
    e.radiusX = 4;
    e.radiusY = 2;
    e.Transform(rotate);
    EXPECT_NEAR(e.rotation, kPi / 2, 1e-9);
    EXPECT_NEAR(e.radiusX, 4, 1e-9);
    EXPECT_NEAR(e.radiusY, 2, 1e-9);
    // The box reaches out by the larger radius in both directions whatever the rotation; a tight
    // one would end at -2 and 2 in x.
    EXPECT_EQ(e.extents, ISRect::Make(-4, -4, 4, 4));

    ISSplineGeom spline;
    spline.points = {{0, 0}, {2, 3}, {-1, 1}};
    spline.Scale(5); // points stay, extents are computed
    EXPECT_EQ(spline.points[1], (ISPoint{2, 3}));
    EXPECT_EQ(spline.extents, ISRect::Make(-1, 0, 2, 3));
    spline.Transform(rotate);
    ExpectNear(spline.points[1], {-3, 2});

    ISGroupGeom group;
    // A box far too wide for the members shows that Scale rebuilds the extents from them instead
    // of multiplying the old ones.
    group.extents = ISRect::Make(-100, -100, 100, 100);
    group.AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{1, 1}));
    group.AddMember(std::make_unique<ISMarkerGeom>()); // empty extents
    group.Scale(3);
    EXPECT_EQ(group.extents, ISRect::Make(0, 0, 3, 3));
}

TEST(TvxGeometry, CloneKeepsClassesAndSkipsDimensions) {
    // An arc of this class has record code 16 in a file, but its clone reports 12 as a plain arc
    // does. TypeCode on a clone therefore does not tell the two apart.
    ISArcCrossGeom cross;
    cross.radius = 3;
    cross.crossAngle = 1;
    EXPECT_EQ(cross.Clone()->TypeCode(), 12);
    EXPECT_EQ(ISEllipsisCrossGeom().Clone()->TypeCode(), 13);
    EXPECT_EQ(ISFilletGeom().Clone()->TypeCode(), 26);
    EXPECT_EQ(ISConstructionLine().Clone()->TypeCode(), 24);
    EXPECT_EQ(ISTangentGeom().Clone()->TypeCode(), 31);

    ISSplineGeom spline;
    spline.points = {{1, 1}};
    EXPECT_EQ(spline.Clone()->extents, ISRect::Make(1, 1, 1, 1));

    // A clone starts without references and outside any list, so it can be added to another group
    // at once. The name does go along.
    ISLineGeom withRefs({0, 0}, {1, 1});
    withRefs.references.push_back({1, 5, nullptr});
    withRefs.name = L"n";
    auto copy = withRefs.Clone();
    EXPECT_TRUE(copy->references.empty());
    EXPECT_EQ(copy->name, L"n");
    EXPECT_FALSE(copy->IsLinked());

    ISHatchPatGeom hatch;
    hatch.solid = 1;
    hatch.families.push_back({1, 2, 3, 4, 5.0, 0.5});
    // The pattern is owned by the hatch apart from the member list. MemberCount leaves it out, and
    // Clone has to copy it separately.
    hatch.pattern = std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{1, 0});
    hatch.AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{2, 0}));
    hatch.AddMember(std::make_unique<ISDimensionGeom>()); // never copied
    hatch.AddMember(std::make_unique<ISArcGeom>());
    EXPECT_EQ(hatch.MemberCount(), 3);
    auto hatchCopy = hatch.Clone();
    const auto& h = static_cast<const ISHatchPatGeom&>(*hatchCopy);
    EXPECT_EQ(h.TypeCode(), 19);
    EXPECT_EQ(h.solid, 1);
    EXPECT_EQ(h.families.size(), 1u);
    ASSERT_NE(h.pattern, nullptr);
    EXPECT_EQ(h.MemberCount(), 2);

    ISGroupGeom target;
    EXPECT_EQ(hatch.CopyMembersTo(target), 2);
    EXPECT_EQ(target.MemberCount(), 2);
}

TEST(TvxGeometry, LayerAndScaleThroughGroups) {
    ISGroupGeom group;
    auto inner = std::make_unique<ISGroupGeom>();
    inner->AddMember(std::make_unique<ISMarkerGeom>());
    static_cast<ISMarkerGeom*>(static_cast<ISGeom*>(inner->members.Head()))->layer = 0;
    group.AddMember(std::move(inner));
    auto line = std::make_unique<ISLineGeom>();
    line->layer = 9;
    group.AddMember(std::move(line));
    // The nested marker comes first, but its layer 0 is passed over in favour of the line's 9.
    EXPECT_EQ(group.GetLayer(), 9);
    group.SetScale(7.5);
    EXPECT_EQ(static_cast<ISLineGeom*>(static_cast<ISGeom*>(group.members.Tail()))->scale, 7.5);
    EXPECT_EQ(ISGroupGeom().GetLayer(), 0);
}

// The list deletes the nodes that are still linked when it goes. Remove hands the node back to the
// caller, which is why a needs its own delete, while b must not be deleted here a second time.
TEST(TvxGeometry, MemberListOwnsAndUnlinks) {
    ISDList list;
    auto* a = new ISLineGeom();
    auto* b = new ISLineGeom();
    auto* c = new ISLineGeom();
    list.Append(b);
    list.Prepend(a);
    list.Append(c);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Head(), a);
    EXPECT_EQ(list.Tail(), c);
    delete c; // a linked node unlinks itself
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Tail(), b);
    list.Remove(a);
    EXPECT_FALSE(a->IsLinked());
    EXPECT_EQ(list.Head(), b);
    delete a;
    ISDListIterator it(list);
    EXPECT_EQ(it.Next(), b);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.Next(), nullptr);
    // b is deleted with the list.
}
