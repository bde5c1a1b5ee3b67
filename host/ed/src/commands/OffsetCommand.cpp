// OFFSET: parallel copies of lines, arcs, circles and polylines at a
// distance or through a point; OFFSETDIST keeps the distance (-1 through).
// The copy goes to the side of the given point (a point on the curve takes
// the positive side); where that side has none (a circle inwards by its
// radius or more) nothing is made.
#include <algorithm>
#include <cmath>
#include <limits>

#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSymbolTable.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"
#include "ge/AcGeTol.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// The normal of the plane a curve lies in. A line has none of its own: its
// stored normal, else the UCS's Z, else the world's, whichever it lies across.
AcGeVector3d planeNormal(const AcDbCurve* c, const Ucs& ucs) {
    if (auto* a = AcDbArc::cast(c)) return a->normal();
    if (auto* ci = AcDbCircle::cast(c)) return ci->normal();
    if (auto* p = AcDbPolyline::cast(c)) return p->normal();
    if (auto* p2 = AcDb2dPolyline::cast(c)) return p2->normal();
    if (auto* el = AcDbEllipse::cast(c)) return el->normal();
    if (auto* l = AcDbLine::cast(c)) {
        const AcGeVector3d d = l->endPoint() - l->startPoint();
        if (d.isZeroLength()) return l->normal();
        for (const AcGeVector3d& n : {l->normal(), ucs.zdir(), AcGeVector3d(0, 0, 1)})
            if (n.isPerpendicularTo(d)) return n.normal();
        return d.perpVector().normal();
    }
    return AcGeVector3d(0, 0, 1);
}

// Distance of a point to the curve in the view plane (WCS).
double distanceToCurve(const AcDbCurve* c, const AcGePoint3d& p) {
    AcGePoint3d on;
    if (c->getClosestPointTo(p, on) != Acad::eOk) return std::numeric_limits<double>::infinity();
    return std::hypot(on.x - p.x, on.y - p.y);
}

// The side of the curve a point lies on in the view plane: 1 or -1, 0 when
// it cannot be told (on the curve or its extension). Circles and arcs:
// outside or inside; other curves: left or right of the direction at the
// nearest point.
int sideOf(const AcDbCurve* c, const AcGePoint3d& p) {
    const double scale = std::max(1.0, std::hypot(p.x, p.y));
    const AcDbCircle* circle = AcDbCircle::cast(c);
    const AcDbArc* arc = AcDbArc::cast(c);
    if (circle || arc) {
        const AcGePoint3d centre = circle ? circle->center() : arc->center();
        const double r = circle ? circle->radius() : arc->radius();
        const double d = std::hypot(p.x - centre.x, p.y - centre.y) - r;
        return std::fabs(d) <= 1e-9 * scale ? 0 : d > 0 ? 1 : -1;
    }
    AcGePoint3d on;
    AcGeVector3d dir;
    if (c->getClosestPointTo(p, on) != Acad::eOk || c->getFirstDeriv(on, dir) != Acad::eOk) return 0;
    const AcGeVector3d to = p - on;
    const double len = std::hypot(dir.x, dir.y);
    if (!(len > 0)) return 0;
    const double cross = (dir.x * to.y - dir.y * to.x) / len;
    return std::fabs(cross) <= 1e-9 * scale ? 0 : cross > 0 ? 1 : -1;
}

// The side of the source curve that the offset pieces lie on (their point
// nearest `point`); 0 when there are none or it cannot be told.
int sideOfPieces(const AcDbCurve* source, const AcDbVoidPtrArray& pieces, const AcGePoint3d& point) {
    if (pieces.isEmpty()) return 0;
    AcGePoint3d on;
    if (static_cast<const AcDbCurve*>(pieces[0])->getClosestPointTo(point, on) != Acad::eOk) return 0;
    return sideOf(source, on);
}

class OffsetCommand : public CommandBase {
public:
    bool wantsPoint() const override { return m_stage == Stage::Side; }
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Distance: {
            double d = SysVars::instance().real(L"OFFSETDIST");
            return L"\nSpecify offset distance or [Through/Erase/Layer] <" +
                   (d < 0 ? std::wstring(L"Through") : formatReal(d)) + L">: ";
        }
        case Stage::Object:
            return L"\nSelect object to offset or [Exit/Undo] <Exit>: ";
        case Stage::Side:
            return m_through ? L"\nSpecify through point or [Exit/Multiple/Undo] <Exit>: "
                             : L"\nSpecify point on side to offset or [Exit/Multiple/Undo] <Exit>: ";
        }
        return L"";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::Distance: {
            double d = 0;
            if (t.kind == Token::Kind::Enter) {
                d = SysVars::instance().real(L"OFFSETDIST");
                m_through = d < 0;
            } else if (isKeyword(w, L"T", L"THROUGH")) {
                m_through = true;
            } else if (answerReal(t, d) && d > 0) {
                m_through = false;
            } else {
                invalid(L"Requires a positive distance or Through.");
                return Step::More;
            }
            m_distance = d;
            SysVars::instance().setReal(L"OFFSETDIST", m_through ? -1.0 : d);
            m_stage = Stage::Object;
            return Step::More;
        }
        case Stage::Object: {
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"E", L"EXIT")) return Step::Done;
            if (isKeyword(w, L"U", L"UNDO")) {
                if (!m_made.empty()) {
                    eraseEntity(m_made.back());
                    m_made.pop_back();
                }
                return Step::More;
            }
            if (t.kind == Token::Kind::ListBegin || t.kind == Token::Kind::ListEnd) return Step::More;
            AcDbObjectId id;
            if (t.kind == Token::Kind::EName) {
                ads_name n = {t.name[0], t.name[1]};
                acdbGetObjectId(id, n);
            } else {
                AcGePoint3d p;
                if (!answerPoint(t, p)) {
                    invalid(L"Invalid selection.");
                    return Step::More;
                }
                id = pickEntity(currentUcs().toWcs(p));
            }
            AcDbCurve* c = nullptr;
            if (id.isNull() || acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) {
                invalid(L"Cannot offset that object.");
                return Step::More;
            }
            c->close();
            // An offset is a copy: nothing is added to a locked layer.
            if (lockedForCopy(id)) {
                sayLocked(1);
                return Step::More;
            }
            m_source = id;
            m_stage = Stage::Side;
            return Step::More;
        }
        case Stage::Side: {
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"E", L"EXIT")) return Step::Done;
            AcGePoint3d p;
            if (!answerPoint(t, p)) {
                invalid(L"Invalid point.");
                return Step::More;
            }
            if (!offset(currentUcs().toWcs(p))) return Step::Failed;
            m_stage = Stage::Object;
            return Step::More;
        }
        }
        return Step::Failed;
    }

private:
    enum class Stage { Distance, Object, Side };

    static void freeAll(AcDbVoidPtrArray& set) {
        for (int i = 0; i < set.length(); ++i)
            delete static_cast<AcDbEntity*>(set[i]);
        set.setLogicalLength(0);
    }

    // The offset is worked out in the curve's own plane: a copy of the curve
    // and the point (put into that plane) are taken to plane coordinates,
    // where the plane is XY, and the pieces made there are taken back.
    bool offset(const AcGePoint3d& picked) {
        AcDbCurve* source = nullptr;
        if (acdbOpenObject(source, m_source, AcDb::kForRead) != Acad::eOk) return false;
        const AcGeVector3d normal = planeNormal(source, currentUcs());
        const AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(normal);
        const AcGeMatrix3d toWorld = AcGeMatrix3d::planeToWorld(normal);
        AcDbEntity* copy = nullptr;
        const Acad::ErrorStatus es = source->getTransformedCopy(toPlane, copy);
        source->close();
        AcDbCurve* c = copy ? AcDbCurve::cast(copy) : nullptr;
        AcGePoint3d side = toPlane * picked, on;
        if (es != Acad::eOk || !c || c->getClosestPointTo(side, on) != Acad::eOk) {
            delete copy;
            invalid(L"Cannot offset that object.");
            return true;
        }
        side.z = on.z;
        const bool made = offsetInPlane(c, side, toWorld);
        delete copy;
        return made;
    }

    bool offsetInPlane(AcDbCurve* c, const AcGePoint3d& side, const AcGeMatrix3d& toWorld) {
        double d = m_through ? distanceToCurve(c, side) : m_distance;
        // A through point on the curve within the point tolerance is on it:
        // the rounding of a point carried into another frame would otherwise
        // make a copy lying on the curve itself.
        const double least = m_through ? AcGeContext::gTol.equalPoint() : 0.0;
        if (!(d > least) || !std::isfinite(d)) {
            invalid(L"The point lies on the object.");
            return true;
        }
        // Both sides; the one on the side of the given point is kept (when
        // the side cannot be told, the one nearer the point). A side that
        // has no offset (inwards beyond the centre) makes nothing.
        AcDbVoidPtrArray plus, minus;
        Acad::ErrorStatus e1 = c->getOffsetCurves(d, plus);
        Acad::ErrorStatus e2 = c->getOffsetCurves(-d, minus);
        if (e1 != Acad::eOk) freeAll(plus);
        if (e2 != Acad::eOk) freeAll(minus);
        const int wanted = sideOf(c, side);
        const bool plusFits = wanted != 0 && sideOfPieces(c, plus, side) == wanted;
        const bool minusFits = wanted != 0 && sideOfPieces(c, minus, side) == wanted;
        auto nearest = [&](const AcDbVoidPtrArray& set) {
            double best = std::numeric_limits<double>::infinity();
            for (int i = 0; i < set.length(); ++i)
                best = std::min(best, distanceToCurve(static_cast<AcDbCurve*>(set[i]), side));
            return best;
        };
        double dp = nearest(plus);
        double dm = nearest(minus);
        if (wanted != 0) {
            dp = plusFits ? dp : std::numeric_limits<double>::infinity();
            dm = minusFits ? dm : std::numeric_limits<double>::infinity();
        }
        // A point on the curve (or on a line's extension) tells no side: the
        // positive copy is kept then, so that the same point gives the same
        // copy in every UCS rather than the one that rounding (or a fitted
        // copy's own small error) happens to bring nearer.
        const double tie = 1e-9 * std::max({1.0, std::hypot(side.x, side.y), d});
        const bool onCurve = wanted == 0 && distanceToCurve(c, side) <= tie;
        const bool keepPlus = std::isfinite(dp) && (onCurve || dp <= dm || (wanted == 0 && dp - dm <= tie));
        AcDbVoidPtrArray& keep = keepPlus ? plus : minus;
        AcDbVoidPtrArray& drop = keepPlus ? minus : plus;
        freeAll(drop);
        if (!std::isfinite(std::min(dp, dm))) {
            for (int i = 0; i < keep.length(); ++i)
                delete static_cast<AcDbEntity*>(keep[i]);
            invalid(L"Cannot offset that object.");
            return true;
        }
        AcDbDatabase* db = workingDb();
        for (int i = 0; i < keep.length(); ++i) {
            auto* piece = static_cast<AcDbEntity*>(keep[i]);
            piece->transformBy(toWorld);
            AcDbBlockTableRecord* space = nullptr;
            if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
                delete piece;
                continue;
            }
            AcDbObjectId id;
            if (space->appendAcDbEntity(id, piece) == Acad::eOk) {
                piece->close();
                m_made.push_back(id);
            } else {
                delete piece;
            }
            space->close();
        }
        return true;
    }

    Stage m_stage = Stage::Distance;
    bool m_through = false;
    double m_distance = 0;
    AcDbObjectId m_source;
    std::vector<AcDbObjectId> m_made;
};

} // namespace

void registerOffsetCommand() {
    registerHostCommand(L"OFFSET", factory<OffsetCommand>());
}

} // namespace ed
