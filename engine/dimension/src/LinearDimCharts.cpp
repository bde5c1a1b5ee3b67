// The two-point and the entity dimension, and the linear dimensions'
// shared operations: the new rotated dimension, the scale check and the
// link at a characteristic point.
#include "engine/input/EntityScale.h"
#include "engine/dimension/DimensionCharts.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/SelectionSet.h"
#include "DimShared.h"
#include "engine/core/InputData.h"
#include "engine/input/JigDims.h"
#include "engine/core/EngineUtilities.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbArc.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"

namespace {

// The scale of what lies under a point: the entity's scale of the suite (0,
// none, for one the host drew), the drawing's for a free point.
double ScaleOf(AcDbObjectId id, double fallback) {
    AcDbEntity* ent = nullptr;
    if (id.isNull() || acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return fallback;
    const double scale = SuiteScaleOf(ent);
    ent->close();
    return scale;
}

} // namespace

// ---- shared operations --------------------------------------------------------

namespace {

// Links the dimension's point to the entity when the point is one of the
// entity's characteristic points; the entity's id when it did.
AcDbObjectId LinkIfDefPoint(AcDbObjectId entity, const AcGePoint3d& point, int index,
                            AcDbObjectId dimension) {
    AcDbEntity* ent = nullptr;
    if (dimension::OpenToLink(ent, entity) != Acad::eOk) return AcDbObjectId();
    AcDbObjectId linked;
    if (CorvaneEntityProtocols* proto = dimension::Protocols(ent)) {
        int kind = proto->GetDefPointKind(ent, point);
        // A curve lifted off the UCS plane (a part or joint placed on a
        // region's level) is dimensioned in the plane: its point is the one
        // straight above or below the dimension's.
        AcGePoint3d start;
        auto* curve = AcDbCurve::cast(ent);
        if (kind == 0 && curve && curve->getStartPoint(start) == Acad::eOk) {
            const AcGeVector3d n = DoesAcadDbExist() ? TheAcadDb()->GetUcsNormal() : AcGeVector3d::kZAxis;
            kind = proto->GetDefPointKind(ent, point + n * (start - point).dotProduct(n));
        }
        if (kind != 0) {
            proto->AttachEntDimReactor(ent, dimension, kind, index);
            linked = entity;
        }
    }
    ent->close();
    return linked;
}

// The other members of the topmost group the entity lies in below the
// actual group, a part or a whole joint (none for an entity of the actual
// group): where the lines of a part or of a joint's components meet, the
// pick may take a line that only passes through the corner of another.
AcDbObjectIdArray GroupMatesOf(AcDbObjectId entity) {
    AcDbObjectIdArray mates;
    if (!DoesAcadDbExist()) return mates;
    GroupManager* groups = TheGroupMgr();
    const AcDbObjectId group = groups->GetTopGroup(entity);
    if (group.isNull()) return mates;
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, group, AcDb::kForRead) != Acad::eOk) return mates;
    AcDbObjectIdArray members;
    groups->GetGroupEntities(dict, members);
    dict->close();
    for (int i = 0; i < members.length(); ++i)
        if (members[i] != entity) mates.append(members[i]);
    return mates;
}

} // namespace

AcDbObjectId Action2PointDim::LinkEntityAtPoint(AcDbObjectId entity, const AcGePoint3d& point, int index,
                                                AcDbObjectId dimension) {
    if (entity.isNull()) return AcDbObjectId();
    const AcDbObjectId linked = LinkIfDefPoint(entity, point, index, dimension);
    if (!linked.isNull()) return linked;
    // The point lies on a part where the picked line passes through a
    // corner of another of its lines: that line carries the link.
    const AcDbObjectIdArray mates = GroupMatesOf(entity);
    for (int i = 0; i < mates.length(); ++i) {
        const AcDbObjectId mate = LinkIfDefPoint(mates[i], point, index, dimension);
        if (!mate.isNull()) return mate;
    }
    // The same where a line ends on another one drawn before it: the pick
    // takes the earlier line, which merely passes; the one ending there
    // carries the link.
    SelectionSet set;
    set.SelectByPoint(point, 0);
    const AcDbObjectIdArray& found = *set.GetEntities();
    for (int i = 0; i < found.length(); ++i) {
        if (found[i] == entity || mates.contains(found[i])) continue;
        const AcDbObjectId other = LinkIfDefPoint(found[i], point, index, dimension);
        if (!other.isNull()) return other;
    }
    return AcDbObjectId();
}

bool Action2PointDim::HaveSameScale(AcDbObjectId first, AcDbObjectId second) {
    const double s = dimension::DrawingScale();
    return !ScalesDiffer(ScaleOf(first, s), ScaleOf(second, s));
}

AcDbRotatedDimension* Action2PointDim::NewRotatedDim(const AcGePoint3d& first, const AcGePoint3d& second,
                                                     const AcGePoint3d& dimLine, const AcGeVector3d& normal,
                                                     double rotation) {
    auto* dim = new AcDbRotatedDimension();
    dim->setNormal(normal);
    dim->setXLine1Point(first);
    dim->setXLine2Point(second);
    dim->setDimLinePoint(dimLine);
    dim->setTextPosition(dimLine);
    dim->setRotation(rotation);
    dim->useDefaultTextPosition();
    dimension::SettleNewDimension(dim);
    return dim;
}

// ---- actions ------------------------------------------------------------------------

int Action2PointDim::Perform(InputData* input) {
    AcDbDimension* dim = nullptr;
    if (input->m_points->length() == 3 && input->m_ids->length() == 3 &&
        OpenDrawnForWrite(dim, input->m_ids->at(2)) == Acad::eOk) {
        const AcGePoint3d p0 = dimension::ProjectToUcs(input->m_points->at(0));
        const AcGePoint3d p1 = dimension::ProjectToUcs(input->m_points->at(1));
        const AcGePoint3d p2 = dimension::ProjectToUcs(input->m_points->at(2));
        if (auto* aligned = AcDbAlignedDimension::cast(dim))
            aligned->setDimLinePoint(p2);
        else if (auto* rotated = AcDbRotatedDimension::cast(dim))
            rotated->setDimLinePoint(p2);
        if (!dim->isUsingDefaultTextPosition()) dim->setTextPosition(p2);
        if (CorvaneEntityProtocols* proto = dimension::Protocols(dim))
            proto->SetExtLineOrigins(dim, p0, p1, dimension::ConstExtLines(), true);
        dimension::FinishDimension(dim);
        const AcDbObjectId id = dim->objectId();
        const AcDbObjectId first = LinkEntityAtPoint(input->m_ids->at(0), p0, 1, id);
        const AcDbObjectId second = LinkEntityAtPoint(input->m_ids->at(1), p1, 2, id);
        dimension::AttachLinks(dim, first, second);
        dim->close();
    }
    input->ResetAll();
    return kNextState;
}

int Action2PointDimScale::Perform(InputData* input) {
    const bool pair = input->m_ids->length() == 2;
    const bool same = pair && Action2PointDim::HaveSameScale(input->m_ids->at(0), input->m_ids->at(1));
    // Relative input for the dimension line refers to the first point.
    if (!input->m_points->isEmpty() && DoesAcadDbExist())
        TheAcadDb()->SetWcsLastPoint(input->m_points->at(0));
    if (same) return kNextState;
    if (pair) dimension::Alert(81);
    input->ResetAll();
    return 0;
}

int ActionEntityDim::Perform(InputData* input) {
    AcDbDimension* dim = nullptr;
    if (input->m_points->length() == 3 && input->m_ids->length() == 2 &&
        OpenDrawnForWrite(dim, input->m_ids->at(1)) == Acad::eOk) {
        const AcGePoint3d a1 = input->m_points->at(0), a2 = input->m_points->at(1);
        const AcGePoint3d p = input->m_points->at(2);
        AcGePoint3d q = p;
        CorvaneEntityProtocols* proto = dimension::Protocols(dim);
        if (AcDbRadialDimension::cast(dim)) {
            AcDbArc* arc = nullptr;
            if (acdbOpenObject(arc, input->m_ids->at(0), AcDb::kForRead) == Acad::eOk) {
                if (proto) proto->UpdateDimFromLinkedEntities(dim, q, arc, nullptr);
                arc->close();
            }
            q = p;
        } else if (auto* ang = AcDb3PointAngularDimension::cast(dim)) {
            q = dimension::ProjectOnPlane(p, ang->centerPoint(), ang->normal());
            ang->setArcPoint(q);
        } else if (auto* aligned = AcDbAlignedDimension::cast(dim)) {
            q = dimension::ProjectOnPlane(p, aligned->xLine1Point(), aligned->normal());
            aligned->setDimLinePoint(q);
        } else if (auto* rotated = AcDbRotatedDimension::cast(dim)) {
            q = dimension::ProjectOnPlane(p, rotated->xLine1Point(), rotated->normal());
            rotated->setDimLinePoint(q);
        }
        if (!dim->isUsingDefaultTextPosition()) dim->setTextPosition(q);
        if (proto) proto->SetExtLineOrigins(dim, a1, a2, dimension::ConstExtLines(), true);
        dimension::FinishDimension(dim);

        // The entity as a whole when both definition points lie on it.
        bool linked = false;
        AcDbCurve* curve = nullptr;
        if (dimension::OpenToLink(curve, input->m_ids->at(0)) == Acad::eOk) {
            AcGePoint3d c1, c2;
            if (curve->getClosestPointTo(a1, c1) == Acad::eOk &&
                curve->getClosestPointTo(a2, c2) == Acad::eOk && dimension::Coincide(c1, a1) &&
                dimension::Coincide(c2, a2))
                if (CorvaneEntityProtocols* curveProto = dimension::Protocols(curve)) {
                    curveProto->AttachEntDimReactor(curve, dim->objectId(), 0, 0);
                    linked = true;
                }
            curve->close();
        }
        if (linked) dimension::AttachLinks(dim, input->m_ids->at(0), AcDbObjectId());
        dim->close();
    }
    input->ResetAll();
    return kNextState;
}

// ---- charts ---------------------------------------------------------------------

Create2PointDimChart::Create2PointDimChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .DimPoint(new Action, nullptr, 68)
                      .DimPoint(new Action2PointDimScale, new Jig2PointDim1, 69)
                      .Jig(new Action2PointDim, new Jig2PointDim2, 70)
                      .List()) {}

CreateEntityDimChart::CreateEntityDimChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .Pick(new ActionSelEntity(L"LINE,ARC,CIRCLE", 0, 0, 0, 0), 80)
                      .Jig(new ActionEntityDim, new JigEntityDim, 70)
                      .List()) {}
