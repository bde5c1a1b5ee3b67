// The continued and the running (NC) chains of rotated dimensions: the
// first member starts a chain reactor, each further member is placed on the
// previous (or the first) member's dimension line and joins that reactor;
// members are added to or taken out of a running chain by picking one.
#include "engine/dimension/DimensionCharts.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "DimShared.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigDims.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "ge/AcGePlane.h"

namespace {

enum class ChainKind { Continued, Running };

// The first member of either chain (3 points, 3 ids: the two measured
// points, the dimension line point; the entities under the two points and
// the dimension the jig appended).
int FirstChainMember(InputData* input, ChainKind kind) {
    if (input->m_points->length() != 3 || input->m_ids->length() != 3) {
        input->ResetAll();
        return 0;
    }
    AcDbRotatedDimension* dim = nullptr;
    if (OpenDrawnForWrite(dim, input->m_ids->at(2)) != Acad::eOk) return kNextState;
    const AcGePoint3d p0 = dimension::ProjectToUcs(input->m_points->at(0));
    const AcGePoint3d p1 = dimension::ProjectToUcs(input->m_points->at(1));
    const AcGePoint3d p2 = dimension::ProjectToUcs(input->m_points->at(2));
    dim->setDimLinePoint(p2);
    dimension::FinishDimension(dim);
    const AcDbObjectId id = dim->objectId();
    const AcDbObjectId first = Action2PointDim::LinkEntityAtPoint(input->m_ids->at(0), p0, 1, id);
    const AcDbObjectId second = Action2PointDim::LinkEntityAtPoint(input->m_ids->at(1), p1, 2, id);
    dimension::AttachLinks(dim, first, second);
    CorvaneEntityProtocols* proto = dimension::Protocols(dim);
    if (kind == ChainKind::Continued) {
        if (proto) proto->CreateContDimChain(dim);
        // [second point], [entity there, this member]
        input->m_ids->removeFirst();
        input->m_points->removeFirst();
        input->m_points->removeLast();
    } else {
        if (proto) proto->CreateNCDimChain(dim);
        // [base point], [entity there, this member]
        input->m_ids->removeAt(1);
        input->m_points->removeLast();
        input->m_points->removeLast();
    }
    dim->close();
    return kNextState;
}

// A further member of either chain: 2 points (the chain's anchor, the new
// point) and 3 ids (the entity at the anchor, the chain member M, the
// entity at the new point).
int NextChainMember(InputData* input, ChainKind kind) {
    if (input->m_points->length() != 2 || input->m_ids->length() != 3) {
        input->ResetAll();
        return 0;
    }
    const AcDbObjectId e0 = input->m_ids->at(0), e1 = input->m_ids->at(2);
    if (!Action2PointDim::HaveSameScale(e0, e1)) {
        dimension::Alert(81);
        input->m_ids->removeLast();
        input->m_points->removeLast();
        return kStayState;
    }
    AcDbRotatedDimension* member = nullptr;
    if (acdbOpenObject(member, input->m_ids->at(1), AcDb::kForRead) != Acad::eOk) return kStayState;
    const AcGePoint3d d = member->dimLinePoint();
    const AcGeVector3d n = member->normal();
    const double r = member->rotation();
    const AcGePoint3d pa = dimension::ProjectOnPlane(input->m_points->at(0), d, n);
    const AcGePoint3d pb = dimension::ProjectOnPlane(input->m_points->last(), d, n);
    // Across the dimension line: the new member's line point lies on M's
    // dimension line, level with its first point.
    AcGeVector3d v = n.perpVector();
    v.rotateBy(r + AcGe::kPi / 2, n);
    const AcGePoint3d dn = AcGePlane(pa, n, v).closestPointTo(d);

    AcDbRotatedDimension* made = Action2PointDim::NewRotatedDim(pa, pb, dn, n, r);
    // The member reads as the chain does, whatever the UCS now.
    made->setHorizontalRotation(member->horizontalRotation());
    CorvaneEntityProtocols* proto = dimension::Protocols(made);
    if (proto) {
        proto->SetExtLineOrigins(made, pa, pb, dimension::ConstExtLines(), true);
        if (kind == ChainKind::Continued)
            proto->ApplyContinuedDimStyle(made, false);
        else
            proto->ApplyRunningDimStyle(made, false);
    }
    AcDbObjectId madeId;
    if (DoesAcadDbExist() && TheAcadDb()->AppendEntity(madeId, made, true) == Acad::eOk) {
        const AcDbObjectId first = Action2PointDim::LinkEntityAtPoint(e0, pa, 1, madeId);
        const AcDbObjectId second = Action2PointDim::LinkEntityAtPoint(e1, pb, 2, madeId);
        AcDbDimension* open = nullptr;
        if (OpenDrawnForWrite(open, madeId) == Acad::eOk) {
            if (CorvaneEntityProtocols* madeProto = dimension::Protocols(open)) {
                if (kind == ChainKind::Continued)
                    madeProto->JoinContDimChain(open, member);
                else
                    madeProto->JoinNCDimChain(open, member);
            }
            dimension::AttachLinks(open, first, second);
            open->close();
        }
    } else {
        delete made;
        madeId = AcDbObjectId();
    }
    if (kind == ChainKind::Continued) {
        // The new member is the previous one for the next point.
        input->m_ids->removeFirst();
        input->m_ids->removeFirst();
        input->m_ids->append(madeId);
        input->m_points->removeFirst();
    } else {
        input->m_ids->removeLast();
        input->m_points->removeLast();
    }
    member->close();
    return kStayState;
}

} // namespace

int ActionContinueDim1::Perform(InputData* input) {
    return FirstChainMember(input, ChainKind::Continued);
}

int ActionNCDim1::Perform(InputData* input) {
    return FirstChainMember(input, ChainKind::Running);
}

int ActionContinueDim2::Perform(InputData* input) {
    return NextChainMember(input, ChainKind::Continued);
}

int ActionNCDim2::Perform(InputData* input) {
    return NextChainMember(input, ChainKind::Running);
}

// ---- picks ---------------------------------------------------------------------------

ActionSelNCDim::ActionSelNCDim() : ActionSelEntity(L"DIMENSION", 0, 0, 0, 0) {}

int ActionSelNCDim::Perform(InputData* input) {
    const int code = ActionSelEntity::Perform(input);
    if (code != kNextState) return code;
    if (input->m_ids->length() != 1) return kNextState;
    AcDbDimension* dim = nullptr;
    if (acdbOpenObject(dim, input->m_ids->at(0), AcDb::kForRead) != Acad::eOk) return kNextState;
    CorvaneEntityProtocols* proto = dimension::Protocols(dim);
    AcDbObjectIdArray linked;
    if (proto && proto->HasNCDimChain(dim)) proto->GetDimEntReactorEntities(dim, linked);
    if (linked.isEmpty()) {
        // No running chain, or nothing it measures is linked: pick again.
        input->ResetAll();
        dim->close();
        return kStayState;
    }
    input->m_ids->insertAt(0, linked.at(0));
    if (auto* ord = AcDbOrdinateDimension::cast(dim)) {
        input->m_points->append(ord->origin());
    } else if (auto* rotated = AcDbRotatedDimension::cast(dim)) {
        int firstLinked = 0, secondLinked = 0;
        AcGePoint3d first, second;
        proto->GetLinkedEntityPoints(dim, firstLinked, secondLinked, first, second);
        input->m_points->append(firstLinked ? first : rotated->xLine1Point());
    }
    dim->close();
    return kNextState;
}

ActionRemoveNCDim::ActionRemoveNCDim() : ActionSelEntity(L"DIMENSION", 1, 0, 0, 0) {}

int ActionRemoveNCDim::Perform(InputData* input) {
    const int code = ActionSelEntity::Perform(input);
    AcDbDimension* dim = nullptr;
    if (code == kNextState && input->m_ids->length() == 1 &&
        acdbOpenObject(dim, input->m_ids->at(0), AcDb::kForRead) == Acad::eOk) {
        CorvaneEntityProtocols* proto = dimension::Protocols(dim);
        // Enter means yes; a cancel changes nothing.
        if (proto && proto->HasNCDimChain(dim) && AskYesNo(269, 1) == 1 && dim->upgradeOpen() == Acad::eOk) {
            proto->LeaveNCDimChain(dim);
            dim->downgradeOpen();
        }
        dim->unhighlight();
        dim->close();
    }
    input->ResetAll();
    return code;
}

// ---- charts --------------------------------------------------------------------------

CreateContinueDimChart::CreateContinueDimChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .DimPoint(new Action, nullptr, 68)
                      .DimPoint(new Action2PointDimScale, new Jig2PointDim1, 69)
                      .Jig(new ActionContinueDim1, new JigContinueDim, 70)
                      .DimPoint(new ActionContinueDim2, nullptr, 69)
                      .List()) {}

CreateNCDimChart::CreateNCDimChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .DimPoint(new Action, nullptr, 178)
                      .DimPoint(new Action2PointDimScale, new Jig2PointDim1, 179)
                      .Jig(new ActionNCDim1, new JigNCDim, 180)
                      .DimPoint(new ActionNCDim2, nullptr, 179)
                      .List()) {}

AddNCDimChart::AddNCDimChart()
    : ChartAction(
          1, new InputData,
          dimension::States().Pick(new ActionSelNCDim, 181).DimPoint(new ActionNCDim2, nullptr, 179).List()) {
}

RemoveNCDimChart::RemoveNCDimChart()
    : ChartAction(1, new InputData, dimension::States().Pick(new ActionRemoveNCDim, 268).List()) {}
