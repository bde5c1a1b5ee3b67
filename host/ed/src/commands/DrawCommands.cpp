// The host's drawing commands: LINE, CIRCLE (centre, 2P, 3P, tangent
// tangent radius), ARC (three points, or centre start end), POINT, SOLID
// (2D solids: triangles and quadrilaterals in a strip) and ERASE.
#include <cmath>

#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSolid.h"
#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/EdInput.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Tangency.h"
#include "ed/Ucs.h"
#include "ge/AcGeTypes.h"

namespace ed {

namespace {

// --- LINE -------------------------------------------------------------------------------
class LineCommand : public CommandBase {
public:
    bool wantsPoint() const override { return true; }
    std::wstring prompt() const override {
        if (!m_started) return L"\nSpecify first point: ";
        // Close is offered from two segments on, as closing a single one would only draw back over
        // it. feed() tests the same count.
        if (m_made.size() >= 2) return L"\nSpecify next point or [Close/Undo]: ";
        return L"\nSpecify next point or [Undo]: ";
    }
    // Segments go into the drawing as soon as their end point is known, so Enter has nothing left
    // to do but end the command.
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (t.kind == Token::Kind::Enter) return Step::Done;
        std::wstring w = answerWord(t);
        if (m_started && isKeyword(w, L"U", L"UNDO")) {
            // With no segment left, Undo takes back the first point itself, and the command asks
            // for it again.
            if (m_made.empty()) {
                m_started = false;
                return Step::More;
            }
            // There is one point more than there are segments, so both lists lose their last item
            // together. After A, B, C the segments are AB and BC; Undo erases BC, leaves A and B,
            // and the next segment starts at B.
            eraseEntity(m_made.back());
            m_made.pop_back();
            m_points.pop_back();
            m_last = m_points.back();
            setLastPointUcs(m_last);
            return Step::More;
        }
        if (m_started && m_made.size() >= 2 && isKeyword(w, L"C", L"CLOSE")) {
            // A copy: add() grows the vector the first point lies in.
            const AcGePoint3d first = m_points.front();
            add(first);
            return Step::Done;
        }
        AcGePoint3d p;
        if (!answerPoint(t, p)) {
            invalid(L"Invalid point.");
            return Step::More;
        }
        // A tangent pick marks an object, not an end point: the real end is worked out from the
        // object, and the pick only says roughly where.
        bool tan = t.kind == Token::Kind::TanPick;
        if (!m_started) {
            m_started = true;
            m_last = p;
            // Assigning a new list drops a first point that Undo took back before.
            m_points = {p};
            // The start of the segment cannot be known yet, since it depends on the second end as
            // well. The object is kept in m_firstTan and solved with the next answer.
            if (tan && !tanTarget(p, m_firstTan)) return Step::Failed;
            m_firstIsTan = tan;
            return Step::More;
        }
        if (tan || m_firstIsTan) {
            // A segment tangent to one or two circles: both ends follow from the
            // objects and the picks.
            TangentTarget a, b;
            // A plain end is wrapped as a target too, so tangentLine() gets both ends in one form,
            // whichever of them was the tangent pick.
            if (m_firstIsTan)
                a = m_firstTan;
            else
                a = TangentTarget{false, {}, m_last, {}, 0};
            if (tan) {
                if (!tanTarget(p, b)) return Step::Failed;
            } else {
                b = TangentTarget{false, {}, p, {}, 0};
            }
            // The picks go along with the targets because the objects alone leave a choice: two
            // separate circles have four common tangents.
            auto ends = tangentLine(a, m_last, b, p);
            if (!ends) {
                invalid(L"No tangent line exists.");
                return Step::Failed;
            }
            // The first end is settled now. Clearing the flag makes later segments start from a
            // plain point again.
            m_firstIsTan = false;
            // The pick stored as start point gives way to the real end of the line, so that Close
            // and Undo come back to the point that was drawn.
            m_points.back() = ends->first;
            // add() draws from m_last, so this has to be set before the call.
            m_last = ends->first;
            add(ends->second);
            return Step::More;
        }
        add(p);
        return Step::More;
    }

private:
    // Turns a pick in UCS coordinates into the object to touch. `out` is written only on success;
    // on failure the message has been given and the caller ends the command.
    static bool tanTarget(const AcGePoint3d& pick, TangentTarget& out) {
        // Only an arc or circle can be touched by a line from here.
        AcDbObjectId id = pickTangentEntity(currentUcs().toWcs(pick), false);
        auto t = id.isNull() ? std::nullopt : tangentTarget(id);
        if (!t || t->isLine) {
            invalid(L"No tangent found for specified point.");
            return false;
        }
        out = *t;
        return true;
    }
    // Draws from m_last to `p` and makes `p` the new m_last. Points are kept in UCS coordinates
    // and converted to world ones here, when the line is made.
    void add(const AcGePoint3d& p) {
        Ucs u = currentUcs();
        // A line's extrusion direction is the Z axis of the UCS it is drawn in.
        auto* line = new AcDbLine(u.toWcs(m_last), u.toWcs(p));
        line->setNormal(u.zdir());
        AcDbObjectId id = appendEntity(line);
        if (!id.isNull()) m_made.push_back(id);
        m_points.push_back(p);
        m_last = p;
        // The session's last point follows the end of the segment, just as Undo sets it back.
        setLastPointUcs(p);
    }
    bool m_started = false;
    // True from a tangent pick as first point until the first segment fixes where the line starts.
    bool m_firstIsTan = false;
    TangentTarget m_firstTan;
    // Where the next segment starts, in UCS coordinates; equal to the last of m_points between
    // answers.
    AcGePoint3d m_last;
    // The start point and then the end of each segment. The first one is what Close returns to.
    std::vector<AcGePoint3d> m_points;
    std::vector<AcDbObjectId> m_made;
};

// --- CIRCLE -----------------------------------------------------------------------------
class CircleCommand : public CommandBase {
public:
    bool wantsPoint() const override {
        return m_mode != Mode::Diameter && m_mode != Mode::Ttr && m_mode != Mode::TtrRadius;
    }
    std::wstring prompt() const override {
        switch (m_mode) {
        case Mode::Start:
            return L"\nSpecify center point for circle or [3P/2P/Ttr (tan tan radius)]: ";
        case Mode::Radius: {
            double r = SysVars::instance().real(L"CIRCLERAD");
            // The default is shown only when a positive radius is stored, which is also the
            // condition for Enter to be taken in feed().
            return L"\nSpecify radius of circle or [Diameter]" +
                   (r > 0 ? L" <" + formatReal(r) + L">" : L"") + L": ";
        }
        case Mode::Diameter:
            return L"\nSpecify diameter of circle: ";
        case Mode::ThreeP:
            return m_pts.empty()       ? L"\nSpecify first point on circle: "
                   : m_pts.size() == 1 ? L"\nSpecify second point on circle: "
                                       : L"\nSpecify third point on circle: ";
        case Mode::TwoP:
            return m_pts.empty() ? L"\nSpecify first end point of circle's diameter: "
                                 : L"\nSpecify second end point of circle's diameter: ";
        case Mode::Ttr:
            return m_picks.empty() ? L"\nSpecify point on object for first tangent of circle: "
                                   : L"\nSpecify point on object for second tangent of circle: ";
        case Mode::TtrRadius: {
            double r = SysVars::instance().real(L"CIRCLERAD");
            return L"\nSpecify radius of circle" + (r > 0 ? L" <" + formatReal(r) + L">" : L"") + L": ";
        }
        }
        return L"";
    }
    // A state machine on m_mode. The first answer picks the method, later ones collect its data,
    // and each method that succeeds ends in make(), the one place where a circle is drawn.
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        switch (m_mode) {
        case Mode::Start: {
            if (t.kind == Token::Kind::Enter) return Step::Cancelled;
            // The option words are tested before answerPoint(), so that they are not refused as
            // bad points.
            if (w == L"3P") {
                m_mode = Mode::ThreeP;
                return Step::More;
            }
            if (w == L"2P") {
                m_mode = Mode::TwoP;
                return Step::More;
            }
            if (isKeyword(w, L"T", L"TTR")) {
                m_mode = Mode::Ttr;
                return Step::More;
            }
            // The centre stays in UCS coordinates; make() converts it.
            if (!answerPoint(t, m_center)) {
                invalid(L"Point or option keyword required.");
                return Step::More;
            }
            m_mode = Mode::Radius;
            return Step::More;
        }
        case Mode::Radius: {
            double r = 0;
            if (t.kind == Token::Kind::Enter) {
                r = SysVars::instance().real(L"CIRCLERAD");
                // With no earlier radius there is no default to take, so the question is put
                // again.
                if (r <= 0) {
                    invalid(L"Requires numeric distance or second point.");
                    return Step::More;
                }
                return make(r);
            }
            if (isKeyword(w, L"D", L"DIAMETER")) {
                m_mode = Mode::Diameter;
                return Step::More;
            }
            AcGePoint3d p;
            // A plain number is the radius. A point gives its distance from the centre: centre 1,1
            // and point 4,5 make a radius of 5.
            if (answerReal(t, r)) return make(r);
            if (answerPoint(t, p)) return make((p - m_center).length());
            invalid(L"Requires numeric distance or second point.");
            return Step::More;
        }
        case Mode::Diameter: {
            double d = 0;
            AcGePoint3d p;
            // Number and point both stand for the diameter here and are halved: a point 6 away
            // from the centre gives a radius of 3.
            if (answerReal(t, d)) return make(d / 2);
            if (answerPoint(t, p)) return make((p - m_center).length() / 2);
            invalid(L"Requires numeric distance or second point.");
            return Step::More;
        }
        case Mode::Ttr: {
            // A pick on the object: a point, or an entity name with the
            // point that follows it in an (entity point) list.
            AcGePoint3d p;
            AcDbObjectId id;
            if (t.kind == Token::Kind::ListBegin || t.kind == Token::Kind::ListEnd) return Step::More;
            if (t.kind == Token::Kind::EName) {
                ads_name n = {t.name[0], t.name[1]};
                // The entity waits in m_pendingEntity until its point comes as the next token; no
                // pick is counted yet.
                acdbGetObjectId(m_pendingEntity, n);
                return Step::More;
            }
            if (!answerPoint(t, p)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            // An entity named outright goes before a search at the point, where another object
            // might be found instead.
            id = m_pendingEntity.isNull() ? pickTangentEntity(currentUcs().toWcs(p), true) : m_pendingEntity;
            // Cleared after use, or the second pick would be tied to the first entity again.
            m_pendingEntity = AcDbObjectId();
            auto target = id.isNull() ? std::nullopt : tangentTarget(id);
            if (!target) {
                invalid(L"Circle does not exist.");
                return Step::Failed;
            }
            // m_targets and m_picks grow together, so an index means the same pick in both. After
            // the second pair the radius is asked.
            m_targets.push_back(*target);
            m_picks.push_back(p);
            if (m_picks.size() == 2) m_mode = Mode::TtrRadius;
            return Step::More;
        }
        case Mode::TtrRadius: {
            double r = SysVars::instance().real(L"CIRCLERAD");
            // On Enter the stored radius in `r` stands; otherwise answerReal() puts the typed one
            // there.
            if (t.kind != Token::Kind::Enter && !answerReal(t, r)) {
                invalid(L"Requires numeric distance or second point.");
                return Step::More;
            }
            // The picks decide which circle is meant: two crossing lines alone allow four circles
            // of one radius, one in each corner.
            auto c = tangentCircle(m_targets[0], m_picks[0], m_targets[1], m_picks[1], r);
            if (!c) {
                invalid(L"Circle does not exist.");
                return Step::Failed;
            }
            m_center = *c;
            return make(r);
        }
        case Mode::TwoP:
        case Mode::ThreeP: {
            AcGePoint3d p;
            if (!answerPoint(t, p)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            // In 3P each answer adds a target, plain points too, so that m_targets and m_pts run
            // in step. 2P needs the points alone.
            if (m_mode == Mode::ThreeP) {
                // A tangent pick: the circle touches the line, arc or circle there.
                TangentTarget target{false, {}, p, {}, 0};
                if (t.kind == Token::Kind::TanPick) {
                    const AcDbObjectId id = pickTangentEntity(currentUcs().toWcs(p), true);
                    auto picked = id.isNull() ? std::nullopt : tangentTarget(id);
                    if (!picked) {
                        invalid(L"Circle does not exist.");
                        return Step::Failed;
                    }
                    target = *picked;
                    m_anyTan = true;
                }
                m_targets.push_back(target);
            }
            m_pts.push_back(p);
            // As soon as one of the three is a tangent pick this branch has to come before the
            // plain three-point one: a pick lies near the place of contact, and a circle through
            // the picks would not touch the object.
            if (m_mode == Mode::ThreeP && m_pts.size() == 3 && m_anyTan) {
                const TangentTarget targets[3] = {m_targets[0], m_targets[1], m_targets[2]};
                const AcGePoint3d picks[3] = {m_pts[0], m_pts[1], m_pts[2]};
                auto c = tangentCircle3(targets, picks);
                if (!c) {
                    invalid(L"Circle does not exist.");
                    return Step::Failed;
                }
                m_center = c->first;
                return make(c->second);
            }
            if (m_mode == Mode::TwoP && m_pts.size() == 2) {
                // The centre is the midpoint and the radius half the distance: 0,0 and 6,8 give
                // centre 3,4 and radius 5.
                m_center = m_pts[0] + (m_pts[1] - m_pts[0]) * 0.5;
                return make((m_pts[1] - m_pts[0]).length() / 2);
            }
            if (m_mode == Mode::ThreeP && m_pts.size() == 3) {
                if (!threePointCircle(m_pts[0], m_pts[1], m_pts[2], m_center)) {
                    invalid(L"Circle does not exist.");
                    return Step::Failed;
                }
                // The three points are equally far from the centre, so the first one will do.
                return make((m_pts[0] - m_center).length());
            }
            return Step::More;
        }
        }
        return Step::Failed;
    }

    // Centre of the circle through three points (UCS, in their plane).
    static bool threePointCircle(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c,
                                 AcGePoint3d& ctr) {
        // Works from `a` with the two sides leaving it; their cross product `n` is the normal of
        // the plane. ArcCommand uses this function as well.
        AcGeVector3d ab = b - a, ac = c - a;
        AcGeVector3d n = ab.crossProduct(ac);
        double n2 = n.dotProduct(n);
        // `n` vanishes when the points lie on one line or two of them coincide, and no circle
        // exists. The limit is on the squared length, so it means a cross product shorter than
        // 1e-10. It also keeps the division below from blowing up.
        if (n2 < 1e-20) return false;
        AcGeVector3d v =
            (n.crossProduct(ab) * ac.dotProduct(ac) + ac.crossProduct(n) * ab.dotProduct(ab)) * (0.5 / n2);
        // `v` leads from `a` to the centre. For 0,0 and 2,0 and 0,2: n is 0,0,4 and n2 is 16; the
        // two products are 0,8 and 8,0, each times 4; their sum 32,32 times 0.5/16 gives 1,1,
        // which is the centre.
        ctr = a + v;
        return true;
    }

private:
    // Radius and Diameter follow a centre point, TtrRadius follows two picks in Ttr; ThreeP and
    // TwoP gather points in m_pts.
    enum class Mode { Start, Radius, Diameter, ThreeP, TwoP, Ttr, TtrRadius };
    // Checks the radius, then draws around m_center, which the caller must have set. A refused
    // value returns More and leaves m_mode alone, so the same question comes again.
    Step make(double r) {
        // Written as !(r > 0) because this is also true for NaN, where r <= 0 would be false.
        if (!(r > 0) || !std::isfinite(r)) {
            invalid(L"Value must be positive and nonzero.");
            return Step::More;
        }
        Ucs u = currentUcs();
        // Centre and radius can each be finite and their sum still overflow, so the extent of the
        // circle is tested before the entity is made.
        if (!finiteAround(u.toWcs(m_center), r)) {
            invalid(L"Value out of range.");
            return Step::More;
        }
        // Stored after the checks, so a refused radius never becomes the default for Enter.
        SysVars::instance().setReal(L"CIRCLERAD", r);
        appendEntity(new AcDbCircle(u.toWcs(m_center), u.zdir(), r));
        return Step::Done;
    }
    Mode m_mode = Mode::Start;
    AcGePoint3d m_center;
    std::vector<AcGePoint3d> m_pts;
    // The points of the Ttr picks; 2P and 3P use m_pts instead.
    std::vector<AcGePoint3d> m_picks;
    // The objects to touch, in the order of m_picks for Ttr and of m_pts for 3P.
    std::vector<TangentTarget> m_targets;
    // Null when the next Ttr point has to search for its object.
    AcDbObjectId m_pendingEntity;
    bool m_anyTan = false;
};

// --- ELLIPSE (axis end points, or _Center) ------------------------------------------------------
// The first axis by its two end points or by the centre and one end point;
// the other axis as a distance from the centre or a point at that distance.
class EllipseCommand : public CommandBase {
public:
    bool wantsPoint() const override { return true; }
    std::wstring prompt() const override {
        switch (m_mode) {
        case Mode::Start:
            return L"\nSpecify axis endpoint of ellipse or [Arc/Center]: ";
        case Mode::OtherEnd:
            return L"\nSpecify other endpoint of axis: ";
        case Mode::Center:
            return L"\nSpecify center of ellipse: ";
        case Mode::AxisEnd:
            return L"\nSpecify endpoint of axis: ";
        case Mode::Distance:
            return L"\nSpecify distance to other axis or [Rotation]: ";
        }
        return L"";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        AcGePoint3d p;
        switch (m_mode) {
        case Mode::Start:
            if (t.kind == Token::Kind::Enter) return Step::Cancelled;
            if (isKeyword(w, L"C", L"CENTER")) {
                m_mode = Mode::Center;
                return Step::More;
            }
            if (!answerPoint(t, p)) {
                invalid(isKeyword(w, L"A", L"ARC") ? L"Elliptical arcs are not available here."
                                                   : L"Point or option keyword required.");
                return Step::More;
            }
            m_first = p;
            m_mode = Mode::OtherEnd;
            return Step::More;
        case Mode::OtherEnd:
            // Two equal ends leave the axis without a direction, so the second one is asked again.
            if (!answerPoint(t, p) || p.isEqualTo(m_first)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            // Ends 0,0 and 10,0 give centre 5,0. From here on both ways of input are alike:
            // m_center and m_axisEnd describe half of the first axis, and make() need not know how
            // they came about.
            m_center = m_first + (p - m_first) / 2;
            m_axisEnd = p;
            m_mode = Mode::Distance;
            return Step::More;
        case Mode::Center:
            if (!answerPoint(t, p)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            m_center = p;
            m_mode = Mode::AxisEnd;
            return Step::More;
        case Mode::AxisEnd:
            if (!answerPoint(t, p) || p.isEqualTo(m_center)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            m_axisEnd = p;
            m_mode = Mode::Distance;
            return Step::More;
        case Mode::Distance: {
            double d = 0;
            // A typed distance counts by its size, so -3 is taken as 3. Zero is refused in make().
            if (answerReal(t, d)) return make(std::fabs(d));
            if (answerPoint(t, p)) return make((p - m_center).length());
            invalid(L"Requires numeric distance or second point.");
            return Step::More;
        }
        }
        return Step::Failed;
    }

private:
    enum class Mode { Start, OtherEnd, Center, AxisEnd, Distance };

    // `other` is half the length of the second axis. Works in the UCS plane first, then converts
    // centre and major axis to world coordinates.
    Step make(double other) {
        AcGeVector3d axis = m_axisEnd - m_center;
        // The ellipse lies flat in the UCS plane, so a difference in height is dropped. Ends that
        // differ in z alone leave a length of 0 and are refused below.
        axis.z = 0;
        double half = axis.length();
        if (!(other > 0) || !std::isfinite(other) || !(half > 0)) {
            invalid(L"Value must be positive and nonzero.");
            return Step::More;
        }
        // The longer axis is the major one.
        if (other > half) {
            // The longer axis stands at right angles to the one given, so the vector is turned a
            // quarter and stretched. With axis 2,0 and other 5 it becomes 0,5; the swap then
            // leaves other 2 and half 5, a ratio of 0.4. The stretch needs the old values, so it
            // comes before the swap.
            axis = AcGeVector3d(-axis.y, axis.x, 0) * (other / half);
            std::swap(other, half);
        }
        const Ucs u = currentUcs();
        const AcGePoint3d centre = u.toWcs(m_center);
        // Taken as the difference of two converted points, so the UCS turns the axis but its
        // origin does not shift it.
        const AcGeVector3d major = u.toWcs(m_center + axis) - centre;
        if (!finiteAround(centre, major.length())) {
            invalid(L"Value out of range.");
            return Step::More;
        }
        // After the swap the ratio is above 0 and at most 1, as an ellipse entity measures the
        // minor axis against the major one.
        appendEntity(new AcDbEllipse(centre, u.zdir(), major, other / half));
        return Step::Done;
    }

    Mode m_mode = Mode::Start;
    // In UCS coordinates. m_first matters only until the other end of the axis is given.
    AcGePoint3d m_first, m_center, m_axisEnd;
};

// --- ARC (three points, or centre start end) -------------------------------------------------
class ArcCommand : public CommandBase {
public:
    bool wantsPoint() const override { return true; }
    std::wstring prompt() const override {
        if (m_centerMode) {
            if (m_pts.empty()) return L"\nSpecify center point of arc: ";
            if (m_pts.size() == 1) return L"\nSpecify start point of arc: ";
            return L"\nSpecify end point of arc (hold Ctrl to switch direction): ";
        }
        if (m_pts.empty()) return L"\nSpecify start point of arc or [Center]: ";
        if (m_pts.size() == 1) return L"\nSpecify second point of arc or [Center/End]: ";
        return L"\nSpecify end point of arc: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        // Before the first point Enter gives the command up; later it is passed over and the
        // prompt is repeated.
        if (t.kind == Token::Kind::Enter) return m_pts.empty() ? Step::Cancelled : Step::More;
        std::wstring w = answerWord(t);
        if (!m_centerMode && m_pts.empty() && isKeyword(w, L"C", L"CENTER")) {
            m_centerMode = true;
            return Step::More;
        }
        AcGePoint3d p;
        if (!answerPoint(t, p)) {
            invalid(L"Invalid point.");
            return Step::More;
        }
        // The order of the points depends on the mode: centre, start, end with Center, otherwise
        // start, a point on the arc, end.
        m_pts.push_back(p);
        if (m_pts.size() < 3) return Step::More;
        Ucs u = currentUcs();
        AcGePoint3d c;
        double r, a0, a1;
        if (m_centerMode) {
            c = m_pts[0];
            // The start point sets the radius and the end point only a direction. Centre 0,0,
            // start 5,0 and end 0,9 give radius 5 and an arc that ends at 0,5.
            r = (m_pts[1] - c).length();
            a0 = std::atan2(m_pts[1].y - c.y, m_pts[1].x - c.x);
            a1 = std::atan2(m_pts[2].y - c.y, m_pts[2].x - c.x);
        } else {
            // Three points on one line have no circle through them, and the command fails.
            if (!CircleCommand::threePointCircle(m_pts[0], m_pts[1], m_pts[2], c)) {
                invalid(L"Arc does not exist.");
                return Step::Failed;
            }
            r = (m_pts[0] - c).length();
            double s = std::atan2(m_pts[0].y - c.y, m_pts[0].x - c.x);
            double m = std::atan2(m_pts[1].y - c.y, m_pts[1].x - c.x);
            double e = std::atan2(m_pts[2].y - c.y, m_pts[2].x - c.x);
            // Brings an angle into the range from 0 up to a full turn, so that differences can be
            // compared: -90 degrees becomes 270.
            auto norm = [](double a) {
                a = std::fmod(a, AcGe::kTwoPi);
                return a < 0 ? a + AcGe::kTwoPi : a;
            };
            // Counter-clockwise from start to end through the middle point, else
            // the other way round.
            if (norm(m - s) < norm(e - s)) {
                // Start 0, middle 90, end 180 degrees: the middle is met before the end, so the
                // order stays.
                a0 = s;
                a1 = e;
            } else {
                // Start 0, middle 270, end 180 degrees: going counter-clockwise the end is met
                // first. Swapped, the arc runs from 180 to 360 and passes 270.
                a0 = e;
                a1 = s;
            }
        }
        // Catches a start point that lies on the centre, which the Center way lets through to
        // here.
        if (!(r > 0)) {
            invalid(L"Arc does not exist.");
            return Step::Failed;
        }
        // Angles are measured in the UCS plane; the arc's reference axis follows
        // from the UCS normal, so convert through world points.
        AcGeVector3d n = u.zdir();
        AcGePoint3d cw = u.toWcs(c);
        if (!finiteAround(cw, r)) {
            // The last point is refused; the others stay.
            m_pts.pop_back();
            invalid(L"Value out of range.");
            return Step::More;
        }
        // Both ends are rebuilt on the circle from radius and angle, since with Center the third
        // point may lie off it.
        AcGePoint3d sw = u.toWcs(AcGePoint3d(c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.z));
        AcGePoint3d ew = u.toWcs(AcGePoint3d(c.x + r * std::cos(a1), c.y + r * std::sin(a1), c.z));
        // The half circle is provisional. The reference axis can be read only from an arc that
        // exists, and a start angle of 0 puts the start point right on that axis.
        auto* arc = new AcDbArc(cw, n, r, 0, AcGe::kPi);
        // Angles of the arc are measured from its own reference axis (from
        // the normal); take that axis from the arc's start point at angle 0.
        AcGePoint3d ref;
        arc->getStartPoint(ref);
        AcGeVector3d xAxis = (ref - cw).normal();
        // Normal, X and this Y form a right-handed frame, so angles grow counter-clockwise as seen
        // against the normal.
        AcGeVector3d yAxis = n.crossProduct(xAxis);
        // The angle of a world point in that frame: a point straight along yAxis has products r
        // and 0 and gives 90 degrees.
        auto ang = [&](const AcGePoint3d& p) {
            return std::atan2((p - cw).dotProduct(yAxis), (p - cw).dotProduct(xAxis));
        };
        arc->setStartAngle(ang(sw));
        arc->setEndAngle(ang(ew));
        appendEntity(arc);
        // The session's last point becomes the third point as answered, which with Center need not
        // lie on the arc.
        setLastPointUcs(m_pts.back());
        return Step::Done;
    }

private:
    bool m_centerMode = false;
    std::vector<AcGePoint3d> m_pts;
};

// --- ERASE ------------------------------------------------------------------------------
class EraseCommand : public CommandBase {
public:
    Step start() override {
        // Without a pick-first set the command goes on to ask, and feed() does the erasing.
        if (!takePickfirst(m_sel)) return Step::More;
        leaveLocked(m_sel);
        // Noun-verb: the pick-first set is erased at once.
        for (const auto& id : m_sel.ids())
            eraseEntity(id);
        return Step::Done;
    }
    std::wstring prompt() const override { return m_sel.prompt(); }
    Step feed(const Token& t) override {
        // selectionDone() is false as long as objects are still being chosen, and `s` then holds
        // the step to return.
        if (Step s; !selectionDone(m_sel, t, s)) return s;
        leaveLocked(m_sel);
        // Stored once locked objects are taken out, so the previous selection names what the
        // command worked on.
        previousSelection() = m_sel.ids();
        for (const auto& id : m_sel.ids())
            eraseEntity(id);
        return Step::Done;
    }

private:
    SelectionCollector m_sel;
};

// --- POINT ------------------------------------------------------------------------------
class PointCommand : public CommandBase {
public:
    bool wantsPoint() const override { return true; }
    std::wstring prompt() const override {
        SysVars& v = SysVars::instance();
        return L"\nCurrent point modes:  PDMODE=" + std::to_wstring(v.integer(L"PDMODE")) + L"  PDSIZE=" +
               formatReal(v.real(L"PDSIZE")) + L"\nSpecify a point: ";
    }
    Step feed(const Token& t) override {
        // One point is all the command takes, so Enter without one ends it like a cancel.
        if (t.kind == Token::Kind::Cancel || t.kind == Token::Kind::Enter) return Step::Cancelled;
        AcGePoint3d p;
        if (!answerPoint(t, p)) {
            invalid(L"Invalid point.");
            return Step::More;
        }
        // The last point is kept in UCS coordinates, while the entity gets world ones.
        setLastPointUcs(p);
        appendEntity(new AcDbPoint(currentUcs().toWcs(p)));
        return Step::Done;
    }
};

// --- SOLID ------------------------------------------------------------------------------
// A strip of filled triangles and quadrilaterals: after the first solid each
// further pair of points makes the next one from the last two.
class SolidCommand : public CommandBase {
public:
    bool wantsPoint() const override { return true; }
    std::wstring prompt() const override {
        switch (m_points.size()) {
        case 0:
            return L"\nSpecify first point: ";
        case 1:
            return L"\nSpecify second point: ";
        case 2:
            // Two points can be left as they are only when a solid exists already; before that
            // they draw nothing, and Enter is refused.
            return m_made ? L"\nSpecify third point or <exit>: " : L"\nSpecify third point: ";
        default:
            return L"\nSpecify fourth point or <exit>: ";
        }
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (t.kind == Token::Kind::Enter) {
            // The third corner is passed twice, which closes the four-cornered solid to a
            // triangle.
            if (m_points.size() == 3) {
                // Three points: a triangle, and the command ends.
                add(m_points[0], m_points[1], m_points[2], m_points[2]);
                return Step::Done;
            }
            // The two points here are the edge carried over from the last solid, not an unfinished
            // one.
            if (m_points.size() == 2 && m_made) return Step::Done;
            invalid(L"Invalid point.");
            // With one or two loose points the question is put again; with none at all there is
            // nothing to lose and the command is cancelled.
            return m_points.empty() ? Step::Cancelled : Step::More;
        }
        AcGePoint3d p;
        if (!answerPoint(t, p)) {
            invalid(L"Invalid point.");
            return Step::More;
        }
        setLastPointUcs(p);
        m_points.push_back(p);
        if (m_points.size() == 4) {
            add(m_points[0], m_points[1], m_points[2], m_points[3]);
            // The last edge becomes the first of the next solid: after 1, 2, 3, 4 the answers 5
            // and 6 draw 3, 4, 5, 6. The list therefore never falls below two points once a solid
            // is drawn.
            m_points = {m_points[2], m_points[3]};
        }
        return Step::More;
    }

private:
    // Corners come in UCS coordinates and in the order they were answered; a triangle repeats its
    // third one as `d`.
    void add(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c, const AcGePoint3d& d) {
        const Ucs u = currentUcs();
        appendEntity(new AcDbSolid(u.toWcs(a), u.toWcs(b), u.toWcs(c), u.toWcs(d)));
        m_made = true;
    }
    std::vector<AcGePoint3d> m_points;
    // Tells an edge carried over from two fresh points, which decides whether Enter may end the
    // command.
    bool m_made = false;
};

} // namespace

// ERASE carries the pick-set flag because its start() takes the pick-first set; the drawing
// commands select nothing.
void registerDrawCommands() {
    registerHostCommand(L"LINE", factory<LineCommand>());
    registerHostCommand(L"CIRCLE", factory<CircleCommand>());
    registerHostCommand(L"ARC", factory<ArcCommand>());
    registerHostCommand(L"ELLIPSE", factory<EllipseCommand>());
    registerHostCommand(L"POINT", factory<PointCommand>());
    registerHostCommand(L"SOLID", factory<SolidCommand>());
    registerHostCommand({.name = L"ERASE", .make = factory<EraseCommand>(), .flags = ACRX_CMD_USEPICKSET});
}

} // namespace ed
