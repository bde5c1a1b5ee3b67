// OFFSET: parallel copies of lines, arcs, circles and polylines at a
// distance or through a point; OFFSETDIST keeps the distance (-1 through).
#include <cmath>
#include <limits>

#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// Distance of a point to the curve in the view plane (WCS).
double distanceToCurve(const AcDbCurve* c, const AcGePoint3d& p) {
    AcGePoint3d on;
    if (c->getClosestPointTo(p, on) != Acad::eOk) return std::numeric_limits<double>::infinity();
    return std::hypot(on.x - p.x, on.y - p.y);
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

    bool offset(const AcGePoint3d& side) {
        AcDbCurve* c = nullptr;
        if (acdbOpenObject(c, m_source, AcDb::kForRead) != Acad::eOk) return false;
        double d = m_through ? distanceToCurve(c, side) : m_distance;
        if (!(d > 0) || !std::isfinite(d)) {
            c->close();
            invalid(L"The point lies on the object.");
            return true;
        }
        // Both sides; the one nearer the given point is kept.
        AcDbVoidPtrArray plus, minus;
        Acad::ErrorStatus e1 = c->getOffsetCurves(d, plus);
        Acad::ErrorStatus e2 = c->getOffsetCurves(-d, minus);
        c->close();
        auto nearest = [&](const AcDbVoidPtrArray& set) {
            double best = std::numeric_limits<double>::infinity();
            for (int i = 0; i < set.length(); ++i)
                best = std::min(best, distanceToCurve(static_cast<AcDbCurve*>(set[i]), side));
            return best;
        };
        double dp = e1 == Acad::eOk ? nearest(plus) : std::numeric_limits<double>::infinity();
        double dm = e2 == Acad::eOk ? nearest(minus) : std::numeric_limits<double>::infinity();
        AcDbVoidPtrArray& keep = dp <= dm ? plus : minus;
        AcDbVoidPtrArray& drop = dp <= dm ? minus : plus;
        for (int i = 0; i < drop.length(); ++i)
            delete static_cast<AcDbEntity*>(drop[i]);
        if (!std::isfinite(std::min(dp, dm))) {
            for (int i = 0; i < keep.length(); ++i)
                delete static_cast<AcDbEntity*>(keep[i]);
            invalid(L"Cannot offset that object.");
            return true;
        }
        AcDbDatabase* db = workingDb();
        for (int i = 0; i < keep.length(); ++i) {
            auto* piece = static_cast<AcDbEntity*>(keep[i]);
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
