// PEDIT on lightweight and 2D polylines: a line or arc turned into a
// polyline, joining of lines, arcs and polylines that meet end to end,
// closing and opening. The joined entities leave the drawing; the result is
// a lightweight polyline that takes the first object's place.
#include <algorithm>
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

#include "ge/AcGeMatrix3d.h"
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

// The normal of the plane an object lies in. A line has none of its own: its
// stored normal, else the UCS's Z, else the world's, whichever it lies across.
bool planeOf(const AcDbObjectId& id, AcGeVector3d& normal) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return false;
    bool ok = true;
    if (auto* l = AcDbLine::cast(e)) {
        const AcGeVector3d d = l->endPoint() - l->startPoint();
        normal = d.isZeroLength() ? l->normal() : d.perpVector();
        if (!d.isZeroLength())
            for (const AcGeVector3d& n : {l->normal(), currentUcs().zdir(), AcGeVector3d(0, 0, 1)})
                if (n.isPerpendicularTo(d)) {
                    normal = n;
                    break;
                }
    } else if (auto* a = AcDbArc::cast(e)) {
        normal = a->normal();
    } else if (auto* p = AcDbPolyline::cast(e)) {
        normal = p->normal();
    } else if (auto* p2 = AcDb2dPolyline::cast(e)) {
        normal = p2->normal();
    } else {
        ok = false;
    }
    e->close();
    normal = normal.normal();
    return ok;
}

// The segments of a line, an arc or a polyline in the plane of `normal`
// (its object coordinates, XY); `elevation` is where that plane lies. False
// when the object does not lie in the plane.
bool segmentsOf(const AcDbObjectId& id, const AcGeVector3d& normal, std::vector<Seg>& out, bool& closed,
                double& elevation) {
    closed = false;
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return false;
    const AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(normal);
    std::vector<double> heights;
    auto flat = [&](const AcGePoint3d& w) {
        const AcGePoint3d q = toPlane * w;
        heights.push_back(q.z);
        return AcGePoint2d(q.x, q.y);
    };
    bool ok = true;
    if (auto* l = AcDbLine::cast(e)) {
        out.push_back(Seg{flat(l->startPoint()), flat(l->endPoint()), 0});
    } else if (auto* a = AcDbArc::cast(e)) {
        AcGePoint3d s, t;
        a->getStartPoint(s);
        a->getEndPoint(t);
        double sweep = std::fmod(a->endAngle() - a->startAngle() + 2 * AcGe::kTwoPi, AcGe::kTwoPi);
        // An arc turned over (its normal against the plane's) runs clockwise in it.
        const double bulge = std::tan(sweep / 4);
        if (a->normal().isCodirectionalTo(normal))
            out.push_back(Seg{flat(s), flat(t), bulge});
        else if (a->normal().isCodirectionalTo(-normal))
            out.push_back(Seg{flat(s), flat(t), -bulge});
        else
            ok = false;
    } else if (auto* p = AcDbPolyline::cast(e)) {
        unsigned n = p->numVerts();
        closed = p->isClosed();
        const double sign = p->normal().isCodirectionalTo(normal) ? 1.0 : -1.0;
        ok = p->normal().isParallelTo(normal);
        for (unsigned i = 0; ok && (i + 1 < n || (closed && i < n && n > 1)); ++i) {
            AcGePoint3d s, t;
            double b = 0;
            p->getPointAt(i, s);
            p->getPointAt((i + 1) % n, t);
            p->getBulgeAt(i, b);
            out.push_back(Seg{flat(s), flat(t), sign * b});
        }
    } else if (auto* p2 = AcDb2dPolyline::cast(e)) {
        const double sign = p2->normal().isCodirectionalTo(normal) ? 1.0 : -1.0;
        ok = p2->normal().isParallelTo(normal);
        // The vertices in order, each with the bulge of the segment it starts.
        std::vector<std::pair<AcGePoint2d, double>> verts;
        AcDbObjectIterator* it = p2->vertexIterator();
        for (; ok && it && !it->done(); it->step()) {
            AcDb2dVertex* v = nullptr;
            if (p2->openVertex(v, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            verts.emplace_back(flat(p2->vertexPosition(*v)), sign * v->bulge());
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
    if (ok && !heights.empty()) {
        elevation = heights.front();
        for (double h : heights)
            if (std::fabs(h - elevation) > kJoinTol * std::max(1.0, std::fabs(elevation))) ok = false;
    }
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
            // What lies on a locked layer is not turned or joined into a
            // polyline, whatever it is: the user is told, and the pick is
            // asked again.
            if (!id.isNull() && LayerStates().locked(id)) {
                sayLocked(1);
                return Step::More;
            }
            if (id.isNull() || !planeOf(id, m_normal) ||
                !segmentsOf(id, m_normal, m_segs, m_closed, m_elevation)) {
                invalid(L"Select a line, arc or polyline.");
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
        // An object tied to another (a persistent reactor: the group that
        // lists it, a dimension or hatch that follows it) that the first
        // object is not tied to keeps its place: joined, it would leave the
        // drawing and its tie would be lost.
        AcDbObjectIdArray sourceTies;
        if (AcDbEntity* src = nullptr; acdbOpenObject(src, m_source, AcDb::kForRead) == Acad::eOk) {
            sourceTies = src->getPersistentReactors();
            src->close();
        }
        std::size_t tied = 0;
        for (const auto& id : ids) {
            if (id == m_source) continue;
            if (tiedElsewhere(id, sourceTies)) {
                ++tied;
                continue;
            }
            Piece p{id, {}, false};
            bool c = false;
            double elevation = 0;
            // Only what lies in the polyline's plane is joined.
            if (segmentsOf(id, m_normal, p.segs, c, elevation) && !c &&
                std::fabs(elevation - m_elevation) <= kJoinTol * std::max(1.0, std::fabs(m_elevation)))
                pieces.push_back(p);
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
        if (tied > 0)
            session().output(std::to_wstring(tied) + (tied == 1 ? L" was" : L" were") +
                             L" tied to other objects and not joined.\n");
        session().output(std::to_wstring(added) + L" segments added to polyline\n");
    }

    static bool tiedElsewhere(const AcDbObjectId& id, const AcDbObjectIdArray& sourceTies) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
        const AcDbObjectIdArray ties = ent->getPersistentReactors();
        ent->close();
        for (const AcDbObjectId& tie : ties)
            if (!sourceTies.contains(tie)) return true;
        return false;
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
        // It lies where the first object lay.
        pl->setNormal(m_normal);
        pl->setElevation(m_elevation);
        // The polyline takes the first object's place: its handle, groups,
        // reactors and extended data, so that a part built of it stays whole
        // (and one U gives the object back).
        // A 2D polyline owns its vertices, which cannot follow: a new polyline
        // is added in its stead.
        AcDbEntity* src = nullptr;
        if (acdbOpenObject(src, m_source, AcDb::kForWrite) != Acad::eOk) {
            delete pl;
            return Step::Failed;
        }
        if (AcDb2dPolyline::cast(src)) {
            src->close();
            const AcDbObjectId made = appendEntity(pl);
            if (made.isNull()) return Step::Failed;
            AcDbEntity* madeEnt = nullptr;
            if (acdbOpenObject(src, m_source, AcDb::kForRead) == Acad::eOk) {
                if (acdbOpenObject(madeEnt, made, AcDb::kForWrite) == Acad::eOk) {
                    madeEnt->setPropertiesFrom(src);
                    madeEnt->close();
                }
                src->close();
            }
            eraseEntity(m_source);
        } else {
            pl->setPropertiesFrom(src);
            if (src->handOverTo(pl) != Acad::eObjectToBeDeleted) {
                src->close();
                delete pl;
                return Step::Failed;
            }
            delete src;
            pl->close();
        }
        for (const auto& id : m_joined)
            eraseEntity(id);
        return Step::Done;
    }

    Stage m_stage = Stage::Pick;
    AcDbObjectId m_source;
    std::vector<Seg> m_segs;
    AcGeVector3d m_normal{0, 0, 1};
    double m_elevation = 0;
    std::vector<AcDbObjectId> m_joined;
    bool m_closed = false, m_converted = false, m_changed = false;
    SelectionCollector m_sel;
};

} // namespace

void registerPeditCommand() {
    registerHostCommand(L"PEDIT", factory<PeditCommand>());
}

} // namespace ed
