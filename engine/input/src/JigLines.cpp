#include "engine/input/JigLines.h"

#include <memory>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "JigGeometry.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbXline.h"
#include "ed/aced.h"
#include "ge/AcGeLineSeg3d.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"

namespace {

int PointCount(const InputData* input) {
    return input && input->m_points ? input->m_points->length() : 0;
}

int IdCount(const InputData* input) {
    return input && input->m_ids ? input->m_ids->length() : 0;
}

// Closes an entity opened by the jig when the scope ends.
template <class T> struct Opened {
    T* ent = nullptr;
    Opened() = default;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened() {
        if (ent) ent->close();
    }
    bool Open(AcDbObjectId id, AcDb::OpenMode mode) {
        if (id.isNull()) return false;
        // What the jig writes is its own drawing, whatever the layer's lock.
        if (mode == AcDb::kForWrite) return OpenDrawnForWrite(ent, id) == Acad::eOk;
        return acdbOpenObject(ent, id, mode) == Acad::eOk;
    }
};

// The end of a picked line that spans the bisector's angle: the other end
// when one end is the apex, else the end whose part towards the apex passes
// nearer to the line's pick point.
AcGePoint3d BisectorEnd(const AcGePoint3d& s, const AcGePoint3d& e, const AcGePoint3d& apex,
                        const AcGePoint3d& pick) {
    if (s.isEqualTo(apex)) return e;
    if (e.isEqualTo(apex)) return s;
    const double ds = pick.distanceTo(AcGeLineSeg3d(s, apex).closestPointTo(pick));
    const double de = pick.distanceTo(AcGeLineSeg3d(e, apex).closestPointTo(pick));
    return ds <= de ? s : e;
}

// The slide of the bisector and centre-axis previews: the end follows the
// cursor along the line; a slide shorter than `minLength` keeps the end,
// so the line never loses its direction.
void SlideEnd(AcDbObjectId preview, const AcGePoint3d& cursor, bool inclusive) {
    Opened<AcDbLine> line;
    if (!line.Open(preview, AcDb::kForWrite)) return;
    const AcGePoint3d start = line.ent->startPoint();
    const AcGeVector3d d = line.ent->endPoint() - start;
    const double dd = d.dotProduct(d);
    if (dd > 0.0) {
        const AcGePoint3d p = jiggeo::ProjectOnPlane(cursor, start, line.ent->normal());
        const AcGeVector3d slide = d * ((p - start).dotProduct(d) / dd);
        const double tol = AcGeContext::gTol.equalVector();
        const bool moves = inclusive ? slide.length() >= tol : slide.length() > tol;
        if (moves) line.ent->setEndPoint(start + slide);
    }
    jiggeo::ApplyCurrentProperties(line.ent);
}

// The start and end of a preview line; current properties.
void SetPreviewLine(AcDbObjectId preview, const AcGePoint3d& start, const AcGePoint3d& end) {
    Opened<AcDbLine> line;
    if (!line.Open(preview, AcDb::kForWrite)) return;
    line.ent->setStartPoint(start);
    line.ent->setEndPoint(end);
    jiggeo::ApplyCurrentProperties(line.ent);
}

} // namespace

// --- JigLine

AcDbEntity* JigLine::MakeEntity() {
    if (PointCount(m_input) < 1) return nullptr;
    const AcGePoint3d p0 = m_input->m_points->at(0);
    return jiggeo::NewLine(p0, p0);
}

void JigLine::UpdatePreview(const AcGePoint3d& cursor) {
    const AcGePoint3d p = ConstrainedCursor(cursor);
    Opened<AcDbLine> line;
    if (!line.Open(m_previewId, AcDb::kForWrite)) return;
    line.ent->setEndPoint(p);
    jiggeo::ApplyCurrentProperties(line.ent);
    jiggeo::AdjustLinetypeScale(line.ent);
}

// --- JigXLine

AcDbEntity* JigXLine::MakeEntity() {
    if (PointCount(m_input) < 1) return nullptr;
    auto* xline = new AcDbXline();
    xline->setDatabaseDefaults();
    if (DoesAcadDbExist()) {
        AcadDb* db = TheAcadDb();
        AcDbObjectId linetype;
        if (db->CreateLinetype(L"ACAD_ISO07W100", L"acad.lin", linetype) == Acad::eOk ||
            db->CreateLinetype(L"DOT", L"acad.lin", linetype) == Acad::eOk)
            xline->setLinetype(linetype);
        const AcDbObjectId layer = db->GetConstructionLayer();
        if (!layer.isNull()) xline->setLayer(layer);
    }
    xline->setBasePoint(m_input->m_points->at(0));
    return xline;
}

void JigXLine::UpdatePreview(const AcGePoint3d& cursor) {
    const AcGePoint3d p = ConstrainedCursor(cursor);
    Opened<AcDbXline> xline;
    if (!xline.Open(m_previewId, AcDb::kForWrite)) return;
    // On the base point the construction line keeps its direction.
    const AcGePoint3d base = xline.ent->basePoint();
    if (p.distanceTo(base) > AcGeContext::gTol.equalPoint()) xline.ent->setUnitDir(p - base);
    AcDbDatabase* db = xline.ent->database();
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    if (db) xline.ent->setColor(db->cecolor());
}

// --- JigBisector

AcDbEntity* JigBisector::MakeEntity() {
    if (IdCount(m_input) < 2 || PointCount(m_input) < 3) return nullptr;
    Opened<AcDbLine> first, second;
    if (!first.Open(m_input->m_ids->at(0), AcDb::kForRead) ||
        !second.Open(m_input->m_ids->at(1), AcDb::kForRead))
        return nullptr;
    const AcGeVector3d n = jiggeo::UcsNormal();
    const AcGePoint3d apex = m_input->m_points->at(2);
    auto onPlane = [&](const AcGePoint3d& p) { return jiggeo::ProjectOnPlane(p, apex, n); };
    const AcGePoint3d e1 = BisectorEnd(onPlane(first.ent->startPoint()), onPlane(first.ent->endPoint()), apex,
                                       m_input->m_points->at(0));
    const AcGePoint3d e2 = BisectorEnd(onPlane(second.ent->startPoint()), onPlane(second.ent->endPoint()),
                                       apex, m_input->m_points->at(1));
    AcGeVector3d u = e1 - apex;
    const AcGeVector3d v = e2 - apex;
    // Half the angle from u to v about the normal of their plane; opposite
    // directions span no plane: the bisector is then square to them in the
    // UCS plane.
    AcGeVector3d axis = u.crossProduct(v);
    if (axis.isZeroLength()) axis = n;
    if (!u.isZeroLength() && !v.isZeroLength()) u.rotateBy(u.angleTo(v) / 2.0, axis);
    return jiggeo::NewLine(apex, apex + u);
}

void JigBisector::UpdatePreview(const AcGePoint3d& cursor) {
    SlideEnd(m_previewId, ConstrainedCursor(cursor), false);
}

// --- JigCenterAxis

AcDbEntity* JigCenterAxis::MakeEntity() {
    if (IdCount(m_input) < 1) return nullptr;
    Opened<AcDbEntity> ent;
    if (!ent.Open(m_input->m_ids->at(0), AcDb::kForRead)) return nullptr;
    AcGePoint3d from, to;
    CorvaneEntityProtocols* proto = EngineProtocolsOf(ent.ent);
    if (proto && proto->GetMidPerpendicular(ent.ent, from, to) == Acad::eOk) return jiggeo::NewLine(from, to);
    acedAlert(DrafterText(279).c_str());
    ent.ent->unhighlight();
    return nullptr;
}

void JigCenterAxis::UpdatePreview(const AcGePoint3d& cursor) {
    SlideEnd(m_previewId, ConstrainedCursor(cursor), true);
}

// --- JigPerpendicular

AcDbEntity* JigPerpendicular::MakeEntity() {
    if (IdCount(m_input) < 1) return nullptr;
    Opened<AcDbCurve> curve;
    if (!curve.Open(m_input->m_ids->at(0), AcDb::kForRead)) return nullptr;
    AcGePoint3d p;
    // A curve whose parameters do not reach 0 starts the line at its start.
    if (curve.ent->getPointAtParam(0.0, p) != Acad::eOk && curve.ent->getStartPoint(p) != Acad::eOk)
        return nullptr;
    return jiggeo::NewLine(p, p);
}

void JigPerpendicular::UpdatePreview(const AcGePoint3d& cursor) {
    if (IdCount(m_input) < 1) return;
    const AcGePoint3d c = ConstrainedCursor(cursor);
    AcGePoint3d foot = c, start;
    {
        Opened<AcDbCurve> curve;
        if (!curve.Open(m_input->m_ids->at(0), AcDb::kForRead)) return;
        const AcGeVector3d n = jiggeo::UcsNormal();
        // The foot is sought on the curve as seen along the UCS normal.
        AcDbCurve* made = nullptr;
        std::unique_ptr<AcDbCurve> projected;
        if (curve.ent->getOrthoProjectedCurve(AcGePlane(c, n), made) == Acad::eOk) projected.reset(made);
        const AcDbCurve* flat = projected ? projected.get() : curve.ent;
        AcGePoint3d closest;
        if (AcDb2dPolyline::cast(flat)) {
            auto* poly = const_cast<AcDbCurve*>(flat);
            CorvaneEntityProtocols* proto = EngineProtocolsOf(poly);
            if (proto && proto->GetClosestPoint(poly, c, n, closest, true) == Acad::eOk) foot = closest;
        } else if (flat->getClosestPointTo(c, closest, true) == Acad::eOk) {
            foot = closest;
        }
        // Back onto the curve itself, along the normal.
        AcDbLine along(foot, foot + n);
        AcGePoint3dArray hits;
        if (curve.ent->intersectWith(&along, AcDb::kExtendBoth, hits) == Acad::eOk && hits.length() > 0)
            foot = hits[0];
        start = jiggeo::ProjectOnPlane(c, foot, n);
    }
    SetPreviewLine(m_previewId, start, foot);
}

// --- JigTangent

AcDbEntity* JigTangent::MakeEntity() {
    if (IdCount(m_input) < 1 || PointCount(m_input) < 1) return nullptr;
    Opened<AcDbCurve> curve;
    if (!curve.Open(m_input->m_ids->at(0), AcDb::kForRead)) return nullptr;
    AcGePoint3d p;
    if (curve.ent->getClosestPointTo(m_input->m_points->at(0), p, false) != Acad::eOk) return nullptr;
    return jiggeo::NewLine(p, p);
}

void JigTangent::UpdatePreview(const AcGePoint3d& cursor) {
    if (IdCount(m_input) < 1 || PointCount(m_input) < 1) return;
    AcGePoint3d from = ConstrainedCursor(cursor), nearTo = m_input->m_points->at(0), tangent;
    bool touches = false;
    {
        Opened<AcDbEntity> curve;
        if (!curve.Open(m_input->m_ids->at(0), AcDb::kForRead)) return;
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(curve.ent))
            touches = proto->GetTangentPoints(curve.ent, from, nearTo, tangent);
    }
    // From inside the circle there is no tangent: a line of no length.
    SetPreviewLine(m_previewId, from, touches ? tangent : from);
}
