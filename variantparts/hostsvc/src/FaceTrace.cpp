/*
 * Turns collected outline elements into a triangulated polyface mesh in the drawing, and draws a
 * picture of a library view into a dialog's image tile. For the mesh, elements are added to a
 * state kept between calls; building then chains them end to end, flattens them to a polygon, cuts
 * that into triangles and hands these to the host's command. The state outlives a build, so it has
 * to be cleared before another outline is started. The picture half shares none of it: it measures
 * the view, derives a scale and walks the elements again to draw them.
 */
#include "kmdhost/FaceTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "ed/aced.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/HostVars.h"
#include "kmdhost/LineDefs.h"

namespace kmdface {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Chords for one full turn, so a flattened curve advances 7.2 degrees per point.
constexpr int kTurnSteps = 50;
// Two item ends this close count as joined; anything wider sends ChainOutline into its second
// search.
constexpr double kChainTolerance = 1e-6;
// So small that for ordinary coordinates it amounts to equality. It is meant for corners that are
// copies of the same vertex.
constexpr double kSharedEnd = 1e-30;
// Compared against the product of both segment lengths, so it limits the sine of the angle between
// them and does not depend on the drawing's size.
constexpr double kSlopeTolerance = 1e-9;

Pt OnCircle(double cx, double cy, double r, double a) {
    return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

double Dist(Pt a, Pt b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Turns an item round for the chain. An arc's two angles change places with its ends, so q[3]
// stays the angle of the start and OutlinePolygon walks the arc backwards when q[3] is the larger
// one.
void Reverse(OutlineItem& item) {
    std::swap(item.start, item.end);
    if (item.type == 2) std::swap(item.q[3], item.q[4]);
}

// The four corners of a rotated rectangle.
void RectangleCorners(double x, double y, double w, double h, double rot, std::vector<Pt>& out) {
    // The corners run from the base point along w, then along h. With x = y = 0, w = 4, h = 2 and
    // a quarter turn they are (0,0), (0,4), (-2,4), (-2,0).
    const double c = std::cos(rot), s = std::sin(rot);
    const Pt p0{x, y};
    const Pt p1{x + w * c, y + w * s};
    out.push_back(p0);
    out.push_back(p1);
    out.push_back({p1.x - h * s, p1.y + h * c});
    out.push_back({p0.x - h * s, p0.y + h * c});
}

bool SamePoint(Pt a, Pt b) {
    return std::fabs(a.x - b.x) <= kSharedEnd && std::fabs(a.y - b.y) <= kSharedEnd;
}

// Whether the segments ab and cd cross (touching counts); parallel ones do not.
bool SegmentsCross(Pt a, Pt b, Pt c, Pt d) {
    const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    const double denom = rx * sy - ry * sx;
    const double scale = std::hypot(rx, ry) * std::hypot(sx, sy);
    // Written as a negated comparison so that NaN is refused as well. A segment of zero length
    // makes both sides 0 and is refused too, which keeps the divisions below away from zero.
    if (!(std::fabs(denom) > kSlopeTolerance * scale)) return false;
    const double qx = c.x - a.x, qy = c.y - a.y;
    // t and u are the positions of the meeting point along ab and cd, 0 at the first end and 1 at
    // the second; both must lie within their segment.
    const double t = (qx * sy - qy * sx) / denom;
    const double u = (qx * ry - qy * rx) / denom;
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

struct Box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Needs at least one point, because the box starts from p[0] and not from zeros.
Box BoundsOf(const std::vector<Pt>& p) {
    Box b{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const Pt& q : p) {
        b.minX = std::min(b.minX, q.x);
        b.minY = std::min(b.minY, q.y);
        b.maxX = std::max(b.maxX, q.x);
        b.maxY = std::max(b.maxY, q.y);
    }
    return b;
}

// Tells whether the corner p[1] can be cut off along the diagonal p[0]-p[2]. The diagonal must not
// cross the outline, and a point on it must lie inside the polygon; a diagonal outside a hollow
// corner passes the first test and fails the second.
bool IsEar(const std::vector<Pt>& p, const Box& box) {
    const std::size_t n = p.size();
    if (n == 3) return true;
    const Pt p0 = p[0], p1 = p[1], p2 = p[2];
    for (std::size_t i = 0; i < n; ++i) {
        const Pt a = p[i], b = p[(i + 1) % n];
        // Touching counts as crossing, so edges that end on the diagonal's own ends have to be
        // left out. They are found by coordinates, which also covers a vertex that occurs twice.
        if (SamePoint(a, p0) || SamePoint(a, p2) || SamePoint(b, p0) || SamePoint(b, p2)) continue;
        if (SegmentsCross(p0, p2, a, b)) return false;
    }
    const Pt m{p0.x + (p2.x - p0.x) / 1.8, p0.y + (p2.y - p0.y) / 1.8};
    const double dx = m.x - p1.x, dy = m.y - p1.y;
    const double len = std::hypot(dx, dy);
    // With p[1] lying on the test point there is no direction for the ray, and the corner is
    // refused.
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    // The test point lies within the box, and twice the box's longer side exceeds its diagonal, so
    // the ray surely ends outside the polygon.
    const double reach = std::max({2.0 * (box.maxX - box.minX), 2.0 * (box.maxY - box.minY), 1000.0});
    const Pt far{m.x + dx / len * reach, m.y + dy / len * reach};
    int crossings = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (SegmentsCross(m, far, p[i], p[(i + 1) % n])) ++crossings;
    // Even-odd rule: a ray that leaves from inside crosses the outline an odd number of times.
    return crossings % 2 == 1;
}

} // namespace

// Stores the raw values and derives the two ends that ChainOutline compares. An unknown type
// returns false, but out has been reset by then, so its former content is lost.
bool MakeOutlineItem(int type, double q1, double q2, double q3, double q4, double q5, OutlineItem& out) {
    out = OutlineItem{};
    out.q[0] = q1;
    out.q[1] = q2;
    out.q[2] = q3;
    out.q[3] = q4;
    out.q[4] = q5;
    switch (type) {
    case kOutlineLine:
        // The item carries its own numbering from 1 to 4, which Reverse and OutlinePolygon switch
        // on, not the caller's type constants.
        out.type = 1;
        out.start = {q1, q2};
        out.end = {q3, q4};
        return true;
    case kOutlineArc:
        out.type = 2;
        out.start = OnCircle(q1, q2, q3, q4);
        out.end = OnCircle(q1, q2, q3, q5);
        return true;
    case kOutlineEllipse:
        out.type = 3;
        // A closed shape has no real ends. These two points serve the chaining alone;
        // OutlinePolygon builds the ellipse and the rectangle from q.
        out.start = {q1 + q3, q2 + q4};
        out.end = {q1 - q3, q2 - q4};
        return true;
    case kOutlineRectangle:
        out.type = 4;
        out.start = {q1 + q3, q2 + q4};
        out.end = {q1 - q3, q2 - q4};
        return true;
    default:
        return false;
    }
}

// Sorts the items in place so that each one continues where the previous ended. The first item
// stays where it is and keeps its direction; every later place is filled from the items not yet
// chained, turned round if their far end is the one that fits.
void ChainOutline(std::vector<OutlineItem>& items, const std::function<void(const wchar_t*)>& print) {
    for (std::size_t cur = 0; cur + 1 < items.size(); ++cur) {
        const Pt end = items[cur].end;
        std::size_t found = items.size();
        bool reverse = false;
        for (std::size_t k = cur + 1; k < items.size(); ++k) {
            // The start is tested before the end, so an item that fits both ways keeps its
            // direction.
            if (Dist(items[k].start, end) <= kChainTolerance) {
                found = k;
                break;
            }
            if (Dist(items[k].end, end) <= kChainTolerance) {
                found = k;
                reverse = true;
                break;
            }
        }
        // Nothing touches the current end. The chain still goes on with one of the remaining
        // items, and the gap becomes a straight edge of the polygon.
        if (found == items.size()) {
            print(L"\nSecond trace required ...");
            double best = HUGE_VAL;
            for (std::size_t k = cur + 1; k < items.size(); ++k) {
                const double de = Dist(items[k].end, end);
                const double ds = Dist(items[k].start, end);
                if (de < best) {
                    best = de;
                    reverse = true;
                    found = k;
                } else if (ds < best) {
                    best = ds;
                    reverse = false;
                    found = k;
                }
            }
            if (found == items.size()) found = cur + 1; // distances that do not compare (NaN)
            print(L"... success!");
        }
        // The item is copied before the erase, which would invalidate a reference. As found is at
        // least cur + 1, the part already chained does not shift.
        OutlineItem next = items[found];
        if (reverse) Reverse(next);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(found));
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(cur + 1), next);
    }
}

// Flattens the chained items to one closed polygon whose last edge back to the first point is
// implied. Lines and arcs leave out their own end point, because the next item begins there; this
// relies on ChainOutline having run before.
std::vector<Pt> OutlinePolygon(const std::vector<OutlineItem>& items) {
    std::vector<Pt> out;
    const double step = kTwoPi / kTurnSteps;
    for (const OutlineItem& it : items) {
        switch (it.type) {
        case 1:
            out.push_back(it.start);
            break;
        case 2: {
            const double a0 = it.q[3], a1 = it.q[4];
            // The break leaves the switch, so an arc with unusable angles adds no points and the
            // walk goes on with the next item.
            if (!std::isfinite(a0) || !std::isfinite(a1)) break;
            out.push_back(OnCircle(it.q[0], it.q[1], it.q[2], a0));
            // Angles from the engine span at most one turn; more is not flattened.
            const int steps = static_cast<int>(std::min(std::fabs(a1 - a0) / step, double(kTurnSteps)));
            // The sign gives the walking direction; an arc turned by Reverse runs down. A quarter
            // turn from 0 holds 12.5 steps, so it yields its start and 12 further points, and the
            // last half step is closed by the next item.
            const double dir = a0 < a1 ? step : -step;
            for (int i = 1; i <= steps; ++i) {
                const double a = a0 + dir * i;
                // A step that lands on the end angle is dropped, otherwise the end would appear
                // twice in the polygon.
                if (dir > 0 ? a >= a1 : a <= a1) break;
                out.push_back(OnCircle(it.q[0], it.q[1], it.q[2], a));
            }
            break;
        }
        case 3:
            for (int i = 0; i < kTurnSteps; ++i) {
                // The last of the 50 points stops one step short of the first, so the closed curve
                // has no doubled vertex.
                const double t = step * i;
                out.push_back(
                    {it.q[0] + it.q[2] * std::cos(t - it.q[4]), it.q[1] + it.q[3] * std::sin(t - it.q[4])});
            }
            break;
        case 4:
            RectangleCorners(it.q[0], it.q[1], it.q[2], it.q[3], it.q[4], out);
            break;
        default:
            break;
        }
    }
    return out;
}

// Ear clipping: cuts one corner after another off the polygon, which is taken by value because it
// is used up. The result holds three points per triangle, so a polygon of 5 corners gives 3
// triangles and 9 points. If no corner can be cut, the triangles found so far are returned; fewer
// than three points give an empty result.
std::vector<Pt> Triangulate(std::vector<Pt> p) {
    std::vector<Pt> triangles;
    while (p.size() >= 3) {
        const Box box = BoundsOf(p);
        bool cut = false;
        for (std::size_t tries = 0; tries < p.size(); ++tries) {
            if (IsEar(p, box)) {
                triangles.push_back(p[0]);
                triangles.push_back(p[1]);
                triangles.push_back(p[2]);
                // Without the cut corner its two neighbours become adjacent, and the diagonal just
                // tested is an edge of the rest.
                p.erase(p.begin() + 1);
                cut = true;
                break;
            }
            if (p.size() < 4) break;
            // IsEar judges p[1], so turning the list by one puts the next corner up for the test.
            // One full round without an ear ends the work.
            std::rotate(p.begin(), p.begin() + 1, p.end());
        }
        if (!cut) break;
    }
    return triangles;
}

} // namespace kmdface

using namespace kmdface;

namespace {

// The stages of one face: the items as added, the polygon made from them, and three vertices per
// triangle. Coordinates are relative to the base point that FaceBuild receives.
struct FaceState {
    std::vector<OutlineItem> outline;
    std::vector<Pt> polygon;
    std::vector<Pt> vertices;
    int lineClass = 0;
};

FaceState& Face() {
    // Allocated once and not destroyed, so no destructor runs for it when the program ends.
    static FaceState* state = new FaceState();
    return *state;
}

} // namespace

int FaceOutlineAdd(int type, int lineClass, double q1, double q2, double q3, double q4, double q5) {
    OutlineItem item;
    if (!MakeOutlineItem(type, q1, q2, q3, q4, q5, item)) return 0;
    try {
        Face().outline.push_back(item);
    } catch (...) {
        return 0;
    }
    // Reached after a successful add, so a refused item leaves the line class alone. The class of
    // the last added item counts for the whole face.
    Face().lineClass = lineClass;
    return 1;
}

// Empties all three stages but keeps the line class, which can still be read afterwards.
void FaceOutlineClear() {
    FaceState& f = Face();
    f.outline.clear();
    f.polygon.clear();
    f.vertices.clear();
}

int FaceGetLineClass() {
    return Face().lineClass;
}

int FaceIsEmpty() {
    const FaceState& f = Face();
    return f.outline.empty() && f.polygon.empty() && f.vertices.empty() ? 1 : 0;
}

// Runs the stages in order and draws the result with the host's command. Returns 1 and fills out
// if a new entity appeared, otherwise 0. The outline is reordered in place and stays stored.
int FaceBuild(const ads_point base, ads_name out) {
    FaceState& f = Face();
    try {
        ChainOutline(f.outline, [](const wchar_t* text) { acutPrintf(L"%s", text); });
        f.polygon = OutlinePolygon(f.outline);
        f.vertices = Triangulate(f.polygon);
    } catch (...) {
        return 0;
    }
    if (f.vertices.empty() || !base || !out) return 0;

    // The last entity is noted first, because success is judged by whether a different one is last
    // after the command.
    ads_name before = {0, 0};
    const bool hadLast = acdbEntLast(before) == RTNORM;
    const short echo = HostVarGetShort(L"CMDECHO");
    const short osmode = HostVarGetShort(L"OSMODE");
    HostVarSetShort(L"CMDECHO", 0);
    // A running object snap could pull the vertices given to the command onto nearby geometry.
    HostVarSetShort(L"OSMODE", 0);

    // "._pface", every vertex, an empty answer, then each triangle's vertex
    // numbers as invisible edges, an empty answer after each, and one to end.
    resbuf* head = acutBuildList(RTSTR, L"._pface", 0);
    resbuf* tail = head;
    bool built = head != nullptr;
    // Hangs a piece onto the answer list and moves the tail to its last node. A failed allocation
    // clears built, which stops the loops and keeps the incomplete list from being run.
    auto append = [&](resbuf* rb) {
        if (!rb) {
            built = false;
            return;
        }
        tail->rbnext = rb;
        while (tail->rbnext)
            tail = tail->rbnext;
    };
    // The base and the face are world points; the command reads UCS points.
    for (std::size_t i = 0; built && i < f.vertices.size(); ++i) {
        ads_point p = {f.vertices[i].x + base[0], f.vertices[i].y + base[1], base[2]};
        CadSysWcsToUcs(p);
        append(acutBuildList(RT3DPOINT, p, 0));
    }
    if (built) append(acutBuildList(RTSTR, L"", 0));
    // Triangles do not share vertices, so the numbers simply count up from 1. Two triangles give
    // -1 -2 -3, empty, -4 -5 -6, empty, and the final empty answer.
    for (std::size_t i = 1; built && i <= f.vertices.size(); ++i) {
        wchar_t number[32];
        std::swprintf(number, 32, L"-%ld", static_cast<long>(i));
        append(acutBuildList(RTSTR, number, 0));
        if (i % 3 == 0) append(acutBuildList(RTSTR, L"", 0));
    }
    if (built) append(acutBuildList(RTSTR, L"", 0));

    int result = 0;
    if (!built || acedCmdS(head) != RTNORM) {
        acutPrintf(L"pface failed!");
    } else {
        ads_name last = {0, 0};
        if (acdbEntLast(last) == RTNORM && (!hadLast || last[0] != before[0] || last[1] != before[1])) {
            out[0] = last[0];
            out[1] = last[1];
            result = 1;
        }
    }
    // The whole list hangs on head and is released on success and failure alike, also when it was
    // only partly built.
    if (head && acutRelRb(head) != RTNORM) acutPrintf(L"pface rb release failed!");
    HostVarSetShort(L"CMDECHO", echo);
    HostVarSetShort(L"OSMODE", osmode);
    return result;
}

// ----- preview -----

namespace {

constexpr double kTwoPiPreview = 6.283185307179586;

struct Extents {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

bool Drawable(int kind) {
    return kind == kElemLine || kind == kElemRectangle || kind == kElemCircle || kind == kElemArc;
}

// Widens the box by one point. The first usable point replaces all four limits, so the zeros of an
// empty box do not count as a point; values that are not finite are ignored.
void Grow(Extents& e, bool& any, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!any) {
        e = {x, y, x, y};
        any = true;
        return;
    }
    e.x1 = std::min(e.x1, x);
    e.y1 = std::min(e.y1, y);
    e.x2 = std::max(e.x2, x);
    e.y2 = std::max(e.y2, y);
}

// Answers the requests of a program run without the user.
void AnswerRequest(int kind) {
    if (kind == kElemRequestInput) InputSetValue(L"10");
    if (kind == kElemRequestChoice) ChoiceSetIndex(0);
}

// Maps drawing coordinates to pixels. The offsets are added before the scale, so they are drawing
// lengths, and y is counted down from the top limit because tile rows grow downwards.
struct Mapper {
    Extents e;
    double s = 1.0, ox = 0.0, oy = 0.0;
    double width = 0.0, height = 0.0;

    double px(double x) const { return (x - e.x1 + ox) * s; }
    double py(double y) const { return (e.y2 - y + oy) * s; }
};

// Clips a pixel vector to the tile; false when nothing of it is inside.
bool ClipToTile(double& x1, double& y1, double& x2, double& y2, double w, double h) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    // Each of the four borders gets its rate of approach p and its distance q. A negative p means
    // the vector enters there and raises t0, a positive one means it leaves and lowers t1. With w
    // = 100, a line from x = -50 to 50 gets t0 = 0.5 and starts at x = 0.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1, w - 1 - x1, y1, h - 1 - y1};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this border: the vector is either wholly outside, or the border does not
        // limit it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    // Ends inside the tile stay exactly as mapped.
    const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
    // The second end is computed from the unchanged first one, so the first end has to be
    // overwritten last.
    if (t1 < 1.0) {
        x2 = x1 + t1 * dx;
        y2 = y1 + t1 * dy;
    }
    if (t0 > 0.0) {
        x1 = ax;
        y1 = ay;
    }
    return true;
}

void Vector(const Mapper& m, double xa, double ya, double xb, double yb, int colour) {
    double x1 = m.px(xa), y1 = m.py(ya), x2 = m.px(xb), y2 = m.py(yb);
    // Clipping comes before the casts: the ends then lie within the tile and fit a short, however
    // far out the drawing reaches.
    if (!ClipToTile(x1, y1, x2, y2, m.width, m.height)) return;
    ads_vector_image(static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2),
                     static_cast<short>(y2), static_cast<short>(colour));
}

void ArcVectors(const Mapper& m, double cx, double cy, double r, double a0, double a1, int colour) {
    if (!std::isfinite(a0) || !std::isfinite(a1) || !(a1 > a0)) return;
    // At most 50 chords, and none but the last shorter than 0.0628 radians. A full turn takes 50
    // chords; an arc of 1 radian takes 16.
    const double step = std::max((a1 - a0) / 50.0, 0.0628);
    double a = a0;
    while (a < a1) {
        const double b = std::min(a + step, a1);
        Vector(m, cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b), cy + r * std::sin(b),
               colour);
        a = b;
    }
}

// Looks up the colour of a line class from 1 to 7; other numbers count as class 1. The class comes
// from the base module if it is there and from the local table otherwise. A failed lookup or a
// colour outside 0 to 255 gives 7.
int ClassColour(int lineClass) {
    const int cls = lineClass >= 1 && lineClass <= 7 ? lineClass : 1;
    int colour = 7;
    if (BaseModuleMissing() == 0) {
        wchar_t layer[kBrvPathChars] = {};
        wchar_t linetype[kBrvPathChars] = {};
        short c = 7;
        if (LtypeModuleQueryClass(cls, 0.0, layer, linetype, &c) > 0) colour = c;
    } else {
        std::wstring layer, linetype;
        int c = 7;
        // The local table counts classes from 0, the module call above from 1.
        if (LineClassGetLocal(cls - 1, layer, linetype, c) > 0) colour = c;
    }
    return colour >= 0 && colour <= 255 ? colour : 7;
}

// Draws the element the walk stands on, so it has to run before the next step of the walk. The
// colour belongs to the caller: a class change sets it for the elements that follow.
void DrawElement(const Mapper& m, int kind, int& colour) {
    const double v1 = ElemGetValue1(), v2 = ElemGetValue2(), v3 = ElemGetValue3(), v4 = ElemGetValue4(),
                 v5 = ElemGetValue5();
    switch (kind) {
    case kElemLineClassChange:
        colour = ClassColour(ElemGetLineClass());
        break;
    case kElemLine:
        Vector(m, v1, v2, v3, v4, colour);
        break;
    case kElemRectangle: {
        std::vector<Pt> c;
        const double c0 = std::cos(v5), s0 = std::sin(v5);
        const Pt p0{v1, v2}, p1{v1 + v3 * c0, v2 + v3 * s0};
        c = {p0, p1, {p1.x - v4 * s0, p1.y + v4 * c0}, {p0.x - v4 * s0, p0.y + v4 * c0}};
        for (std::size_t i = 0; i < 4; ++i)
            Vector(m, c[i].x, c[i].y, c[(i + 1) % 4].x, c[(i + 1) % 4].y, colour);
        break;
    }
    case kElemCircle:
        ArcVectors(m, v1, v2, v3, 0.0, kTwoPiPreview, colour);
        break;
    case kElemArc:
        // An arc whose end angle is not above its start passes through angle 0 and is drawn in two
        // parts: 5.5 to 1.0 becomes 5.5 to a full turn, then 0 to 1.0.
        if (v4 < v5) {
            ArcVectors(m, v1, v2, v3, v4, v5, colour);
        } else {
            ArcVectors(m, v1, v2, v3, v4, kTwoPiPreview, colour);
            ArcVectors(m, v1, v2, v3, 0.0, v5, colour);
        }
        break;
    default:
        break;
    }
}

} // namespace

void PreviewClear(ads_hdlg dialog, const wchar_t* tile) {
    short w = 0, h = 0;
    if (!dialog || !tile || ads_dimensions_tile(dialog, tile, &w, &h) != RTNORM) return;
    ads_start_image(dialog, tile);
    ads_fill_image(0, 0, w, h, -2);
    ads_end_image();
}

// Works in two passes, since the scale must be known before anything is drawn. If the view's
// preview holds a drawable element, the preview and its stored limits are used; otherwise the
// elements of the view itself are measured and drawn.
void PreviewDraw(ads_hdlg dialog, const wchar_t* tile, int view) {
    short tw = 0, th = 0;
    if (!dialog || !tile || ads_dimensions_tile(dialog, tile, &tw, &th) != RTNORM) return;

    bool preview = false;
    // The guard ends a walk that does not come to 0 by itself.
    for (int kind = PreviewFirst(view), guard = 0; kind != 0 && guard < 1000000;
         kind = PreviewNext(), ++guard) {
        if (Drawable(kind)) {
            preview = true;
            break;
        }
    }

    Mapper m;
    if (preview) {
        // A value that cannot be read stays 0.
        if (ViewGetMinX(view, &m.e.x1) <= 0) m.e.x1 = 0;
        if (ViewGetMinY(view, &m.e.y1) <= 0) m.e.y1 = 0;
        if (ViewGetMaxX(view, &m.e.x2) <= 0) m.e.x2 = 0;
        if (ViewGetMaxY(view, &m.e.y2) <= 0) m.e.y2 = 0;
    } else if (LibSelectValue(0) > 0) {
        bool any = false;
        for (int kind = ElemFirst(view), guard = 0; kind != 0 && guard < 1000000;
             kind = ElemNext(), ++guard) {
            AnswerRequest(kind);
            const double v1 = ElemGetValue1(), v2 = ElemGetValue2(), v3 = ElemGetValue3(),
                         v4 = ElemGetValue4();
            if (kind == kElemLine) {
                Grow(m.e, any, v1, v2);
                Grow(m.e, any, v3, v4);
            } else if (kind == kElemRectangle) {
                Grow(m.e, any, v1, v2);
                Grow(m.e, any, v1 + v3, v2 + v4);
            } else if (kind == kElemCircle || kind == kElemArc) {
                // An arc is measured as its full circle, so the box can be larger than what is
                // seen.
                Grow(m.e, any, v1 - v3, v2 - v3);
                Grow(m.e, any, v1 + v3, v2 + v3);
            }
        }
    }

    // The longer side fills the tile and the shorter one is centred. A 10 by 5 view in a 104 by
    // 104 tile gives size 10, oy 2.5 and scale 10, so y = 5 lands on row 25 and y = 0 on row 75.
    const double w = std::fabs(m.e.x2 - m.e.x1), h = std::fabs(m.e.y2 - m.e.y1);
    const double size = std::max(w, h);
    m.ox = (size - w) / 2.0;
    m.oy = (size - h) / 2.0;
    m.s = std::max(tw, th) - 4.0;
    // A view without extent keeps the plain pixel scale, which avoids a division by zero.
    if (size > 1e-90) m.s /= size;
    m.width = tw;
    m.height = th;

    ads_start_image(dialog, tile);
    ads_fill_image(0, 0, tw, th, -2);
    // The origin as a small filled square.
    const double half = size / 60.0;
    double x1 = m.px(-half), y1 = m.py(half), x2 = m.px(half), y2 = m.py(-half);
    // An origin outside the tile is pressed flat against the border, and the size test below then
    // skips the square.
    x1 = std::clamp(x1, 0.0, static_cast<double>(tw));
    x2 = std::clamp(x2, 0.0, static_cast<double>(tw));
    y1 = std::clamp(y1, 0.0, static_cast<double>(th));
    y2 = std::clamp(y2, 0.0, static_cast<double>(th));
    if (x2 > x1 && y2 > y1)
        ads_fill_image(static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2 - x1),
                       static_cast<short>(y2 - y1), 4);

    int colour = 7;
    // The first pass has moved the walk, so it starts again from the first element, in the same
    // source that was measured.
    int kind = preview ? PreviewFirst(view) : ElemFirst(view);
    for (int guard = 0; kind != 0 && guard < 1000000; ++guard) {
        AnswerRequest(kind);
        DrawElement(m, kind, colour);
        kind = preview ? PreviewNext() : ElemNext();
    }
    ads_end_image();
}
