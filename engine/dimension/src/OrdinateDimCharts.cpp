// Ordinate dimensions from one origin: the first marks the origin and
// starts a running chain, each further one measures a point from that
// origin with its leader end aligned with the first one's.
#include "engine/dimension/DimensionCharts.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "DimShared.h"
#include "engine/core/InputData.h"
#include "engine/input/JigDims.h"
#include "engine/core/EngineUtilities.h"
#include "db/AcDbOrdinateDimension.h"
#include "ge/AcGePlane.h"

// Closes the jig step. The ids are the entity at the origin and the dimension, which already
// stands in the drawing; the points are the origin and the picked leader end. Any other count
// resets the input and ends with 0. Dropping the leader point at the end leaves one point and two
// ids, so that one further pick gives the two points and three ids ActionOrdDim2 asks for.
int ActionOrdDim1::Perform(InputData* input) {
    if (input->m_points->length() != 2 || input->m_ids->length() != 2) {
        input->ResetAll();
        return 0;
    }
    AcDbOrdinateDimension* dim = nullptr;
    if (OpenDrawnForWrite(dim, input->m_ids->at(1)) != Acad::eOk) return kNextState;
    const AcGePoint3d defining = dim->definingPoint();
    dim->setLeaderEndPoint(dimension::ProjectOnPlane(input->m_points->at(1), defining, dim->normal()));
    dimension::FinishDimension(dim);
    // The entity at the origin holds both ends of the origin dimension.
    const AcDbObjectId id = dim->objectId();
    const AcDbObjectId first = LinkEntityAtPoint(input->m_ids->at(0), defining, 1, id);
    const AcDbObjectId second = LinkEntityAtPoint(input->m_ids->at(0), defining, 2, id);
    dimension::AttachLinks(dim, first, second);
    if (CorvaneEntityProtocols* proto = dimension::Protocols(dim)) proto->CreateNCDimChain(dim);
    input->m_points->removeLast();
    dim->close();
    return kNextState;
}

// Adds one ordinate per pick. The ids are the entity at the origin, the first dimension and the
// entity just picked; the last point is the one to measure. Once the dimension has been tried, the
// last id and point are dropped again, so the state can repeat with the next pick while the origin
// and the first dimension stay in the input.
int ActionOrdDim2::Perform(InputData* input) {
    if (input->m_points->length() != 2 || input->m_ids->length() != 3) {
        input->ResetAll();
        return 0;
    }
    const AcDbObjectId e0 = input->m_ids->at(0), e1 = input->m_ids->at(2);
    // Both entities must have the same scale for one dimension to link them. A mismatch gives up
    // just the newest pick, and the user can choose another point.
    if (!HaveSameScale(e0, e1)) {
        dimension::Alert(81);
        input->m_ids->removeLast();
        input->m_points->removeLast();
        return kStayState;
    }
    // Supplies the origin, normal, axis and rotation the new dimension copies. It stays open for
    // reading until the end because JoinNCDimChain takes the pointer itself.
    AcDbOrdinateDimension* first = nullptr;
    if (acdbOpenObject(first, input->m_ids->at(1), AcDb::kForRead) != Acad::eOk) return kStayState;
    const AcGePoint3d leader = first->leaderEndPoint();
    const AcGePoint3d origin = first->origin();
    const AcGeVector3d n = first->normal();
    const AcGePoint3d defining = dimension::ProjectOnPlane(input->m_points->last(), origin, n);
    const bool xAxis = first->isUsingXAxis();
    const double r = first->horizontalRotation();
    // The leader's direction: the set's horizontal, across it for X.
    AcGeVector3d v = n.perpVector();
    // With r = 30° a Y ordinate turns the vector by 330°, the same as -30°, and an X ordinate by
    // 420°, the same as 60°.
    v.rotateBy(AcGe::kTwoPi - r + (xAxis ? AcGe::kPi / 2 : 0.0), n);
    // The plane runs through the measured point along n and v, so the projection removes just the
    // offset across the leader. With v = (0,1,0), a measured point (10,5,0) and a first leader end
    // (2,20,0), the new end is (10,20,0): level with the first one but straight above its own
    // point.
    const AcGePoint3d end = AcGePlane(defining, n, v).closestPointTo(leader);

    auto* made = new AcDbOrdinateDimension();
    made->setNormal(n);
    made->setOrigin(origin);
    made->setDefiningPoint(defining);
    made->setTextPosition(end);
    made->useDefaultTextPosition();
    made->setLeaderEndPoint(end);
    if (xAxis)
        made->useXAxis();
    else
        made->useYAxis();
    made->setHorizontalRotation(r);
    dimension::SettleNewDimension(made);
    AcDbObjectId madeId;
    // Once appended, the dimension belongs to the database and is reached again through its id; if
    // that fails it is still ours and is deleted below.
    if (DoesAcadDbExist() && TheAcadDb()->AppendEntity(madeId, made, true) == Acad::eOk) {
        const AcDbObjectId link1 = LinkEntityAtPoint(e0, origin, 1, madeId);
        const AcDbObjectId link2 = LinkEntityAtPoint(e1, defining, 2, madeId);
        AcDbDimension* open = nullptr;
        if (OpenDrawnForWrite(open, madeId) == Acad::eOk) {
            dimension::AttachLinks(open, link1, link2);
            if (CorvaneEntityProtocols* proto = dimension::Protocols(open))
                proto->JoinNCDimChain(open, first);
            open->close();
        }
    } else {
        delete made;
    }
    input->m_ids->removeLast();
    input->m_points->removeLast();
    first->close();
    return kStayState;
}

// The last state answers kStayState, so after the origin and the first dimension the chart goes on
// taking points.
CreateOrdDimChart::CreateOrdDimChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .DimPoint(new Action, nullptr, 270)
                      .Jig(new ActionOrdDim1, new JigOrdDim, 272)
                      .DimPoint(new ActionOrdDim2, nullptr, 271)
                      .List()) {}

// ActionSelNCDim stands in for the first two steps and must leave what ActionOrdDim1 leaves: one
// point, and the ids of the origin entity and the dimension.
AddOrdDimChart::AddOrdDimChart()
    : ChartAction(1, new InputData,
                  dimension::States()
                      .Pick(new ActionSelNCDim, 273)
                      .DimPoint(new ActionOrdDim2, nullptr, 271)
                      .List()) {}
