// FILLET and CHAMFER of two lines: the lines are trimmed or extended to the
// corner and joined by an arc of FILLETRAD, or by a line at the distances
// CHAMFERA and CHAMFERB from the corner. The kept part of each line is the
// one on the side of its pick point.
#include <algorithm>
#include <cmath>

#include "db/AcDbArc.h"
#include "db/AcDbLine.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"

#include "ge/AcGeTypes.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

struct Pick {
    AcDbObjectId id;
    AcGePoint3d point; // WCS
};

class CornerCommand : public CommandBase {
public:
    explicit CornerCommand(bool fillet) : m_fillet(fillet) {}
    std::wstring prompt() const override {
        SysVars& sv = SysVars::instance();
        if (m_asking == 1) return L"\nSpecify fillet radius <" + formatReal(sv.real(L"FILLETRAD")) + L">: ";
        if (m_asking == 2)
            return L"\nSpecify first chamfer distance <" + formatReal(sv.real(L"CHAMFERA")) + L">: ";
        if (m_asking == 3)
            return L"\nSpecify second chamfer distance <" + formatReal(sv.real(L"CHAMFERB")) + L">: ";
        if (m_picks.empty())
            return m_fillet ? L"\nSelect first object or [Undo/Polyline/Radius/Trim/Multiple]: "
                            : L"\nSelect first line or [Undo/Polyline/Distance/Angle/Trim/mEthod/Multiple]: ";
        return m_fillet
                   ? L"\nSelect second object or shift-select to apply corner or [Radius]: "
                   : L"\nSelect second line or shift-select to apply corner or [Distance/Angle/Method]: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        SysVars& sv = SysVars::instance();
        std::wstring w = answerWord(t);
        if (m_asking > 0) {
            double v = 0;
            const wchar_t* var = m_asking == 1 ? L"FILLETRAD" : m_asking == 2 ? L"CHAMFERA" : L"CHAMFERB";
            if (t.kind != Token::Kind::Enter) {
                if (!answerReal(t, v) || v < 0) {
                    invalid(L"Requires a distance of zero or more.");
                    return Step::More;
                }
                sv.setReal(var, v);
            }
            m_asking = m_asking == 2 ? 3 : 0;
            return Step::More;
        }
        if (t.kind == Token::Kind::Enter) return Step::Done;
        if (m_fillet && isKeyword(w, L"R", L"RADIUS")) {
            m_asking = 1;
            return Step::More;
        }
        if (!m_fillet && isKeyword(w, L"D", L"DISTANCE")) {
            m_asking = 2;
            return Step::More;
        }
        // (entity point) lists, entity names and picks.
        if (t.kind == Token::Kind::ListBegin) return Step::More;
        if (t.kind == Token::Kind::EName) {
            ads_name n = {t.name[0], t.name[1]};
            acdbGetObjectId(m_pendingId, n);
            return Step::More;
        }
        if (t.kind == Token::Kind::ListEnd) return Step::More;
        AcGePoint3d p;
        if (!answerPoint(t, p)) {
            invalid(L"Invalid selection.");
            return Step::More;
        }
        Pick pick{m_pendingId, currentUcs().toWcs(p)};
        m_pendingId = AcDbObjectId();
        if (pick.id.isNull()) pick.id = pickEntity(pick.point);
        AcDbLine* line = nullptr;
        if (pick.id.isNull() || acdbOpenObject(line, pick.id, AcDb::kForRead) != Acad::eOk) {
            invalid(L"Select a line.");
            return Step::More;
        }
        line->close();
        m_picks.push_back(pick);
        if (m_picks.size() < 2) return Step::More;
        return corner() ? Step::Done : Step::Failed;
    }

private:
    bool corner() {
        AcDbLine* a = nullptr;
        AcDbLine* b = nullptr;
        if (m_picks[0].id == m_picks[1].id) {
            invalid(L"Cannot " + std::wstring(m_fillet ? L"fillet" : L"chamfer") + L" a line with itself.");
            return false;
        }
        Acad::ErrorStatus es = acdbOpenObject(a, m_picks[0].id, AcDb::kForWrite);
        if (es == Acad::eOk) {
            es = acdbOpenObject(b, m_picks[1].id, AcDb::kForWrite);
            if (es != Acad::eOk) a->close();
        }
        if (es != Acad::eOk) {
            invalid(L"Cannot change the lines: " + std::wstring(acadErrorStatusText(es)));
            return false;
        }
        AcGePoint3d a0 = a->startPoint(), a1 = a->endPoint(), b0 = b->startPoint(), b1 = b->endPoint();
        double ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
        double den = ax * by - ay * bx;
        bool ok = std::fabs(den) > 1e-12;
        if (!ok) {
            invalid(L"Lines are parallel.");
        } else {
            double s = ((b0.x - a0.x) * by - (b0.y - a0.y) * bx) / den;
            AcGePoint3d x(a0.x + s * ax, a0.y + s * ay, a0.z);
            // Unit directions from the corner toward the kept sides.
            auto towards = [&](const AcGePoint3d& pick, double dx, double dy) {
                double len = std::hypot(dx, dy);
                dx /= len, dy /= len;
                if ((pick.x - x.x) * dx + (pick.y - x.y) * dy < 0) dx = -dx, dy = -dy;
                return AcGeVector3d(dx, dy, 0);
            };
            AcGeVector3d ua = towards(m_picks[0].point, ax, ay), ub = towards(m_picks[1].point, bx, by);
            AcGePoint3d ta, tb;
            SysVars& sv = SysVars::instance();
            AcDbEntity* joint = nullptr;
            if (m_fillet) {
                double r = sv.real(L"FILLETRAD");
                double half = std::acos(std::clamp(ua.dotProduct(ub), -1.0, 1.0)) / 2;
                double along = r > 0 ? r / std::tan(half) : 0;
                ta = x + ua * along;
                tb = x + ub * along;
                if (r > 0) {
                    AcGeVector3d bis = (ua + ub).normal();
                    AcGePoint3d c = x + bis * (r / std::sin(half));
                    double sa = std::atan2(ta.y - c.y, ta.x - c.x), sb = std::atan2(tb.y - c.y, tb.x - c.x);
                    // Counter-clockwise through the short way between the tangent points.
                    double sweep = std::fmod(sb - sa + 2 * AcGe::kTwoPi, AcGe::kTwoPi);
                    joint = sweep <= AcGe::kPi ? new AcDbArc(c, r, sa, sb) : new AcDbArc(c, r, sb, sa);
                }
            } else {
                ta = x + ua * sv.real(L"CHAMFERA");
                tb = x + ub * sv.real(L"CHAMFERB");
                if (!ta.isEqualTo(tb)) joint = new AcDbLine(ta, tb);
            }
            // Each line keeps its far end and gets the corner-side end moved.
            auto trim = [](AcDbLine* l, const AcGePoint3d& x, const AcGePoint3d& t, const AcGeVector3d& u) {
                AcGePoint3d s = l->startPoint(), e = l->endPoint();
                double ds = (s - x).dotProduct(u), de = (e - x).dotProduct(u);
                if (ds < de)
                    l->setStartPoint(t);
                else
                    l->setEndPoint(t);
            };
            trim(a, x, ta, ua);
            trim(b, x, tb, ub);
            a->close();
            b->close();
            if (joint) appendEntity(joint);
            return true;
        }
        a->close();
        b->close();
        return ok;
    }

    bool m_fillet;
    int m_asking = 0; // 1 radius, 2/3 chamfer distances
    std::vector<Pick> m_picks;
    AcDbObjectId m_pendingId;
};

} // namespace

void registerCornerCommands() {
    registerHostCommand(L"FILLET", factory<CornerCommand>(true));
    registerHostCommand(L"CHAMFER", factory<CornerCommand>(false));
}

} // namespace ed
