// Hatches and regions: seed points, associated ids and the pattern's origin
// through the drawing file, pattern lines refused when too dense,
// user-defined line families, and the area properties of regions against
// closed forms.
#include <cmath>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>

#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "db/AcDbHatch.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbRegion.h"
#include "db/AcDbSpline.h"
#include "db/DbDatabase.h"
#include "db/HatchPatternFile.h"
#include "ent_fixture.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTypes.h"

namespace {

using DbHatchRegion = enttest::EntDb;

// The corners run counter-clockwise from the origin, and the empty bulge array leaves the edges
// straight. The hatch comes back on the heap and belongs to the caller, who hands it to the
// database with add or holds it in a unique_ptr.
AcDbHatch* squareHatch(double size) {
    auto* h = new AcDbHatch();
    AcGePoint2dArray v;
    v.append(AcGePoint2d(0, 0));
    v.append(AcGePoint2d(size, 0));
    v.append(AcGePoint2d(size, size));
    v.append(AcGePoint2d(0, size));
    h->appendLoop(AcDbHatch::kExternal, v, AcGeDoubleArray());
    return h;
}

TEST_F(DbHatchRegion, SeedPointsAndBoundaryIdsSurviveTheDrawingFile) {
    const AcDbObjectId circle = add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0));
    auto* h = new AcDbHatch();
    h->setAssociative(true);
    AcDbObjectIdArray bound;
    bound.append(circle);
    ASSERT_EQ(h->appendLoop(AcDbHatch::kExternal, bound), Acad::eOk);
    ASSERT_EQ(h->appendSeedPoint(AcGePoint2d(0.5, -0.25)), Acad::eOk);
    // The refused point must leave no trace: the count read back below is 1, not 2.
    EXPECT_EQ(h->appendSeedPoint(AcGePoint2d(NAN, 0)), Acad::eInvalidInput);
    const AcDbObjectId hid = add(h);
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    // False leaves out the default drawing, as a database that a file is read into must start
    // empty.
    AcDbDatabase again(false);
    ASSERT_EQ(cvdb::readDwgBytes(&again, bytes), Acad::eOk);
    AcDbObjectId id;
    // Object ids hold only within one database in memory, while handles are stored in the file.
    // The hatch is therefore looked up by its handle, and the circle is compared by handle too.
    ASSERT_EQ(again.getAcDbObjectId(id, false, hid.handle()), Acad::eOk);
    AcDbHatch* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, id, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(r->numSeedPoints(), 1);
    EXPECT_TRUE(r->getSeedPointAt(0).isEqualTo(AcGePoint2d(0.5, -0.25)));
    AcDbObjectIdArray ids;
    r->getAssocObjIds(ids);
    ASSERT_EQ(ids.length(), 1);
    EXPECT_EQ(ids[0].handle(), circle.handle());
    r->close();
}

// The pattern starts at the hatch's origin, goes along when the hatch is
// moved or turned, and comes back from the drawing file.
TEST_F(DbHatchRegion, PatternOriginMovesWithTheHatchAndSurvivesTheDrawingFile) {
    AcDbHatch* h = squareHatch(10.0);
    h->setPattern(AcDbHatch::kUserDefined, L"_U");
    h->setPatternSpace(2.0);
    EXPECT_EQ(h->setOriginPoint(AcGePoint2d(NAN, 0)), Acad::eInvalidInput);
    // Traced through the two transforms: (2.5, -1) moves by 10 in x to (12.5, -1), and the quarter
    // turn about the world origin takes (x, y) to (-y, x), giving (1, 12.5). Turning first would
    // give (11, 2.5), so the order counts.
    ASSERT_EQ(h->setOriginPoint(AcGePoint2d(2.5, -1.0)), Acad::eOk);
    ASSERT_EQ(h->transformBy(AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0))), Acad::eOk);
    ASSERT_EQ(
        h->transformBy(AcGeMatrix3d::rotation(AcGe::kPi / 2, AcGeVector3d::kZAxis, AcGePoint3d::kOrigin)),
        Acad::eOk);
    const AcDbObjectId hid = add(h);
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    AcDbDatabase again(false);
    ASSERT_EQ(cvdb::readDwgBytes(&again, bytes), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(again.getAcDbObjectId(id, false, hid.handle()), Acad::eOk);
    AcDbHatch* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, id, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(r->originPoint().isEqualTo(AcGePoint2d(1.0, 12.5)));
    double angle = 0, bx = 0, by = 0, ox = 0, oy = 0;
    AcGeDoubleArray dashes;
    ASSERT_EQ(r->getPatternDefinitionAt(0, angle, bx, by, ox, oy, dashes), Acad::eOk);
    // No pattern angle was set, so the family's direction is the quarter turn alone, and its base
    // point is the hatch's origin itself.
    EXPECT_NEAR(angle, AcGe::kPi / 2, 1e-12);
    EXPECT_TRUE(AcGePoint2d(bx, by).isEqualTo(AcGePoint2d(1.0, 12.5)));
    r->close();
}

TEST_F(DbHatchRegion, PatternLinesBeyondTheHostsLimitAreRefused) {
    struct Case {
        double space;
        bool isDouble;
        Acad::ErrorStatus evaluated;
        // This count holds also where evaluateHatch refuses: the families can be read though their
        // lines are too many.
        int families;
    };
    // A 10 x 10 square: about 14 / space lines per family, at most a million.
    for (const Case& c : {Case{1.0, false, Acad::eOk, 1}, Case{1.0, true, Acad::eOk, 2},
                          Case{1e-4, true, Acad::eOk, 2}, Case{1e-5, false, Acad::eInvalidInput, 1}}) {
        SCOPED_TRACE(c.space);
        std::unique_ptr<AcDbHatch> h(squareHatch(10.0));
        ASSERT_EQ(h->setPattern(AcDbHatch::kUserDefined, L"_U"), Acad::eOk);
        ASSERT_EQ(h->setPatternSpace(c.space), Acad::eOk);
        h->setPatternDouble(c.isDouble);
        // Across lines at 30 degrees the square spans 10 * (cos 30 + sin 30), about 13.66. A
        // spacing of 1e-4 then gives some 136,600 lines in each of two families and passes, while
        // 1e-5 gives some 1,366,000 in one and is refused.
        h->setPatternAngle(AcGe::kPi / 6);
        EXPECT_EQ(h->evaluateHatch(), c.evaluated);
        ASSERT_EQ(h->numPatternDefinitions(), c.families);
        double angle, bx, by, ox, oy;
        AcGeDoubleArray dashes;
        // The last index reaches the second family when the pattern is double.
        ASSERT_EQ(h->getPatternDefinitionAt(c.families - 1, angle, bx, by, ox, oy, dashes), Acad::eOk);
        // The offset runs across the lines, one spacing long.
        EXPECT_NEAR(std::hypot(ox, oy), c.space, 1e-12);
        // The lines run along (cos angle, sin angle), so a zero dot product puts the offset at
        // right angles to them, whatever its sign.
        EXPECT_NEAR(std::cos(angle) * ox + std::sin(angle) * oy, 0.0, 1e-12);
    }
    std::unique_ptr<AcDbHatch> h(squareHatch(10.0));
    // These values are refused by the setters themselves. A spacing that is merely too small is
    // different: 1e-5 was stored with eOk above, and only evaluateHatch, which knows the size of
    // the loops, turned it down.
    EXPECT_EQ(h->setPatternScale(0.0), Acad::eInvalidInput);
    EXPECT_EQ(h->setPatternScale(-1.0), Acad::eInvalidInput);
    EXPECT_EQ(h->setPatternSpace(INFINITY), Acad::eInvalidInput);
}

TEST_F(DbHatchRegion, AreaPropertiesOfRegions) {
    const double pi = AcGe::kPi;
    // A 4 x 2 rectangle at (1, 1) and a circle of radius 3 at (5, -2), given clockwise and counter-clockwise.
    auto region = [](AcDbPolyline& pl) {
        AcDbVoidPtrArray curves, regions;
        curves.append(&pl);
        // EXPECT, as ASSERT returns without a value and would not compile in a lambda that returns
        // a region.
        EXPECT_EQ(AcDbRegion::createFromCurves(curves, regions), Acad::eOk);
        // The regions arrive as void pointers that the caller owns, hence the cast and the
        // unique_ptr.
        return std::unique_ptr<AcDbRegion>(static_cast<AcDbRegion*>(regions[0]));
    };
    AcDbPolyline rect;
    // Up, right and down: clockwise. The expected area is still +8, so the direction of the input
    // must not reach the signs of the results.
    rect.addVertexAt(0, AcGePoint2d(1, 1));
    rect.addVertexAt(1, AcGePoint2d(1, 3));
    rect.addVertexAt(2, AcGePoint2d(5, 3));
    rect.addVertexAt(3, AcGePoint2d(5, 1));
    rect.setClosed(true);
    AcDbPolyline circ;
    // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle, and a
    // positive one runs counter-clockwise. Two of them between (2, -2) and (8, -2) make the circle
    // with centre (5, -2) and radius 3.
    circ.addVertexAt(0, AcGePoint2d(2, -2), 1.0);
    circ.addVertexAt(1, AcGePoint2d(8, -2), 1.0);
    circ.setClosed(true);
    struct Expect {
        AcDbPolyline* pl;
        // ixx, iyy and ixy are taken about the origin passed to getAreaProp; i and j are the
        // principal moments about the centroid, for the rectangle the smaller first.
        double area, perimeter, cx, cy, ixx, iyy, ixy, i, j;
    };
    // The circle's moments come from the parallel axis rule: pi r^4 / 4 about its own centre, plus
    // area times squared distance, 9 pi * 4 for y = -2 and 9 pi * 25 for x = 5. The products are
    // area times both centroid coordinates, since each shape is symmetric about its centroid: 8 *
    // 3 * 2 = 48 and 9 pi * 5 * -2.
    const Expect cases[] = {
        // Rectangle: Ixx = int y^2 = b (y1^3 - y0^3) / 3 ...; about the centroid 4*8/12 and 2*64/12.
        {&rect, 8, 12, 3, 2, 4.0 * (27 - 1) / 3, 2.0 * (125 - 1) / 3, 3 * 2 * 8, 8.0 / 3, 32.0 / 3},
        {&circ, 9 * pi, 6 * pi, 5, -2, pi * 81 / 4 + 9 * pi * 4, pi * 81 / 4 + 9 * pi * 25, 9 * pi * -10,
         pi * 81 / 4, pi * 81 / 4},
    };
    for (const Expect& e : cases) {
        auto r = region(*e.pl);
        double per, area, mom[2], prod, prin[2], gyr[2];
        AcGePoint2d c, lo, hi;
        AcGeVector2d axes[2];
        ASSERT_EQ(r->getAreaProp(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, per, area,
                                 c, mom, prod, prin, axes, gyr, lo, hi),
                  Acad::eOk);
        EXPECT_NEAR(area, e.area, 1e-9);
        EXPECT_NEAR(per, e.perimeter, 1e-9);
        EXPECT_NEAR(c.x, e.cx, 1e-9);
        EXPECT_NEAR(c.y, e.cy, 1e-9);
        EXPECT_NEAR(mom[0], e.ixx, 1e-8);
        EXPECT_NEAR(mom[1], e.iyy, 1e-8);
        EXPECT_NEAR(prod, e.ixy, 1e-8);
        EXPECT_NEAR(prin[0], e.i, 1e-8);
        EXPECT_NEAR(prin[1], e.j, 1e-8);
        // The radius of gyration is about the x axis through the origin, not the centroid: for the
        // rectangle sqrt(34.67 / 8), about 2.08.
        EXPECT_NEAR(gyr[0], std::sqrt(e.ixx / e.area), 1e-9);
        // Only length and right angle are tested, as any two perpendicular axes are principal for
        // a circle and there is no one direction to expect.
        EXPECT_NEAR(axes[0].length(), 1.0, 1e-12);
        EXPECT_NEAR(axes[0].dotProduct(axes[1]), 0.0, 1e-12);
    }
}

TEST_F(DbHatchRegion, EllipticalLoopsStayExact) {
    // A hatch of a whole ellipse and half an ellipse closed by its chord, and
    // a region of the whole ellipse: areas in closed form through the drawing
    // file and a uniform scaling (chords would miss them).
    const double pi = AcGe::kPi;
    // Semi-axes 5 and 3, the ratio 0.6 being applied to the major one: area 15 pi.
    const AcDbObjectId whole = add(new AcDbEllipse(AcGePoint3d(10, 0, 0), AcGeVector3d::kZAxis,
                                                   AcGeVector3d(5, 0, 0), 0.6, 0.0, 2 * pi));
    // Semi-axes 4 and 2, the major one along y: parameters 0 to pi run from (30, 4) through (28,
    // 0) to (30, -4). Half of 8 pi is the 4 pi in the sum.
    const AcDbObjectId half = add(
        new AcDbEllipse(AcGePoint3d(30, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(0, 4, 0), 0.5, 0.0, pi));
    // The chord starts where the half ellipse starts, not where it ends, so the loop closes only
    // if one of the two is taken backwards.
    const AcDbObjectId chord = add(new AcDbLine(AcGePoint3d(30, 4, 0), AcGePoint3d(30, -4, 0)));
    auto* h = new AcDbHatch();
    AcDbObjectIdArray loop;
    loop.append(whole);
    ASSERT_EQ(h->appendLoop(AcDbHatch::kExternal, loop), Acad::eOk);
    loop.removeAll();
    loop.append(half);
    loop.append(chord);
    ASSERT_EQ(h->appendLoop(AcDbHatch::kExternal, loop), Acad::eOk);
    // The loops lie apart, x from 5 to 15 and from 28 to 30, so their areas add up.
    const double expected = 15 * pi + 4 * pi;
    double area = 0;
    ASSERT_EQ(h->getArea(area), Acad::eOk);
    EXPECT_NEAR(area, expected, 1e-9);
    const AcDbObjectId hid = add(h);
    AcDbEntity* ell = nullptr;
    ASSERT_EQ(acdbOpenObject(ell, whole, AcDb::kForRead), Acad::eOk);
    AcDbVoidPtrArray curves, regions;
    curves.append(ell);
    ASSERT_EQ(AcDbRegion::createFromCurves(curves, regions), Acad::eOk);
    ell->close();
    ASSERT_EQ(regions.length(), 1);
    const AcDbObjectId rid = add(static_cast<AcDbRegion*>(regions[0]));
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    AcDbDatabase again(false);
    ASSERT_EQ(cvdb::readDwgBytes(&again, bytes), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(again.getAcDbObjectId(id, false, hid.handle()), Acad::eOk);
    AcDbHatch* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(r->getArea(area), Acad::eOk);
    EXPECT_NEAR(area, expected, 1e-9);
    ASSERT_EQ(r->transformBy(AcGeMatrix3d::scaling(2.0, AcGePoint3d(1, 2, 0))), Acad::eOk);
    ASSERT_EQ(r->getArea(area), Acad::eOk);
    // A uniform factor of 2 multiplies areas by 4, wherever the centre of the scaling lies.
    EXPECT_NEAR(area, 4 * expected, 1e-8);
    AcDbExtents ext;
    ASSERT_EQ(r->getGeomExtents(ext), Acad::eOk);
    EXPECT_NEAR(ext.minPoint().x, 2 * 5 - 1, 1e-9); // the whole ellipse from x = 5, scaled about x = 1
    r->close();
    ASSERT_EQ(again.getAcDbObjectId(id, false, rid.handle()), Acad::eOk);
    AcDbRegion* region = nullptr;
    ASSERT_EQ(acdbOpenObject(region, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(region->getArea(area), Acad::eOk);
    EXPECT_NEAR(area, 15 * pi, 1e-9);
    ASSERT_EQ(region->transformBy(AcGeMatrix3d::scaling(2.0, AcGePoint3d(1, 2, 0))), Acad::eOk);
    ASSERT_EQ(region->getArea(area), Acad::eOk);
    EXPECT_NEAR(area, 60 * pi, 1e-8);
    double perimeter = 0;
    ASSERT_EQ(region->getPerimeter(perimeter), Acad::eOk);
    // An ellipse's perimeter has no elementary closed form, so a number stands here instead of an
    // expression in pi.
    EXPECT_NEAR(perimeter, 51.0539977268, 1e-9); // the ellipse of semi-axes 10 and 6
    region->close();
}

TEST_F(DbHatchRegion, ASplineLoopFollowsTheSpline) {
    // A spline over a box of lines, drawn against the loop's direction: it
    // joins backwards. The area against the spline's own points.
    AcGePoint3dArray fit;
    // The fit runs from (10, 0) to (0, 0), but the line before it in the loop ends at (0, 0) and
    // the one after it starts at (10, 0), so the loop needs the spline from its end to its start.
    fit.append(AcGePoint3d(10, 0, 0));
    fit.append(AcGePoint3d(7, 3, 0));
    fit.append(AcGePoint3d(3, 4, 0));
    fit.append(AcGePoint3d(0, 0, 0));
    const AcDbObjectId spline = add(new AcDbSpline(fit));
    AcDbObjectIdArray loop;
    loop.append(add(new AcDbLine(AcGePoint3d(0, -5, 0), AcGePoint3d(0, 0, 0))));
    loop.append(spline);
    loop.append(add(new AcDbLine(AcGePoint3d(10, 0, 0), AcGePoint3d(10, -5, 0))));
    loop.append(add(new AcDbLine(AcGePoint3d(10, -5, 0), AcGePoint3d(0, -5, 0))));
    auto* h = new AcDbHatch();
    ASSERT_EQ(h->appendLoop(AcDbHatch::kExternal, loop), Acad::eOk);
    ASSERT_EQ(h->evaluateHatch(), Acad::eOk);
    double area = 0;
    ASSERT_EQ(h->getArea(area), Acad::eOk);
    // The hatch was not added to a database, so the test frees it itself.
    delete h;
    AcDbSpline* sp = nullptr;
    ASSERT_EQ(acdbOpenObject(sp, spline, AcDb::kForRead), Acad::eOk);
    double end = 0, under = 0;
    sp->getEndParam(end);
    AcGePoint3d prev;
    sp->getPointAtParam(0.0, prev);
    for (int k = 1; k <= 20000; ++k) { // trapezoids under the spline
        AcGePoint3d q;
        sp->getPointAtParam(end * k / 20000, q);
        // x falls from 10 to 0 along the spline, so prev.x - q.x counts the strips above the axis
        // as positive. The box below the axis adds 10 * 5 = 50.
        under += (prev.x - q.x) * (q.y + prev.y) / 2.0;
        prev = q;
    }
    sp->close();
    // The tolerance is a thousandth of the part under the spline alone, as the 50 of the box is
    // exact.
    EXPECT_NEAR(area, 50.0 + under, 1e-3 * under);
}

// The records of binary modeller data: each its type and its vectors (the
// positions and directions in it), read by the format's tags.
struct SabRecord {
    std::string type;
    std::vector<AcGeVector3d> vectors;
};

// Walks the bytes tag by tag and gathers tokens in rec until the record's end moves it to out. The
// result is true only when the end marker is the last thing in the data; on false, out may hold
// the records read up to there.
bool readSab(const std::vector<unsigned char>& b, std::vector<SabRecord>& out) {
    const std::string head = "ACIS BinaryFile";
    if (b.size() < head.size() + 16 || std::string(b.begin(), b.begin() + head.size()) != head) return false;
    size_t i = head.size() + 16; // then version, records, bodies and flags
    // i is captured by reference, so each call tests the room left at the current position.
    auto need = [&](size_t n) { return i + n <= b.size(); };
    SabRecord rec;
    // The first six tokens count as header whatever their tags. After the sixth, rec is cleared so
    // that nothing of them reaches the first record.
    int headerTokens = 6; // product, version and date; units and the two tolerances
    while (i < b.size()) {
        const unsigned char tag = b[i++];
        if (tag == 0x07 || tag == 0x0D || tag == 0x0E) {
            // The length byte must be known to exist before it is read, hence two tests in this
            // order.
            if (!need(1) || !need(1 + b[i])) return false;
            const std::string text(b.begin() + i + 1, b.begin() + i + 1 + b[i]);
            i += 1 + b[i];
            // Type names come in parts: one tagged 0x0E takes a hyphen and one tagged 0x0D ends
            // the name, so "straight" and "curve" give "straight-curve". Text tagged 0x07 is
            // passed over.
            if (tag == 0x0E) rec.type += text + "-";
            if (tag == 0x0D) rec.type += text;
        } else if (tag == 0x04 || tag == 0x0C) {
            if (!need(4)) return false;
            i += 4;
        } else if (tag == 0x06) {
            if (!need(8)) return false;
            i += 8;
        } else if (tag == 0x13 || tag == 0x14) {
            if (!need(24)) return false;
            double v[3];
            // Copied because the three doubles can start at any byte, where a cast pointer could
            // be misaligned. The bytes are taken in the host's order.
            std::memcpy(v, &b[i], 24);
            i += 24;
            rec.vectors.emplace_back(v[0], v[1], v[2]);
        } else if (tag == 0x11) {
            out.push_back(rec);
            rec = SabRecord();
        } else if (tag != 0x0A && tag != 0x0B) {
            // An unknown tag has an unknown length, so the next one could not be found. 0x0A and
            // 0x0B pass, as they carry no data.
            return false;
        }
        if (headerTokens > 0 && --headerTokens == 0) rec = SabRecord();
        if (rec.type == "End-of-ASM-data") { // the end marker has no record end
            out.push_back(rec);
            return i == b.size();
        }
    }
    return false;
}

TEST_F(DbHatchRegion, ModellerDataOfARegionInTheDxf) {
    // A square mirrored (its loop now clockwise about its normal): the loop
    // runs counter-clockwise about the normal in the data.
    auto* pl = new AcDbPolyline();
    const AcGePoint2d corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (unsigned k = 0; k < 4; ++k)
        pl->addVertexAt(k, corners[k]);
    pl->setClosed(true);
    AcDbVoidPtrArray curves, regions;
    curves.append(pl);
    ASSERT_EQ(AcDbRegion::createFromCurves(curves, regions), Acad::eOk);
    delete pl;
    ASSERT_EQ(regions.length(), 1);
    auto* region = static_cast<AcDbRegion*>(regions[0]);
    // Mirroring in the plane x = 5 maps the square onto itself and only reverses the order of its
    // corners.
    ASSERT_EQ(
        region->transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(5, 0, 0), AcGeVector3d::kXAxis))),
        Acad::eOk);
    const AcGeVector3d normal = region->normal();
    const AcDbObjectId rid = add(region);
    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    // The record of the region in ACDSDATA: its handle, then its bytes in 310 lines.
    wchar_t handle[32];
    rid.handle().getIntoAsciiBuffer(handle, 32);
    // A handle is written in hexadecimal digits, so each wide character narrows to one byte.
    const std::string key = "320\n" + std::string(handle, handle + std::wcslen(handle)) + "\n";
    // Searching from ACDSDATA passes over any earlier 320 group with the same handle. If the
    // section is absent, the inner npos makes the outer search fail too, and the assertion below
    // stops the test.
    const size_t at = dxf.find(key, dxf.find("ACDSDATA"));
    ASSERT_NE(at, std::string::npos);
    std::istringstream lines(dxf.substr(at + key.size()));
    std::vector<unsigned char> bytes;
    size_t size = 0;
    // Two lines at a time, group code and value. The text starts just after the key's value, so
    // the pairs stay in step.
    for (std::string code, value; std::getline(lines, code) && std::getline(lines, value);) {
        code.erase(0, code.find_first_not_of(' '));
        // Group 94 gives the byte count, which is compared with the bytes gathered, so a lost 310
        // line shows.
        if (code == "94") size = std::stoul(value);
        if (code == "0") break;
        if (code != "310") continue;
        // Two hexadecimal digits make a byte, so 0A1F gives 0x0A and 0x1F; a single character left
        // at the end is ignored.
        for (size_t k = 0; k + 1 < value.size(); k += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(value.substr(k, 2), nullptr, 16)));
    }
    ASSERT_EQ(bytes.size(), size);
    std::vector<SabRecord> records;
    ASSERT_TRUE(readSab(bytes, records));
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.front().type, "asmheader");
    EXPECT_EQ(records.back().type, "End-of-ASM-data");
    std::vector<AcGeVector3d> directions;
    for (const SabRecord& r : records)
        if (r.type == "straight-curve" && r.vectors.size() == 2) directions.push_back(r.vectors[1]);
    ASSERT_EQ(directions.size(), 4u);
    // For unit directions that turn left about the normal, as (1, 0, 0) then (0, 1, 0) about +z,
    // the product is 1; for a right turn it is -1, and 0.5 parts the two. The remainder pairs the
    // last edge with the first. This relies on the curves being written in loop order.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_GT(directions[k].crossProduct(directions[(k + 1) % 4]).dotProduct(normal), 0.5) << k;
}

TEST_F(DbHatchRegion, AreaFollowsTheNestingOfTheLoops) {
    auto squareLoop = [](AcDbHatch* h, double x, double y, double s) {
        AcGePoint2dArray v;
        v.append(AcGePoint2d(x, y));
        v.append(AcGePoint2d(x + s, y));
        v.append(AcGePoint2d(x + s, y + s));
        v.append(AcGePoint2d(x, y + s));
        // All loops get the same flag and the same direction, so only their geometry can tell a
        // hole from an outer loop.
        h->appendLoop(AcDbHatch::kDefault, v, AcGeDoubleArray());
    };
    struct Case {
        AcDbHatch::HatchStyle style;
        double area;
    };
    // Two separate squares, the second with a hole that holds a small square.
    for (const Case& c : {Case{AcDbHatch::kNormal, 100 + 100 - 36 + 4},
                          Case{AcDbHatch::kOuter, 100 + 100 - 36}, Case{AcDbHatch::kIgnore, 200}}) {
        AcDbHatch h;
        h.setHatchStyle(c.style);
        // The hole of 6 * 6 lies in the square at x = 20 and the 2 * 2 square lies in the hole.
        // kNormal alternates and gives 168, kOuter stops at the hole with 164, and kIgnore fills
        // both outer squares. The separate square is appended between the nested ones, so the
        // order of appending must not matter.
        squareLoop(&h, 20, 0, 10);
        squareLoop(&h, 22, 2, 6);
        squareLoop(&h, 0, 0, 10);
        squareLoop(&h, 24, 4, 2);
        double area = 0;
        ASSERT_EQ(h.getArea(area), Acad::eOk);
        EXPECT_NEAR(area, c.area, 1e-9);
    }
}

TEST(DbPatternFile, DefinitionLinesAndTheirLimits) {
    const std::wstring file =
        L";; comment\r\n*ANSI33,bronze\r\n45, 0,0, 0,6.35\r\n45, 4.76,0, 0,6.35, 3.175,-1.5875\r\n"
        L"*BAD, broken\r\n45, 0, 0, x, 1\r\n";
    std::vector<cvdb::PatternLine> lines;
    // The name is found without regard to case and with a leading underscore.
    ASSERT_TRUE(cvdb::parsePatternLines(file, L"_ansi33", lines));
    ASSERT_EQ(lines.size(), 2u);
    // The numbers of a line are angle, base x and y, offset x and y, then the dashes, so 4.76 is
    // the second value of the second line.
    EXPECT_EQ(lines[1].baseX, 4.76);
    EXPECT_EQ(lines[1].dashes, (std::vector<double>{3.175, -1.5875}));
    // BAD has an x where a number is due, which fails the whole pattern; NONE has no entry at all.
    EXPECT_FALSE(cvdb::parsePatternLines(file, L"BAD", lines));
    EXPECT_FALSE(cvdb::parsePatternLines(file, L"NONE", lines));
    std::wstring many = L"*MANY\n0,0,0,0,1";
    // The five numbers already there hold no dash, and <= runs once more than the limit, so the
    // line has exactly one dash too many.
    for (size_t i = 0; i <= cvdb::kMaxPatternDashes; ++i)
        many += L",1";
    EXPECT_FALSE(cvdb::parsePatternLines(many, L"MANY", lines)) << "more dashes than a pattern may have";
}

} // namespace
