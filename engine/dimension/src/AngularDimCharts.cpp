// The angle between two lines and the three-point angle of two lines or of
// an arc, with their picks and links.
#include "engine/dimension/DimensionCharts.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "DimShared.h"
#include "engine/core/InputData.h"
#include "engine/input/JigDims.h"
#include "engine/core/EngineUtilities.h"
#include "db/AcDb2LineAngularDimension.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbArc.h"
#include "db/AcDbLine.h"
#include "ge/AcGePlane.h"

// ---- picks --------------------------------------------------------------------------

ActionSelEntAngDim::ActionSelEntAngDim() : ActionSelEntity(L"LINE,ARC", 0, 0, 0, 0) {}

// Runs the ordinary pick, then looks at what was picked. Returning 2 for an arc skips the second
// line pick, so `Action3PointAngDim` later finds two ids (arc, dimension) instead of three (line,
// line, dimension). If the entity does not open, the pick's own code stands.
int ActionSelEntAngDim::Perform(InputData* input) {
    const int code = ActionSelEntity::Perform(input);
    if (code != kNextState || input->m_ids->length() != 1) return code;
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, input->m_ids->at(0), AcDb::kForRead) != Acad::eOk) return code;
    const bool arc = AcDbArc::cast(ent) != nullptr;
    ent->close();
    // An arc needs no second pick: straight to the jig.
    return arc ? 2 : code;
}

ActionSelEntAngDim2::ActionSelEntAngDim2() : ActionSelEntity(L"LINE", 0, 0, 0, 0) {}

int ActionSelEntAngDim2::Perform(InputData* input) {
    int code = ActionSelEntity::Perform(input);
    if (code != kNextState) return code;
    if (input->m_ids->length() != 2) return kNextState;
    AcDbLine* l1 = nullptr;
    AcDbLine* l2 = nullptr;
    const bool open1 = acdbOpenObject(l1, input->m_ids->at(0), AcDb::kForRead) == Acad::eOk;
    const bool open2 = acdbOpenObject(l2, input->m_ids->at(1), AcDb::kForRead) == Acad::eOk;
    if (open1 && open2) {
        AcGePoint3dArray meet;
        // Without drafting data the world XY plane stands in for the UCS plane. The lines are
        // intersected as projected on it and extended both ways, so they need neither touch nor
        // lie at one height; parallel lines give no point and are refused.
        const AcGePlane plane = DoesAcadDbExist() ? TheAcadDb()->GetUcsPlane() : AcGePlane::kXYPlane;
        if (l1->intersectWith(l2, AcDb::kExtendBoth, plane, meet) != Acad::eOk || meet.length() != 1) {
            dimension::Alert(87);
            code = 0;
        }
    } else {
        code = 0;
    }
    if (open1) l1->close();
    if (open2) l2->close();
    // Code 0 goes back to the first pick, so both ids are dropped; kept, they would upset the id
    // counts that the picks and the final action test.
    if (code == 0) input->ResetAll();
    return code;
}

// ---- links ---------------------------------------------------------------------------

AcDbObjectId Action2LineAngDim::LinkLine(AcDbObjectId lineId, int index, AcDb2LineAngularDimension* dim) {
    AcDbLine* line = nullptr;
    if (dimension::OpenToLink(line, lineId) != Acad::eOk) return AcDbObjectId();
    const AcGePoint3d start = index == 1 ? dim->xLine1Start() : dim->xLine2Start();
    const AcGePoint3d end = index == 1 ? dim->xLine1End() : dim->xLine2End();
    AcGePoint3d closest;
    // The closest point is sought on the line itself, not on its extension. For a line from (0,0)
    // to (10,0), an extension line from (2,0) to (10,0) passes; one ending at (12,0) fails, as its
    // closest point is (10,0).
    bool onLine = line->getClosestPointTo(start, closest) == Acad::eOk && dimension::Coincide(closest, start);
    onLine =
        onLine && line->getClosestPointTo(end, closest) == Acad::eOk && dimension::Coincide(closest, end);
    AcDbObjectId linked;
    if (onLine)
        if (CorvaneEntityProtocols* proto = dimension::Protocols(line)) {
            // Kind 0 stands for the line as a whole, not for one of its points.
            proto->AttachEntDimReactor(line, dim->objectId(), 0, index);
            linked = lineId;
        }
    line->close();
    return linked;
}

AcDbObjectId Action3PointAngDim::LinkLine(AcDbObjectId lineId, AcDb3PointAngularDimension* dim) {
    AcDbLine* line = nullptr;
    if (dimension::OpenToLink(line, lineId) != Acad::eOk) return AcDbObjectId();
    const AcDbObjectId linked = LinkOpenLine(line, dim);
    line->close();
    return linked;
}

AcDbObjectId Action3PointAngDim::LinkOpenLine(AcDbLine* line, AcDb3PointAngularDimension* dim) {
    // Both ends must lie in the dimension's plane within the point tolerance; a line leaving that
    // plane is not linked.
    const AcGePlane plane(dim->centerPoint(), dim->normal());
    const double tol = AcGeContext::gTol.equalPoint();
    if (plane.distanceTo(line->startPoint()) > tol || plane.distanceTo(line->endPoint()) > tol)
        return AcDbObjectId();
    // Index 1 applies when either end meets the first extension line point; otherwise the second
    // point is tried without a test here, and a kind of 0 below turns the line away. With
    // extension points (10,0) and (0,10), a line from (0,0) to (0,10) gets index 2 and is asked
    // for its kind at (0,10).
    int index = 1;
    AcGePoint3d reference = dim->xLine1Point();
    if (!dimension::Coincide(line->startPoint(), reference) &&
        !dimension::Coincide(line->endPoint(), reference)) {
        index = 2;
        reference = dim->xLine2Point();
    }
    CorvaneEntityProtocols* proto = dimension::Protocols(line);
    if (!proto) return AcDbObjectId();
    const int kind = proto->GetDefPointKind(line, reference);
    if (kind == 0) return AcDbObjectId();
    proto->AttachEntDimReactor(line, dim->objectId(), kind, index);
    return line->objectId();
}

// ---- actions --------------------------------------------------------------------------

int Action2LineAngDim::Perform(InputData* input) {
    AcDb2LineAngularDimension* dim = nullptr;
    // The ids are first line, second line and the dimension the jig appended, in that order; with
    // other counts nothing is finished or linked.
    if (input->m_points->length() == 1 && input->m_ids->length() == 3 &&
        OpenDrawnForWrite(dim, input->m_ids->at(2)) == Acad::eOk) {
        const AcGePoint3d p =
            dimension::ProjectOnPlane(input->m_points->at(0), dim->xLine1Start(), dim->normal());
        dim->setArcPoint(p);
        // Text in its default position follows the arc by itself; text placed by hand is moved to
        // the arc point.
        if (!dim->isUsingDefaultTextPosition()) dim->setTextPosition(p);
        dimension::FinishDimension(dim);
        const AcDbObjectId first = LinkLine(input->m_ids->at(0), 1, dim);
        const AcDbObjectId second = LinkLine(input->m_ids->at(1), 2, dim);
        // The other half of the link, on the dimension's side; a line that was not linked is
        // passed as a null id.
        dimension::AttachLinks(dim, first, second);
        dim->close();
    }
    input->ResetAll();
    return kNextState;
}

int Action3PointAngDim::Perform(InputData* input) {
    AcDb3PointAngularDimension* dim = nullptr;
    // The dimension is last in both routes: [line, line, dimension] or [arc, dimension].
    if (input->m_points->length() == 1 && input->m_ids->length() >= 2 &&
        OpenDrawnForWrite(dim, input->m_ids->last()) == Acad::eOk) {
        AcGePoint3d p = dimension::ProjectOnPlane(input->m_points->at(0), dim->centerPoint(), dim->normal());
        dim->setArcPoint(p);
        if (!dim->isUsingDefaultTextPosition()) dim->setTextPosition(p);
        dimension::FinishDimension(dim);
        if (input->m_ids->length() == 3) {
            AcDbLine* l1 = nullptr;
            AcDbLine* l2 = nullptr;
            const bool open1 = acdbOpenObject(l1, input->m_ids->at(0), AcDb::kForRead) == Acad::eOk;
            const bool open2 = acdbOpenObject(l2, input->m_ids->at(1), AcDb::kForRead) == Acad::eOk;
            // The update needs both lines, and it comes before the links because `LinkLine`
            // compares the line ends with the extension line points as the dimension then has
            // them.
            if (open1 && open2)
                if (CorvaneEntityProtocols* proto = dimension::Protocols(dim))
                    proto->UpdateDimFromLinkedEntities(dim, p, l1, l2);
            // Closed before `LinkLine` opens the same lines for write, which the host refuses
            // while they are open for read.
            if (open1) l1->close();
            if (open2) l2->close();
            AcDbObjectId first, second;
            if (open1) first = LinkLine(input->m_ids->at(0), dim);
            if (open2) second = LinkLine(input->m_ids->at(1), dim);
            dimension::AttachLinks(dim, first, second);
        } else {
            AcDbArc* arc = nullptr;
            if (dimension::OpenToLink(arc, input->m_ids->at(0)) == Acad::eOk) {
                bool linked = false;
                // The arc is linked as a whole, and only while it still shares its centre with the
                // dimension.
                if (dimension::Coincide(arc->center(), dim->centerPoint()))
                    if (CorvaneEntityProtocols* proto = dimension::Protocols(arc)) {
                        proto->AttachEntDimReactor(arc, dim->objectId(), 0, 0);
                        linked = true;
                    }
                arc->close();
                // One arc serves both extension lines, so the second id stays null.
                if (linked) dimension::AttachLinks(dim, input->m_ids->at(0), AcDbObjectId());
            }
        }
        dim->close();
    }
    // Done on every path, so the repeating chart starts its next round with an empty record.
    input->ResetAll();
    return kNextState;
}

// ---- charts ---------------------------------------------------------------------------

Create2LineAngDimChart::Create2LineAngDimChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .Pick(new ActionSelEntity(L"LINE", 0, 0, 0, 0), 84)
                      .Pick(new ActionSelEntAngDim2, 85)
                      .Jig(new Action2LineAngDim, new Jig2LineAngDim, 70)
                      .List()) {}

// The order of the states matters: the first action returns 2 for an arc, which has to be the jig
// counted from 0.
Create3PointAngDimChart::Create3PointAngDimChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .Pick(new ActionSelEntAngDim, 86)
                      .Pick(new ActionSelEntAngDim2, 85)
                      .Jig(new Action3PointAngDim, new Jig3PointAngDim, 70)
                      .List()) {}
