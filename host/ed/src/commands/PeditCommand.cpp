// PEDIT on lightweight and 2D polylines: a line or arc turned into a
// polyline, joining of lines, arcs and polylines that meet end to end,
// closing and opening. The joined entities leave the drawing; the result is
// a new lightweight polyline with the first object's properties.
#include <cmath>
#include <vector>

#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbLine.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbPolyline.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"

#include "ge/AcGeTypes.h"

namespace ed {

namespace {

using Step = HostCommand::Step;
constexpr double kJoinTol = 1e-6;

struct Seg {
    AcGePoint2d a, b;
    double bulge = 0;
    Seg reversed() const { return Seg{b, a, -bulge}; }
};

bool near(const AcGePoint2d& p, const AcGePoint2d& q) {
    return std::hypot(p.x - q.x, p.y - q.y) <= kJoinTol;
}

// The segments of a line, an arc or a polyline (in its plane, taken as XY).
bool segmentsOf(const AcDbObjectId& id, std::vector<Seg>& out, bool& closed) {
    closed = false;
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return false;
    bool ok = true;
    if (auto* l = AcDbLine::cast(e)) {
        AcGePoint3d s = l->startPoint(), t = l->endPoint();
        out.push_back(Seg{AcGePoint2d(s.x, s.y), AcGePoint2d(t.x, t.y), 0});
    } else if (auto* a = AcDbArc::cast(e)) {
        AcGePoint3d s, t;
        a->getStartPoint(s);
        a->getEndPoint(t);
        double sweep = std::fmod(a->endAngle() - a->startAngle() + 2 * AcGe::kTwoPi, AcGe::kTwoPi);
        out.push_back(Seg{AcGePoint2d(s.x, s.y), AcGePoint2d(t.x, t.y), std::tan(sweep / 4)});
    } else if (auto* p = AcDbPolyline::cast(e)) {
        unsigned n = p->numVerts();
        closed = p->isClosed();
        for (unsigned i = 0; i + 1 < n || (closed && i < n && n > 1); ++i) {
            AcGePoint2d s, t;
            double b = 0;
            p->getPointAt(i, s);
            p->getPointAt((i + 1) % n, t);
            p->getBulgeAt(i, b);
            out.push_back(Seg{s, t, b});
        }
    } else if (auto* p2 = AcDb2dPolyline::cast(e)) {
        // The vertices in order, each with the bulge of the segment it starts.
        std::vector<std::pair<AcGePoint2d, double>> verts;
        AcDbObjectIterator* it = p2->vertexIterator();
        for (; it && !it->done(); it->step()) {
            AcDb2dVertex* v = nullptr;
            if (p2->openVertex(v, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            AcGePoint3d at = p2->vertexPosition(*v);
            verts.emplace_back(AcGePoint2d(at.x, at.y), v->bulge());
            v->close();
        }
        delete it;
        closed = p2->isClosed();
        const size_t n = verts.size();
        for (size_t i = 0; i + 1 < n || (closed && i < n && n > 1); ++i)
            out.push_back(Seg{verts[i].first, verts[(i + 1) % n].first, verts[i].second});
    } else {
        ok = false;
    }
    e->close();
    return ok && !out.empty();
}

class PeditCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Pick:
            return L"\nSelect polyline or [Multiple]: ";
        case Stage::Convert:
            return L"\nObject selected is not a polyline\nDo you want to turn it into one? <Y> ";
        case Stage::Option:
            return m_closed ? L"\nEnter an option [Open/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype "
                              L"gen/Reverse/Undo]: "
                            : L"\nEnter an option [Close/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype "
                              L"gen/Reverse/Undo]: ";
        case Stage::Join:
            return m_sel.prompt();
        }
        return L"";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::Pick: {
            if (t.kind == Token::Kind::Enter) return Step::Done;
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
            m_segs.clear();
            if (id.isNull() || !segmentsOf(id, m_segs, m_closed)) {
                invalid(L"Select a line, arc or polyline.");
                return Step::More;
            }
            // What lies on a locked layer is not turned or joined into a
            // polyline: the user is told, and the pick is asked again.
            if (LayerStates().locked(id)) {
                sayLocked(1);
                m_segs.clear();
                return Step::More;
            }
            m_source = id;
            AcDbCurve* curve = nullptr;
            bool isPolyline = false;
            if (acdbOpenObject(curve, id, AcDb::kForRead) == Acad::eOk) {
                isPolyline = AcDbPolyline::cast(curve) || AcDb2dPolyline::cast(curve);
                curve->close();
            }
            m_stage = isPolyline ? Stage::Option : Stage::Convert;
            return Step::More;
        }
        case Stage::Convert:
            if (isKeyword(w, L"N", L"NO")) return Step::Done;
            m_stage = Stage::Option;
            m_converted = true;
            // Anything but Yes is the first option already.
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"Y", L"YES")) return Step::More;
            return feed(t);
        case Stage::Option:
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"X", L"EXIT")) return finish();
            if (isKeyword(w, L"J", L"JOIN")) {
                m_stage = Stage::Join;
                m_sel = SelectionCollector();
                return Step::More;
            }
            if (isKeyword(w, L"C", L"CLOSE") && !m_closed) {
                m_closed = true;
                m_changed = true;
                return Step::More;
            }
            if (isKeyword(w, L"O", L"OPEN") && m_closed) {
                m_closed = false;
                m_changed = true;
                return Step::More;
            }
            invalid(L"That option is not available here.");
            return Step::More;
        case Stage::Join:
            if (Step s; !selectionDone(m_sel, t, s)) return s;
            leaveLocked(m_sel);
            join(m_sel.ids());
            m_stage = Stage::Option;
            return Step::More;
        }
        return Step::Failed;
    }

private:
    enum class Stage { Pick, Convert, Option, Join };

    void join(const std::vector<AcDbObjectId>& ids) {
        if (m_closed) {
            session().output(L"0 segments added to polyline\n");
            return;
        }
        struct Piece {
            AcDbObjectId id;
            std::vector<Seg> segs;
            bool used = false;
        };
        std::vector<Piece> pieces;
        for (const auto& id : ids) {
            if (id == m_source) continue;
            Piece p{id, {}, false};
            bool c = false;
            if (segmentsOf(id, p.segs, c) && !c) pieces.push_back(p);
        }
        int added = 0;
        bool grew = true;
        while (grew) {
            grew = false;
            for (Piece& p : pieces) {
                if (p.used) continue;
                AcGePoint2d head = m_segs.front().a, tail = m_segs.back().b;
                AcGePoint2d ps = p.segs.front().a, pe = p.segs.back().b;
                std::vector<Seg> add;
                bool atTail = true;
                if (near(tail, ps)) {
                    add = p.segs;
                } else if (near(tail, pe)) {
                    for (auto it = p.segs.rbegin(); it != p.segs.rend(); ++it)
                        add.push_back(it->reversed());
                } else if (near(head, pe)) {
                    add = p.segs;
                    atTail = false;
                } else if (near(head, ps)) {
                    for (auto it = p.segs.rbegin(); it != p.segs.rend(); ++it)
                        add.push_back(it->reversed());
                    atTail = false;
                } else {
                    continue;
                }
                if (atTail)
                    m_segs.insert(m_segs.end(), add.begin(), add.end());
                else
                    m_segs.insert(m_segs.begin(), add.begin(), add.end());
                p.used = true;
                m_joined.push_back(p.id);
                added += static_cast<int>(add.size());
                grew = true;
            }
        }
        if (added > 0) m_changed = true;
        session().output(std::to_wstring(added) + L" segments added to polyline\n");
    }

    Step finish() {
        if (!m_changed && !m_converted) return Step::Done;
        // A chain that ends where it starts is closed.
        bool closed = m_closed;
        std::vector<Seg> segs = m_segs;
        if (!closed && segs.size() > 1 && near(segs.front().a, segs.back().b)) closed = true;
        auto* pl = new AcDbPolyline;
        unsigned idx = 0;
        for (size_t i = 0; i < segs.size(); ++i) {
            // A closed polyline's last segment runs back to the first vertex.
            if (closed && i + 1 == segs.size() && near(segs[i].b, segs.front().a)) {
                pl->addVertexAt(idx++, segs[i].a, segs[i].bulge);
                break;
            }
            pl->addVertexAt(idx++, segs[i].a, segs[i].bulge);
            if (i + 1 == segs.size()) pl->addVertexAt(idx++, segs[i].b, 0);
        }
        pl->setClosed(closed);
        AcDbObjectId id = appendEntity(pl);
        if (id.isNull()) return Step::Failed;
        // The first object's layer, colour and linetype carry over.
        AcDbEntity* src = nullptr;
        AcDbPolyline* made = nullptr;
        if (acdbOpenObject(src, m_source, AcDb::kForRead) == Acad::eOk) {
            if (acdbOpenObject(made, id, AcDb::kForWrite) == Acad::eOk) {
                made->setPropertiesFrom(src);
                made->close();
            }
            src->close();
        }
        eraseEntity(m_source);
        for (const auto& id : m_joined)
            eraseEntity(id);
        return Step::Done;
    }

    Stage m_stage = Stage::Pick;
    AcDbObjectId m_source;
    std::vector<Seg> m_segs;
    std::vector<AcDbObjectId> m_joined;
    bool m_closed = false, m_converted = false, m_changed = false;
    SelectionCollector m_sel;
};

} // namespace

void registerPeditCommand() {
    registerHostCommand(L"PEDIT", factory<PeditCommand>());
}

} // namespace ed
