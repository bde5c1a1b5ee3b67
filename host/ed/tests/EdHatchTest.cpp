// Boundaries, hatches and mass properties: tracing around internal points,
// the BOUNDARY, BHATCH, HATCHEDIT and MASSPROP commands, associative hatches
// following their boundaries, and the report file read back the way the
// engine scans it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EdFixture.h"
#include "db/AcDbArc.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHatch.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbLine.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbRegion.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/Boundary.h"
#include "db/resbuf.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ge/AcGeTypes.h"

namespace hatch_test {

using EdHatch = EdTest;

AcDbObjectId line(double x0, double y0, double x1, double y1) {
    return ed::appendEntity(new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0)));
}
AcDbObjectId circle(double x, double y, double r) {
    return ed::appendEntity(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, r));
}
// Angles are in radians and run counter-clockwise, so -pi/2 to pi/2 is the right half of a circle.
AcDbObjectId arc(double x, double y, double r, double a0, double a1) {
    return ed::appendEntity(new AcDbArc(AcGePoint3d(x, y, 0), r, a0, a1));
}
// Four separate lines going round counter-clockwise: bottom, right, top, left. The order matters
// to callers, since the associativity test moves and erases sq[1] as the right edge.
std::vector<AcDbObjectId> square(double x, double y, double s) {
    return {line(x, y, x + s, y), line(x + s, y, x + s, y + s), line(x + s, y + s, x, y + s),
            line(x, y + s, x, y)};
}

// Takes the end of the space's list as the newest entity, which is how the tests find what a
// command has just made. An empty space gives a null id.
AcDbObjectId lastEntity() {
    auto all = ed::currentSpaceEntities();
    return all.empty() ? AcDbObjectId() : all.back();
}

// Traces in the current space with the default plane. The tilted-plane test calls traceBoundary
// itself because it has to pass a normal.
cvdb::BoundaryStatus trace(double x, double y, bool islands, cvdb::Boundary& b) {
    return cvdb::traceBoundary(acdbHostApplicationServices()->workingDatabase()->currentSpaceId(),
                               AcGePoint2d(x, y), islands, b);
}

struct BoundaryCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. That is
    // why they spell out AcGe::kPi and do not use the test's local `pi`.
    void (*draw)();
    double x, y;
    bool islands;
    cvdb::BoundaryStatus status;
    // A negative value skips the comparison with the loop's stored area.
    double area; // of the outer loop
    size_t islandsFound;
    // Negative values are markers. With -1 the number of arcs is left open and the area from the
    // points is compared more loosely; with -2 the checks end once a loop and its island count are
    // right.
    int arcs; // edges with a bulge in the outer loop
};

TEST_F(EdHatch, BoundaryCases) {
    const double pi = AcGe::kPi;
    // The areas come from plain geometry. The slot is a 10 by 4 rectangle and two half circles of
    // radius 2, so 40 + 4 pi. The corner is a quarter of what a circle of radius 5 leaves of its
    // square, (100 - 25 pi) / 4. A lone circle of radius 2 has area 4 pi and counts 2 arcs, as it
    // is traced as two halves.
    const BoundaryCase cases[] = {
        {"rectangle of lines", [] { square(0, 0, 10); }, 5, 5, true, cvdb::BoundaryStatus::kFound, 100, 0, 0},
        {"circle in a square is an island", [] { square(0, 0, 10), circle(5, 5, 2); }, 1, 1, true,
         cvdb::BoundaryStatus::kFound, 100, 1, 0},
        {"islands off", [] { square(0, 0, 10), circle(5, 5, 2); }, 1, 1, false, cvdb::BoundaryStatus::kFound,
         100, 0, 0},
        {"inside the island", [] { square(0, 0, 10), circle(5, 5, 2); }, 5, 5, true,
         cvdb::BoundaryStatus::kFound, 4 * pi, 0, 2},
        {"slot of two arcs and two lines",
         [] {
             // The arcs join the ends of the lines: the one about (10, 2) runs from (10, 0) up to
             // (10, 4), the one about (0, 2) from (0, 4) down to (0, 0).
             line(0, 0, 10, 0), line(10, 4, 0, 4);
             arc(10, 2, 2, -AcGe::kPi / 2, AcGe::kPi / 2), arc(0, 2, 2, AcGe::kPi / 2, 3 * AcGe::kPi / 2);
         },
         5, 2, true, cvdb::BoundaryStatus::kFound, 40 + 4 * pi, 0, 2},
        {"overlapping lines",
         [] {
             // The first two lines share the stretch from x 3 to x 7, which may enter the loop
             // just once.
             line(0, 0, 7, 0), line(3, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 10), line(0, 10, 0, 0);
         },
         5, 5, true, cvdb::BoundaryStatus::kFound, 100, 0, 0},
        {"crossing lines: the middle cell",
         [] { line(-5, 0, 15, 0), line(-5, 10, 15, 10), line(0, -5, 0, 15), line(10, -5, 10, 15); }, 5, 5,
         true, cvdb::BoundaryStatus::kFound, 100, 0, 0},
        {"a gap leaves the figure open",
         [] { line(0, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 10), line(0, 10, 0, 1); }, 5, 5, true,
         cvdb::BoundaryStatus::kNone, 0, 0, 0},
        {"outside every loop", [] { square(0, 0, 10); }, 20, 5, true, cvdb::BoundaryStatus::kNone, 0, 0, 0},
        {"on a curve", [] { square(0, 0, 10); }, 5, 0, true, cvdb::BoundaryStatus::kOnCurve, 0, 0, 0},
        {"an ellipse in a slot of a square",
         [] {
             // The major half axis is 5 and the ratio 0.6, so the minor one is 3 and the area pi *
             // 5 * 3 = 15 pi. The point lies inside the ellipse, so the square plays no part.
             square(0, 0, 20);
             ed::appendEntity(new AcDbEllipse(AcGePoint3d(10, 10, 0), AcGeVector3d::kZAxis,
                                              AcGeVector3d(5, 0, 0), 0.6, 0.0, AcGe::kTwoPi));
         },
         10, 10, true, cvdb::BoundaryStatus::kFound, 15 * pi, 0, -1},
        {"a circle touching the square: a corner", [] { square(0, 0, 10), circle(5, 5, 5); }, 0.5, 0.5, true,
         cvdb::BoundaryStatus::kFound, (100 - 25 * pi) / 4, 0, 1},
        {"tangent arcs of a slot touching a line", [] { square(0, 0, 10), circle(3, 3, 3), circle(7, 3, 3); },
         5, 8, true, cvdb::BoundaryStatus::kFound, -1, 0, -2},
        // The arc and the circle leave their common point in one direction;
        // the arc, curving more, turns away first, though the circle's edge
        // there spans more of its parameter than the arc does.
        {"a small arc touching a wide circle from inside",
         [] {
             circle(0, 0, 10);
             // The centre lies 9 from the origin, at -30 degrees (9 cos 30 = 7.794, 9 sin 30 =
             // 4.5). With radius 1 the arc therefore reaches the circle of radius 10 exactly at
             // its end angle, 11 pi / 6, and has the same tangent there.
             arc(7.794228634059948, -4.5, 1, 4 * AcGe::kPi / 3, 11 * AcGe::kPi / 6);
             // Starts at the arc's other end, at 240 degrees, and runs left past the circle, so
             // the loop closes through arc, circle and line.
             line(7.294228634059949, -5.3660254037844375, -20, -5.3660254037844375);
         },
         0, 0, true, cvdb::BoundaryStatus::kFound, 259.07596713481144, 0, -1},
        {"far from the origin", [] { square(1e9, -1e9, 10); }, 1e9 + 5, -1e9 + 5, true,
         cvdb::BoundaryStatus::kFound, 100, 0, 0},
        {"far curves do not matter", [] { square(0, 0, 10), square(1000, 1000, 5), circle(-500, 40, 3); }, 2,
         8, true, cvdb::BoundaryStatus::kFound, 100, 0, 0},
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous figure is erased first, or its curves would bound the next case as well.
        for (const AcDbObjectId& id : ed::currentSpaceEntities())
            ed::eraseEntity(id);
        c.draw();
        cvdb::Boundary b;
        // The status comes first: a case that expects no loop has nothing more to compare.
        ASSERT_EQ(trace(c.x, c.y, c.islands, b), c.status);
        if (c.status != cvdb::BoundaryStatus::kFound) continue;
        if (c.area >= 0) {
            // Held to 1e-9 for elliptical edges and for the square near 1e9 too. Products of raw
            // coordinates there are about 1e18, where neighbouring doubles lie 128 apart, which
            // would swallow an area of 100.
            EXPECT_NEAR(b.outer.area, c.area, 1e-9);
        }
        EXPECT_EQ(b.islands.size(), c.islandsFound);
        int arcs = 0;
        // A bulge of 0 is a straight edge, anything else an arc.
        for (double bulge : b.outer.bulges)
            arcs += bulge != 0.0;
        if (c.arcs == -2) continue; // only that a loop is found
        if (c.arcs >= 0) {
            EXPECT_EQ(arcs, c.arcs);
            // The area worked out again from the points and bulges alone must match, so the
            // vertices describe the same figure as the stored area.
            EXPECT_NEAR(cvdb::loopIntegrals(b.outer.pts, b.outer.bulges).area, c.area, 1e-9);
        } else {
            // An elliptical edge becomes short arcs: close, not exact.
            EXPECT_NEAR(cvdb::loopIntegrals(b.outer.pts, b.outer.bulges).area, c.area, 1e-6 * c.area);
        }
    }
}

TEST_F(EdHatch, BoundaryCommandMakesRegionsOrPolylinesOnTheCurrentLayer) {
    square(0, 0, 10);
    circle(5, 5, 2);
    // As the engine sends it: island detection off, regions, one point.
    m_input.push(L"_-boundary").push(L"_a").push(L"_i").push(L"_N").enter().push(L"_o").push(L"_R").enter();
    m_input.push(L"1,1").enter();
    run();
    AcDbRegion* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, lastEntity(), AcDb::kForRead), Acad::eOk);
    double area = 0;
    EXPECT_EQ(r->getArea(area), Acad::eOk);
    // With island detection off the circle is not cut out, which would have left 100 - 4 pi.
    EXPECT_NEAR(area, 100.0, 1e-9);
    r->close();
    // Four lines, the circle and the new region.
    EXPECT_EQ(entityCount(), 6);

    // Polylines with islands (the defaults); a point outside makes nothing.
    m_input.push(L"_-boundary").push(L"1,1").push(L"50,50").enter();
    run();
    // The first point adds two polylines, the square and the circle. The second point adds
    // nothing.
    EXPECT_EQ(entityCount(), 8);
    EXPECT_NE(transcript().find(L"no boundary found"), std::wstring::npos);
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(acdbOpenObject(pl, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(pl->isClosed());
    EXPECT_EQ(pl->numVerts(), 2u); // the island: two half circles
    pl->close();
    // A point without a boundary is answered with a message and does not count as a command error.
    EXPECT_EQ(ed::session().errorCount(), 0);
}

// The report file read with the engine's scan patterns, built from the labels as its catalogue has them.
struct Scanned {
    double a = 0, p = 0, cx = 0, cy = 0, mx = 0, my = 0, i = 0, j = 0, dx = 0, dy = 0;
    // Counts the blocks recognised, not the numbers: area, perimeter, centroid, moments and
    // principal moments make 5 for a full report.
    int read = 0;
};

// Works in two steps. The labels are first printed into scan patterns, then each line is tried
// against them, with a look at the following lines for blocks that span several.
Scanned scanReport(const std::string& path) {
    wchar_t area[64], per[64], cen[64], mom[64], prin[64];
    // "%%lf" comes out of this formatting as "%lf", so the finished pattern reads "Area: %lf".
    std::swprintf(area, 64, L"%s: %%lf\n", L"Area");
    std::swprintf(per, 64, L"%s: %%lf\n", L"Perimeter");
    std::swprintf(cen, 64, L"%s: X: %%lf\n", L"Centroid");
    std::swprintf(mom, 64, L"%s: X: %%lf\n", L"Moments of inertia");
    std::swprintf(prin, 64, L" I: %%lf %s [%%lf %%lf]\n", L"along");
    const std::wstring heading = L"Principal moments and X-Y directions about centroid";
    std::ifstream in(path);
    // Every byte is widened to one character, which is enough for plain ASCII labels and numbers.
    std::vector<std::wstring> lines;
    for (std::string l; std::getline(in, l);)
        lines.emplace_back(l.begin(), l.end());
    Scanned s;
    for (size_t k = 0; k < lines.size(); ++k) {
        const wchar_t* l = lines[k].c_str();
        // After the last line `next` is empty, so a block cut short fails to match and nothing is
        // read past the end.
        const wchar_t* next = k + 1 < lines.size() ? lines[k + 1].c_str() : L"";
        // swscanf returns the number of values it stored, so 1 or more means that the label
        // matched and a number followed it. A block of several lines also moves k on, so its X and
        // Y lines are not tried again as starts of their own.
        if (std::swscanf(l, area, &s.a) >= 1 || std::swscanf(l, per, &s.p) >= 1)
            ++s.read;
        else if (std::swscanf(l, cen, &s.cx) >= 1 && std::swscanf(next, L" Y: %lf\n", &s.cy) >= 1)
            ++s.read, ++k;
        else if (std::swscanf(l, mom, &s.mx) >= 1 && std::swscanf(next, L" Y: %lf\n", &s.my) >= 1)
            ++s.read, ++k;
        else if (lines[k].compare(0, heading.size(), heading) == 0 &&
                 std::swscanf(next, prin, &s.i, &s.dx, &s.dy) >= 1 && k + 2 < lines.size() &&
                 std::swscanf(lines[k + 2].c_str(), L" J: %lf\n", &s.j) >= 1)
            ++s.read, k += 2;
    }
    // Values that were not found stay 0, so a caller has to look at `read` before trusting them.
    return s;
}

TEST_F(EdHatch, MasspropReportReadsBackWithTheEnginePatterns) {
    struct Figure {
        const char* name;
        void (*draw)();
        double x, y;
        // i and j are the principal moments about the centroid, the smaller first. A negative i
        // leaves them unchecked, as for the slot.
        double area, perimeter, cx, cy, i, j;
    };
    const double pi = AcGe::kPi;
    // The 10 by 20 rectangle has the moments 20 * 10^3 / 12 = 1666.67 and 10 * 20^3 / 12 =
    // 6666.67. The circle has pi r^4 / 4 both ways, with r^4 = 625. The slot's perimeter is two
    // lines of 10 and one full circle of radius 2, 20 + 4 pi.
    const Figure figures[] = {
        {"rectangle 10 x 20",
         [] { line(0, 0, 10, 0), line(10, 0, 10, 20), line(10, 20, 0, 20), line(0, 20, 0, 0); }, 5, 5, 200,
         60, 5, 10, 20.0 * 1000 / 12, 10.0 * 8000 / 12},
        {"circle of radius 5", [] { circle(20, 0, 5); }, 20, 1, 25 * pi, 10 * pi, 20, 0, pi * 625 / 4,
         pi * 625 / 4},
        {"slot",
         [] {
             line(0, 30, 10, 30), line(10, 34, 0, 34);
             arc(10, 32, 2, -AcGe::kPi / 2, AcGe::kPi / 2), arc(0, 32, 2, AcGe::kPi / 2, 3 * AcGe::kPi / 2);
         },
         5, 31, 40 + 4 * pi, 20 + 4 * pi, 5, 32, -1, -1},
    };
    std::filesystem::create_directories(win::MapPath(L"c:\\temp"));
    // The command is given the Windows path, while the test reads and removes the file at the
    // place that path is mapped to.
    const std::string report = win::MapPath(L"c:\\temp\\massprop.mpr").string();
    for (const Figure& f : figures) {
        SCOPED_TRACE(f.name);
        // The figures stay in the drawing from pass to pass. They lie clear of one another, so
        // each point finds its own.
        f.draw();
        const std::wstring pt = std::to_wstring(f.x) + L"," + std::to_wstring(f.y);
        m_input.push(L"_-boundary")
            .push(L"_a")
            .push(L"_i")
            .push(L"_N")
            .enter()
            .push(L"_o")
            .push(L"_R")
            .enter();
        m_input.push(pt).enter();
        // "_l" picks the last entity, the region BOUNDARY has just made. "_y" asks for the report
        // file, and its path follows.
        m_input.push(L"_massprop").push(L"_l").enter().push(L"_y").push(L"c:\\temp\\massprop.mpr");
        run();
        const Scanned s = scanReport(report);
        // All five blocks must have been read. The transcript in the message shows which prompt
        // went astray.
        EXPECT_EQ(s.read, 5) << ed::toUtf8(transcript());
        EXPECT_NEAR(s.a, f.area, 1e-4);
        EXPECT_NEAR(s.p, f.perimeter, 1e-4);
        EXPECT_NEAR(s.cx, f.cx, 1e-4);
        EXPECT_NEAR(s.cy, f.cy, 1e-4);
        if (f.i >= 0) {
            EXPECT_NEAR(s.i, f.i, 1e-4);
            EXPECT_NEAR(s.j, f.j, 1e-4);
            // The direction must be a unit vector. This also shows that both of its numbers were
            // scanned, since the pattern counts as matched with the moment alone.
            EXPECT_NEAR(std::hypot(s.dx, s.dy), 1.0, 1e-4);
        }
        // Removed so that the next figure cannot pass on an old report.
        std::remove(report.c_str());
    }
    EXPECT_EQ(ed::session().errorCount(), 0);
}

// Gives null when the id cannot be opened as a hatch, which lets the copy test sift hatches out of
// a mixed drawing. The caller closes what it gets.
AcDbHatch* openHatch(AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead) {
    AcDbHatch* h = nullptr;
    return acdbOpenObject(h, id, mode) == Acad::eOk ? h : nullptr;
}

// Gives -1 when there is no hatch to open, a value that none of the expected areas can match.
double hatchArea(AcDbObjectId id) {
    AcDbHatch* h = openHatch(id);
    double a = -1;
    if (h) {
        h->getArea(a);
        h->close();
    }
    return a;
}

bool reactsTo(AcDbObjectId boundary, AcDbObjectId hatch) {
    AcDbEntity* e = nullptr;
    // The last argument also opens erased entities, so a reactor can still be looked up on a
    // boundary that is gone.
    if (acdbOpenObject(e, boundary, AcDb::kForRead, true) != Acad::eOk) return false;
    const bool has = e->hasPersistentReactor(hatch);
    e->close();
    return has;
}

TEST_F(EdHatch, BhatchIsAssociativeAndFollowsItsBoundary) {
    const auto sq = square(0, 0, 10);
    // The answers in order: pattern, user defined, 45 degrees, spacing 2, no double hatching, then
    // the internal point and Enter to finish.
    m_input.push(L"_-bhatch").push(L"_p").push(L"_u").push(L"45").push(L"2").push(L"_n").push(L"5,5").enter();
    run();
    const AcDbObjectId hid = lastEntity();
    AcDbHatch* h = openHatch(hid);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->associative());
    EXPECT_EQ(h->patternType(), AcDbHatch::kUserDefined);
    EXPECT_NEAR(h->patternSpace(), 2.0, 1e-12);
    // The prompt takes degrees, the hatch holds radians.
    EXPECT_NEAR(h->patternAngle(), AcGe::kPi / 4, 1e-12);
    EXPECT_EQ(h->numSeedPoints(), 1);
    AcDbObjectIdArray assoc;
    h->getAssocObjIds(assoc);
    h->close();
    // The link goes both ways: the hatch lists its four lines, and each line has the hatch as a
    // persistent reactor.
    EXPECT_EQ(assoc.length(), 4);
    for (const AcDbObjectId& id : sq)
        EXPECT_TRUE(reactsTo(id, hid));

    // The right edge moves in (its line now crosses top and bottom): the hatch follows.
    AcDbLine* right = nullptr;
    ASSERT_EQ(acdbOpenObject(right, sq[1], AcDb::kForWrite), Acad::eOk);
    // The line now runs from y -1 to y 11 at x 8, so its ends no longer meet the neighbouring
    // lines. The hatch has to be traced anew and cannot just follow the end points.
    right->setStartPoint(AcGePoint3d(8, -1, 0));
    right->setEndPoint(AcGePoint3d(8, 11, 0));
    // The change reaches the hatch when the line is closed, so the area is read after that.
    right->close();
    // 8 wide and 10 high.
    EXPECT_NEAR(hatchArea(hid), 80.0, 1e-9);

    // Erasing a boundary breaks the loop: the hatch stays, no longer associative.
    ed::eraseEntity(sq[1]);
    h = openHatch(hid);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->associative());
    h->close();
    // It keeps the last area it had, not the 100 it was made with.
    EXPECT_NEAR(hatchArea(hid), 80.0, 1e-9);
}

TEST_F(EdHatch, QueuedBhatchTakesTheHatchVariablesAndThenTheUsersPoints) {
    // As the hatch service starts it with an empty work list: the variables set, the command queued.
    square(0, 0, 10);
    square(20, 0, 10);
    ed::SysVars& v = ed::SysVars::instance();
    // The session's values go back for the tests after this one.
    struct Restore {
        // The values are read while `restore` is constructed, before the test sets its own.
        std::wstring name = ed::SysVars::instance().text(L"HPNAME");
        double angle = ed::SysVars::instance().real(L"HPANG"),
               space = ed::SysVars::instance().real(L"HPSPACE");
        long isDouble = ed::SysVars::instance().integer(L"HPDOUBLE");
        // A destructor puts them back, so this also happens when a failed ASSERT leaves the test
        // early.
        ~Restore() {
            ed::SysVars& s = ed::SysVars::instance();
            s.setText(L"HPNAME", name);
            s.setReal(L"HPANG", angle);
            s.setReal(L"HPSPACE", space);
            s.setInt(L"HPDOUBLE", isDouble);
        }
    } restore;
    v.setText(L"HPNAME", L"_U");
    v.setReal(L"HPANG", AcGe::kPi / 4);
    v.setReal(L"HPSPACE", 1.5);
    v.setInt(L"HPDOUBLE", 1);
    // The trailing space ends the command name as Enter would. The string is merely queued here;
    // run() starts the command, which then takes its points from m_input.
    ASSERT_EQ(acDocManager->sendStringToExecute(m_doc, L"_-bhatch ", true, false, true), Acad::eOk);
    m_input.push(L"5,5").push(L"25,5").enter();
    run();
    AcDbHatch* h = openHatch(lastEntity());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->patternType(), AcDbHatch::kUserDefined);
    EXPECT_NEAR(h->patternAngle(), AcGe::kPi / 4, 1e-12);
    EXPECT_NEAR(h->patternSpace(), 1.5, 1e-12);
    EXPECT_TRUE(h->patternDouble());
    // Two separate squares give one hatch with a loop and a seed point for each.
    EXPECT_EQ(h->numLoops(), 2);
    EXPECT_EQ(h->numSeedPoints(), 2);
    h->close();
}

TEST_F(EdHatch, HatchStylesAndNestedIslands) {
    // A square with a circle in it and a smaller circle in that one.
    square(0, 0, 20);
    circle(10, 10, 6);
    circle(10, 10, 2);
    struct Case {
        const wchar_t* style;
        int loops;
    };
    // Normal style keeps all three loops, outer style the square and the larger circle, ignore
    // style the square alone.
    for (const Case& c : {Case{L"_N", 3}, Case{L"_O", 2}, Case{L"_I", 1}}) {
        SCOPED_TRACE(c.loops);
        // The point lies between the square and the larger circle. Hatches from earlier passes
        // stay in the drawing and must not be taken for boundaries.
        m_input.push(L"_-bhatch").push(L"_a").push(L"_s").push(c.style).enter().push(L"1,1").enter();
        run();
        AcDbHatch* h = openHatch(lastEntity());
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->numLoops(), c.loops);
        h->close();
    }
}

TEST_F(EdHatch, MovingTheWholeFigureKeepsTheHatchMovingTheHatchAloneEndsIt) {
    square(0, 0, 10);
    m_input.push(L"_-bhatch").push(L"5,5").enter();
    m_input.push(L"_move").push(L"_all").enter().push(L"0,0").push(L"100,0");
    run();
    // MOVE makes nothing new, so the last entity is still the hatch.
    const AcDbObjectId hid = lastEntity();
    AcDbHatch* h = openHatch(hid);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->associative());
    AcDbExtents ext;
    h->getGeomExtents(ext);
    h->close();
    // The left side went from x 0 to x 100 together with the lines.
    EXPECT_NEAR(ext.minPoint().x, 100.0, 1e-9);
    EXPECT_NEAR(hatchArea(hid), 100.0, 1e-9);

    ads_name en;
    ASSERT_EQ(acdbGetAdsName(en, hid), Acad::eOk);
    // The empty string ends the selection, so the hatch moves by itself and leaves its boundaries
    // behind. That breaks the association.
    EXPECT_EQ(acedCommandS(RTSTR, L"_move", RTENAME, en, RTSTR, L"", RTSTR, L"0,0", RTSTR, L"0,50", RTNONE),
              RTNORM);
    h = openHatch(hid);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->associative());
    h->close();
}

TEST_F(EdHatch, ErasingTheHatchDetachesItFromItsBoundaries) {
    const AcDbObjectId c = circle(0, 0, 3);
    m_input.push(L"_-bhatch").push(L"0,0").enter();
    run();
    const AcDbObjectId hid = lastEntity();
    // pi * 3^2.
    EXPECT_NEAR(hatchArea(hid), 9 * AcGe::kPi, 1e-9);
    EXPECT_TRUE(reactsTo(c, hid));
    // Moving the circle moves the hatch (around its seed point, still inside).
    AcDbCircle* cc = nullptr;
    ASSERT_EQ(acdbOpenObject(cc, c, AcDb::kForWrite), Acad::eOk);
    cc->transformBy(AcGeMatrix3d::translation(AcGeVector3d(2, 0, 0)));
    cc->close();
    AcDbExtents ext;
    AcDbHatch* h = openHatch(hid);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getGeomExtents(ext), Acad::eOk);
    EXPECT_TRUE(h->associative());
    h->close();
    // The centre is now (2, 0) and the radius 3, so x runs from -1 to 5. The seed point (0, 0) is
    // still inside.
    EXPECT_NEAR(ext.minPoint().x, -1.0, 1e-9);
    EXPECT_NEAR(ext.maxPoint().x, 5.0, 1e-9);
    ed::eraseEntity(hid, true);
    // The circle must drop the erased hatch, or later changes would go on notifying it.
    EXPECT_FALSE(reactsTo(c, hid));
}

TEST_F(EdHatch, TracedEllipticalEdgesStayExact) {
    // An ellipse in a square: inside it, and around it as an island.
    const double pi = AcGe::kPi;
    square(0, 0, 20);
    // The major half axis (3, 4) has length 5, and the ratio 0.6 makes the minor one 3. Tilting
    // the ellipse keeps its axes off the world's.
    ed::appendEntity(new AcDbEllipse(AcGePoint3d(10, 10, 0), AcGeVector3d::kZAxis, AcGeVector3d(3, 4, 0), 0.6,
                                     0.0, 2 * pi));
    const struct {
        const wchar_t* point;
        double area;
    } cases[] = {{L"10,10", 15 * pi}, {L"1,1", 400 - 15 * pi}};
    // The first point hatches the ellipse itself, the second the square with the ellipse cut out,
    // 400 - 15 pi. Both are held to 1e-9, which edges turned into short arcs would not reach.
    for (const auto& c : cases) {
        m_input.push(L"_-bhatch").push(c.point).enter();
        run();
        EXPECT_NEAR(hatchArea(lastEntity()), c.area, 1e-9) << ed::toUtf8(c.point);
    }
    // A region inside the ellipse: its area properties in closed form
    // (semi-axes 5 and 3, the major one along (3, 4)).
    m_input.push(L"_-boundary").push(L"_a").push(L"_o").push(L"_r").enter().push(L"10,10").enter();
    run();
    AcDbRegion* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, lastEntity(), AcDb::kForRead), Acad::eOk);
    double per = 0, area = 0, mom[2], prod = 0, prin[2], gyr[2];
    AcGePoint2d c, lo, hi;
    AcGeVector2d axes[2];
    // Areas and moments are taken in the world's XY plane. The principal moments refer to the
    // centroid (10, 10), so they match the closed forms of an ellipse about its own centre.
    EXPECT_EQ(r->getAreaProp(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, per, area, c,
                             mom, prod, prin, axes, gyr, lo, hi),
              Acad::eOk);
    r->close();
    EXPECT_NEAR(area, 15 * pi, 1e-9);
    EXPECT_TRUE(c.isEqualTo(AcGePoint2d(10, 10), AcGeTol(1e-9, 1e-9)));
    EXPECT_NEAR(prin[0], pi * 5 * 27 / 4, 1e-8); // about the major axis: pi a b^3 / 4
    EXPECT_NEAR(prin[1], pi * 125 * 3 / 4, 1e-8);
    // The larger moment about the minor axis, along (-4, 3).
    EXPECT_NEAR(axes[1].x * 0.6 + axes[1].y * 0.8, 0.0, 1e-9);
}

TEST_F(EdHatch, BoundarySetsRayCastingAndTextIslands) {
    // A square cut in two by a line that runs past it.
    square(0, 0, 10);
    // Runs from y -1 to y 11, so the window from -0.5 to 10.5 does not hold all of it. A window
    // takes what lies wholly inside, which is the square's four lines.
    line(5, -1, 5, 11);
    // Everything: the half square (a region); the boundary set of the
    // square's lines (a window that leaves the line out): the whole square.
    m_input.push(L"_-boundary").push(L"_a").push(L"_o").push(L"_r").enter().push(L"2,5").enter();
    m_input.push(L"_-boundary").push(L"_a").push(L"_b").push(L"_n").push(L"_w").push(L"-0.5,-0.5");
    // "_x" is refused and the ray prompt asks again. It then takes an angle, 30.
    m_input.push(L"10.5,10.5").enter().push(L"_i").push(L"_n").push(L"_x").push(L"_a").push(L"30").enter();
    m_input.push(L"2,5").enter();
    m_input.push(L"_-bhatch").push(L"_a").push(L"_b").push(L"_n").push(L"_w").push(L"-0.5,-0.5");
    m_input.push(L"10.5,10.5").enter().enter().push(L"2,5").enter();
    run();
    std::vector<double> areas;
    for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        // Lines have no area here: they keep -1 and are left out of the list.
        double a = -1;
        if (auto* pl = AcDbPolyline::cast(e))
            pl->getArea(a);
        else if (auto* r = AcDbRegion::cast(e))
            r->getArea(a);
        else if (auto* h = AcDbHatch::cast(e))
            h->getArea(a);
        e->close();
        if (a >= 0) areas.push_back(a);
    }
    // In the order they were made: the region of the half square (5 by 10), the polyline of the
    // whole square and its hatch.
    ASSERT_EQ(areas.size(), 3u) << ed::toUtf8(transcript());
    EXPECT_NEAR(areas[0], 50.0, 1e-9);
    EXPECT_NEAR(areas[1], 100.0, 1e-9);
    EXPECT_NEAR(areas[2], 100.0, 1e-9);
    EXPECT_EQ(ed::session().errorCount(), 1); // "_x" is no ray
    EXPECT_NE(transcript().find(L"Invalid option keyword."), std::wstring::npos);

    // A text inside a boundary is kept clear of the hatch; a boundary does not go round it.
    for (const AcDbObjectId& id : ed::currentSpaceEntities())
        ed::eraseEntity(id);
    square(0, 0, 20);
    auto* text = new AcDbText(AcGePoint3d(8, 10, 0), L"ABC", AcDbObjectId::kNull, 2.0);
    const AcDbObjectId tid = ed::appendEntity(text);
    AcDbExtents box;
    AcDbEntity* te = nullptr;
    ASSERT_EQ(acdbOpenObject(te, tid, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(te->getGeomExtents(box), Acad::eOk);
    te->close();
    // The text is unturned, so its box along the world's axes is the area the hatch should leave
    // free.
    const double boxArea = (box.maxPoint().x - box.minPoint().x) * (box.maxPoint().y - box.minPoint().y);
    m_input.push(L"_-bhatch").push(L"1,1").enter();
    run();
    AcDbHatch* h = openHatch(lastEntity());
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->numLoops(), 2);
    // Loop 0 is the square, loop 1 the box around the text.
    EXPECT_NE(h->loopTypeAt(1) & AcDbHatch::kTextbox, 0);
    h->close();
    EXPECT_NEAR(hatchArea(lastEntity()), 400.0 - boxArea, 1e-9);
    const int before = entityCount();
    m_input.push(L"_-boundary").push(L"1,1").enter();
    run();
    // One polyline for the square. The text adds no second one.
    EXPECT_EQ(entityCount(), before + 1);
}

// A triangle with a circle island and four texts, carried by `m`: inside
// the area; reaching across the hypotenuse (its box inside the triangle's
// box along the world's axes, its middle inside); reaching across the
// circle; inside the circle. Which texts the trace at (10, 20) keeps clear.
std::vector<bool> textIslandsOfTriangle(const AcGeMatrix3d& m) {
    // Each call starts from an empty space, so one turn's figure cannot bound the next.
    for (const AcDbObjectId& id : ed::currentSpaceEntities())
        ed::eraseEntity(id);
    // Carries an entity by m before it joins the drawing, so the whole figure keeps its shape
    // whatever the turn.
    auto carried = [&](AcDbEntity* e) {
        e->transformBy(m);
        return ed::appendEntity(e);
    };
    carried(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(40, 0, 0)));
    carried(new AcDbLine(AcGePoint3d(40, 0, 0), AcGePoint3d(0, 40, 0)));
    carried(new AcDbLine(AcGePoint3d(0, 40, 0), AcGePoint3d(0, 0, 0)));
    carried(new AcDbCircle(AcGePoint3d(8, 8, 0), AcGeVector3d::kZAxis, 3));
    const struct {
        double x, y, height;
        const wchar_t* text;
    } texts[] = {{4, 20, 2, L"AB"}, {19, 14, 2, L"ABCD"}, {9, 7.5, 1, L"ABCDEF"}, {7.5, 7.5, 0.5, L"A"}};
    std::vector<AcDbObjectId> ids;
    for (const auto& t : texts)
        ids.push_back(carried(new AcDbText(AcGePoint3d(t.x, t.y, 0), t.text, AcDbObjectId::kNull, t.height)));
    // The point is carried with the figure, but the trace is given its x and y alone. Curves
    // lifted to z 12 must still be found from there.
    const AcGePoint3d at = m * AcGePoint3d(10, 20, 0);
    cvdb::Boundary b;
    EXPECT_EQ(trace(at.x, at.y, true, b), cvdb::BoundaryStatus::kFound);
    // One flag for each text, in the order of the table. The circle's island is no text box and
    // sets none.
    std::vector<bool> kept(ids.size(), false);
    for (const cvdb::BoundaryLoop& isl : b.islands)
        for (size_t i = 0; i < ids.size(); ++i)
            if (isl.textBox && !isl.sources.empty() && isl.sources.front() == ids[i]) kept[i] = true;
    return kept;
}

TEST_F(EdHatch, TextIslandsAreTheTextsInsideTheAreaClearOfItsIslandsInAnyTurn) {
    // The loops fill by parity: a text box reaching out of the area would
    // fill what lies outside it, or inside the circle.
    const std::vector<bool> inside = {true, false, false, false};
    // Just the first text is kept clear. The second crosses the hypotenuse x + y = 40, the third
    // the circle's right side at x 11, and the fourth lies inside the circle, which is already
    // outside the area.
    EXPECT_EQ(textIslandsOfTriangle(AcGeMatrix3d()), inside);
    // Turned and moved off z 0, as in a UCS of that kind: the same texts.
    const AcGeMatrix3d turned =
        AcGeMatrix3d::translation(AcGeVector3d(40, -25, 12)) *
        AcGeMatrix3d::rotation(AcGe::kPi / 6, AcGeVector3d::kZAxis, AcGePoint3d::kOrigin);
    // The second turn is 1 radian about (5, 5), an angle that lines up with no axis.
    for (const AcGeMatrix3d& m :
         {turned, AcGeMatrix3d::rotation(1.0, AcGeVector3d::kZAxis, AcGePoint3d(5, 5, 0))})
        EXPECT_EQ(textIslandsOfTriangle(m), inside);
}

// A text whose box lies inside a boundary is an island of it, and one whose
// box reaches past it is none, however the plane is turned (the texts'
// extents seen in the plane, and the box of the boundary, grow and shrink
// as it turns).
TEST_F(EdHatch, TextIslandsDoNotDependOnHowThePlaneIsTurned) {
    // A frame out of every world plane.
    const AcGeVector3d tx = AcGeVector3d(2, 1, 1).normal();
    // (2, 1, 1) and (-1, 1, 1) are perpendicular, as -2 + 1 + 1 = 0, and tz is normal to both. ty
    // needs no normal() because it is the product of two perpendicular unit vectors.
    const AcGeVector3d tz = tx.crossProduct(AcGeVector3d(-1, 1, 1)).normal(), ty = tz.crossProduct(tx);
    const AcGeMatrix3d tilted =
        AcGeMatrix3d::alignCoordSys(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis,
                                    AcGeVector3d::kZAxis, AcGePoint3d::kOrigin, tx, ty, tz);
    const struct {
        const char* name;
        AcGeMatrix3d m;
    } planes[] = {
        {"world", AcGeMatrix3d()},
        {"about Z 30", AcGeMatrix3d::rotation(AcGe::kPi / 6, AcGeVector3d::kZAxis)},
        {"about X 90", AcGeMatrix3d::rotation(AcGe::kPi / 2, AcGeVector3d::kXAxis)},
        {"about Y 60", AcGeMatrix3d::rotation(AcGe::kPi / 3, AcGeVector3d::kYAxis)},
        {"tilted", tilted},
        {"tilted and moved off z 0", AcGeMatrix3d::translation(AcGeVector3d(30, -40, 25)) * tilted},
    };
    // Filled by the first plane, the world's. The planes after it must give the same text box
    // area.
    double textArea = -1;
    for (const auto& pl : planes) {
        SCOPED_TRACE(pl.name);
        for (const AcDbObjectId& id : ed::currentSpaceEntities())
            ed::eraseEntity(id);
        // A square, a text in it whose box reaches past its right side and
        // one whose box ends just before it.
        square(0, 0, 20);
        // The square's right side is at x 20: the first text ends 2 past it, the second 0.2 short
        // of it.
        const double rightEnds[] = {22.0, 19.8};
        AcDbObjectId inside;
        for (int k = 0; k < 2; ++k) {
            // Set at y 4 and y 12, the two texts of height 2 stay clear of each other.
            const AcDbObjectId tid = ed::appendEntity(
                new AcDbText(AcGePoint3d(0, 4 + 8 * k, 0), L"ABCDEFGH", AcDbObjectId::kNull, 2.0));
            AcDbEntity* te = nullptr;
            ASSERT_EQ(acdbOpenObject(te, tid, AcDb::kForWrite), Acad::eOk);
            AcDbExtents ext;
            ASSERT_EQ(te->getGeomExtents(ext), Acad::eOk);
            // Makes sure the first text really straddles the side: ending at 22 and more than 6
            // wide, it starts left of 16.
            ASSERT_GT(ext.maxPoint().x - ext.minPoint().x, 6.0);
            // Moved by its measured extents, so the test does not depend on how wide the font
            // draws the letters.
            te->transformBy(AcGeMatrix3d::translation(AcGeVector3d(rightEnds[k] - ext.maxPoint().x, 0, 0)));
            te->close();
            // The second pass overwrites the first, which leaves the id of the text that fits.
            inside = tid;
        }
        // Everything is placed in the world plane first and carried over together, as the right
        // ends could not be measured along x after the turn.
        for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
            AcDbEntity* e = nullptr;
            ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
            e->transformBy(pl.m);
            e->close();
        }
        const AcGeVector3d normal = (pl.m * AcGeVector3d::kZAxis).normal();
        // The trace wants plane coordinates, so the carried point is converted with the plane's
        // normal. (2, 2) lies in the square and below both texts.
        const AcGePoint3d at = AcGeMatrix3d::worldToPlane(normal) * (pl.m * AcGePoint3d(2, 2, 0));
        cvdb::Boundary b;
        ASSERT_EQ(cvdb::traceBoundary(acdbHostApplicationServices()->workingDatabase()->currentSpaceId(),
                                      AcGePoint2d(at.x, at.y), true, b, nullptr, normal),
                  cvdb::BoundaryStatus::kFound);
        // Compared by size, leaving the sign of the area open.
        EXPECT_NEAR(std::fabs(b.outer.area), 400.0, 1e-6);
        ASSERT_EQ(b.islands.size(), 1u);
        EXPECT_TRUE(b.islands[0].textBox);
        ASSERT_EQ(b.islands[0].sources.size(), 1u);
        EXPECT_EQ(b.islands[0].sources[0], inside);
        if (textArea < 0) textArea = std::fabs(b.islands[0].area);
        EXPECT_NEAR(std::fabs(b.islands[0].area), textArea, 1e-6);
    }
}

TEST_F(EdHatch, ACopyFollowsCopiedBoundariesOnly) {
    const auto sq = square(0, 0, 10);
    m_input.push(L"_-bhatch").push(L"5,5").enter();
    run();
    const AcDbObjectId hid = lastEntity();
    // The hatch cloned alone, as a module copies it before moving it: the
    // copy is not associative and names no boundary (moving it must not
    // take the original's boundaries along).
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbObjectIdArray one;
    one.append(hid);
    AcDbIdMapping map;
    // The map records which clone came from which object. compute() below looks up the hatch as
    // key and fills in its clone as value.
    ASSERT_EQ(db->deepCloneObjects(one, db->currentSpaceId(), map), Acad::eOk);
    AcDbIdPair pair(hid, AcDbObjectId(), false);
    ASSERT_TRUE(map.compute(pair));
    const AcDbObjectId alone = pair.value();
    AcDbHatch* h = openHatch(alone);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->associative());
    AcDbObjectIdArray ids;
    h->getAssocObjIds(ids);
    h->close();
    EXPECT_EQ(ids.length(), 0);
    // Without boundaries the clone still has its own loops, and so its area.
    EXPECT_NEAR(hatchArea(alone), 100.0, 1e-9);
    // Erased so that "_all" below copies just the original and its lines.
    ed::eraseEntity(alone);

    // The hatch with its boundaries: the copy follows the copied boundaries.
    m_input.push(L"_copy").push(L"_all").enter().push(L"0,0").push(L"100,0").enter();
    run();
    AcDbObjectId copy;
    for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
        AcDbHatch* c = openHatch(id);
        if (!c) continue;
        // Two associative hatches are in the drawing now, and the one that is not `hid` is the
        // copy.
        if (c->associative() && id != hid) copy = id;
        c->close();
    }
    ASSERT_FALSE(copy.isNull());
    h = openHatch(copy);
    ASSERT_NE(h, nullptr);
    ids.removeAll();
    h->getAssocObjIds(ids);
    h->close();
    ASSERT_EQ(ids.length(), 4);
    for (const AcDbObjectId& b : ids) {
        // None of the copy's boundaries may be one of the original's lines.
        EXPECT_TRUE(std::find(sq.begin(), sq.end(), b) == sq.end());
        EXPECT_TRUE(reactsTo(b, copy));
    }
    // Its boundaries move it; the original stays as it was.
    AcDbLine* right = nullptr;
    for (const AcDbObjectId& b : ids) {
        AcDbLine* l = nullptr;
        if (acdbOpenObject(l, b, AcDb::kForRead) != Acad::eOk) continue;
        // The right edge stood at x 10 and was copied by 100. Whole numbers of this size add
        // exactly, so == is enough.
        const bool isRight = l->startPoint().x == 110.0 && l->endPoint().x == 110.0;
        // Closed before it is opened again for writing, which an open reader would prevent.
        l->close();
        if (isRight) {
            ASSERT_EQ(acdbOpenObject(right, b, AcDb::kForWrite), Acad::eOk);
        }
    }
    ASSERT_NE(right, nullptr);
    right->setStartPoint(AcGePoint3d(108, -1, 0));
    right->setEndPoint(AcGePoint3d(108, 11, 0));
    right->close();
    // 8 by 10 for the copy, while the original keeps its 10 by 10.
    EXPECT_NEAR(hatchArea(copy), 80.0, 1e-9);
    EXPECT_NEAR(hatchArea(hid), 100.0, 1e-9);
}

TEST_F(EdHatch, BadPatternValuesAreRefusedAndNothingIsMade) {
    square(0, 0, 10);
    const int before = entityCount();
    // A scale of 0, negative and not finite is refused at the prompt; a
    // scale far too small for the extents is refused when the hatch is made.
    m_input.push(L"_-bhatch").push(L"_p").push(L"ANSI31").push(L"0").push(L"-1").push(L"1e400").push(L"1e-9");
    m_input.enter().push(L"5,5").enter();
    // The same with a user-defined pattern: Enter keeps the angle, a spacing of 0 is refused, and
    // 1e-12 passes the prompt but is too dense for the square.
    m_input.push(L"_-bhatch")
        .push(L"_p")
        .push(L"_u")
        .enter()
        .push(L"0")
        .push(L"1e-12")
        .enter()
        .push(L"5,5")
        .enter();
    run();
    EXPECT_EQ(entityCount(), before);
    const std::wstring& t = transcript();
    EXPECT_NE(t.find(L"Value must be positive and nonzero."), std::wstring::npos);
    EXPECT_NE(t.find(L"Hatch spacing too dense"), std::wstring::npos);
    // A point outside makes nothing either.
    m_input.push(L"_-bhatch").push(L"50,50").enter();
    run();
    EXPECT_EQ(entityCount(), before);
    EXPECT_NE(transcript().find(L"Valid hatch boundary not found."), std::wstring::npos);
}

// The carrier reference of the engine's hatch making: an empty block's
// reference with the "ACAD" hatch data naming the boundaries.
AcDbObjectId carrier(const wchar_t* block, const std::wstring& pattern, double r1, double r2, bool user,
                     const std::vector<AcDbObjectId>& bounds,
                     const AcGePoint3d& seed = AcGePoint3d::kOrigin) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* bt = nullptr;
    // Open for writing because the new, empty block record is added to it.
    db->getBlockTable(bt, AcDb::kForWrite);
    auto* rec = new AcDbBlockTableRecord();
    rec->setName(block);
    AcDbObjectId blockId;
    EXPECT_EQ(bt->add(blockId, rec), Acad::eOk);
    rec->close();
    bt->close();
    auto* ref = new AcDbBlockReference(AcGePoint3d::kOrigin, blockId);
    const AcDbObjectId refId = ed::appendEntity(ref);
    // The head of the list: r1 comes back from HATCHEDIT as the scale, or as the spacing of a
    // user-defined pattern, and r2 as the angle in radians. The final 0 ends the arguments of
    // acutBuildList and adds no node.
    resbuf* head = acutBuildList(1001, L"ACAD", 1000, L"HATCH", 1002, L"{", 1070, 19, 1000, pattern.c_str(),
                                 1040, r1, 1040, r2, 0);
    resbuf* tail = head;
    // Walks to the end each time, since a piece may bring several nodes.
    auto add = [&](resbuf* rb) {
        while (tail->rbnext)
            tail = tail->rbnext;
        tail->rbnext = rb;
    };
    if (user) add(acutBuildList(1070, 1, 0));
    // The last number is the count of boundaries, and exactly that many handles must follow.
    add(acutBuildList(1000, L"ASC_BOUNDS", 1070, 1, 1070, 2, 1070, static_cast<int>(bounds.size()), 0));
    for (const AcDbObjectId& b : bounds) {
        wchar_t hex[40];
        // Extended data refers to an entity by its handle as hexadecimal text, under group 1005.
        b.handle().getIntoAsciiBuffer(hex, 40);
        add(acutBuildList(1005, hex, 0));
    }
    ads_point origin = {seed.x, seed.y, seed.z};
    add(acutBuildList(1000, L"ASC_SEEDPOINT", 1011, origin, 1002, L"}", 0));
    AcDbEntity* e = nullptr;
    EXPECT_EQ(acdbOpenObject(e, refId, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(e->setXData(head), Acad::eOk);
    e->close();
    // Frees the whole chain, including the pieces that were joined on to it.
    acutRelRb(head);
    return refId;
}

TEST_F(EdHatch, HatcheditOnACarrierAppendsTheAssociativeHatch) {
    struct Case {
        const wchar_t* block;
        const wchar_t* pattern;
        bool user;
        // Empty answers that accept the prompts' defaults. The user-defined pattern takes one more
        // than the predefined one.
        int empties;
    };
    // Each pass names its own block, because the erase at its end removes the entities but not the
    // block definition.
    for (const Case& c : {Case{L"$CVB1", L"ANSI31", false, 4}, Case{L"$CVB2", L"_U", true, 5}}) {
        SCOPED_TRACE(c.empties);
        const auto sq = square(0, 0, 10);
        // The seed point is left at the origin, which is a corner of this square and not inside
        // it. The lines meet end to end and so give the loop themselves.
        const AcDbObjectId ref =
            carrier(c.block, c.pattern, 2.0, AcGe::kPi / 4, c.user, {sq.begin(), sq.end()});
        ads_name en;
        ASSERT_EQ(acdbGetAdsName(en, ref), Acad::eOk);
        resbuf* args = acutBuildList(RTSTR, L"_-hatchedit", RTENAME, en, 0);
        // Starts at the list's second and last node, the entity name, so the empty answers follow
        // it.
        resbuf* tail = args->rbnext;
        for (int k = 0; k < c.empties; ++k) {
            tail->rbnext = acutBuildList(RTSTR, L"", 0);
            tail = tail->rbnext;
        }
        EXPECT_EQ(acedCmdS(args), RTNORM);
        acutRelRb(args);
        const AcDbObjectId hid = lastEntity();
        AcDbHatch* h = openHatch(hid);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->associative());
        EXPECT_EQ(h->patternType(), c.user ? AcDbHatch::kUserDefined : AcDbHatch::kPreDefined);
        // Both kinds take the 2.0 given to the carrier, one as spacing, the other as scale.
        EXPECT_NEAR(c.user ? h->patternSpace() : h->patternScale(), 2.0, 1e-12);
        EXPECT_NEAR(h->patternAngle(), AcGe::kPi / 4, 1e-12);
        EXPECT_EQ(h->numLoops(), 1);
        h->close();
        EXPECT_NEAR(hatchArea(hid), 100.0, 1e-9);
        for (const AcDbObjectId& id : sq)
            EXPECT_TRUE(reactsTo(id, hid));
        // Clears the square, the carrier and the hatch, so the next pass draws its square in an
        // empty space.
        EXPECT_EQ(acedCommandS(RTSTR, L"_erase", RTSTR, L"_all", RTSTR, L"", RTNONE), RTNORM);
    }
}

TEST_F(EdHatch, HatcheditTracesAroundTheCarriersSeedPoint) {
    // Crossing lines close no loop end to end: the seed point names the middle cell.
    const std::vector<AcDbObjectId> lines = {line(-5, 0, 15, 0), line(-5, 10, 15, 10), line(0, -5, 0, 15),
                                             line(10, -5, 10, 15)};
    const AcDbObjectId ref = carrier(L"$CVB3", L"ANSI31", 1.0, 0.0, false, lines, AcGePoint3d(5, 5, 0));
    ads_name en;
    ASSERT_EQ(acdbGetAdsName(en, ref), Acad::eOk);
    EXPECT_EQ(acedCommandS(RTSTR, L"_-hatchedit", RTENAME, en, RTSTR, L"", RTSTR, L"", RTSTR, L"", RTSTR, L"",
                           RTNONE),
              RTNORM);
    // The cell between x 0 and 10 and y 0 and 10. The line ends that stick out by 5 are no part of
    // it.
    EXPECT_NEAR(hatchArea(lastEntity()), 100.0, 1e-9);
}

} // namespace hatch_test
