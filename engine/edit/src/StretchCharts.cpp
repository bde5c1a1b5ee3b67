// Stretching: the stretch points of the entities crossing a window or a
// polygon that lie inside it move by a displacement, taken from two points
// or from the value a picked dimension shall measure.
#include "engine/edit/EditCharts.h"

#include <unordered_set>

#include "EditSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/SelectionSet.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbHatch.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

// Builds the window's outline from two opposite corners. The other two come from ortho-snapping
// along the same direction d, once from each corner: (0,0) and (6,4) with d along X give (6,0) and
// (0,4). The corners are appended in turn round the outline, as two opposite ones side by side
// would make its edges cross.
AcGePoint3dArray StretchWindow(const AcGePoint3d& c1, const AcGePoint3d& c2) {
    const AcGeVector3d d = edit::UcsNormal().perpVector();
    AcGePoint3dArray polygon(4, 1);
    polygon.append(c1);
    polygon.append(edit::OrthoSnap(c1, c2, d));
    polygon.append(c2);
    polygon.append(edit::OrthoSnap(c2, c1, d));
    return polygon;
}

// Moves by offset the stretch points that lie inside polygon. ids is a work list as well: hatch
// boundaries and a block's first attribute are appended and handled by the same loop, so the
// caller's array may come back longer.
void ActionStretchBox::StretchEntities(AcDbObjectIdArray& ids, const AcGeVector3d& offset,
                                       const AcGePoint3dArray& polygon) {
    AcadDb* db = TheAcadDb();
    if (!db) return;
    // The list grows while it is walked: what it holds is kept in a set, so
    // that the test stays cheap however long the list gets.
    std::unordered_set<AcDbObjectId> listed(ids.begin(), ids.end());
    int locked = 0;
    // The length is read anew on each pass to reach appended ids, and access goes by index since
    // append may move the storage.
    for (int i = 0; i < ids.length(); ++i) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, ids[i], AcDb::kForRead) != Acad::eOk) continue;
        CorvaneEntityProtocols* proto = EngineProtocolsOf(ent);
        AcGePoint3dArray points;
        bool byProtocol = false;
        if (ent->getStretchPoints(points) == Acad::eNotImplementedYet) {
            points.setLogicalLength(0);
            if (proto) proto->CollectDefiningPoints(ent, points);
            // inside will hold indices into whichever list gave the points, so the same source has
            // to do the moving: StretchDefiningPoints after CollectDefiningPoints,
            // moveStretchPointsAt after getStretchPoints.
            byProtocol = true;
        }
        // An associative hatch takes its shape from its boundary, which is
        // stretched in turn (below): its own outline moved as well would part
        // from a boundary that stays, a circle whose centre lies outside.
        AcDbObjectIdArray follows;
        if (auto* hatch = AcDbHatch::cast(ent); hatch && hatch->associative()) hatch->getAssocObjIds(follows);
        if (!follows.isEmpty()) points.setLogicalLength(0);
        AcDbIntArray inside;
        for (int k = 0; k < points.length(); ++k)
            if (db->IsInside(polygon, points[k])) inside.append(k);
        ent->unhighlight();
        // With no point inside, write access is not tried, so a locked entity that would not have
        // moved is not counted. For a line with just its end inside, one index goes on and the
        // start stays.
        const Acad::ErrorStatus writable = inside.isEmpty() ? Acad::eNotApplicable : ent->upgradeOpen();
        if (writable == Acad::eOnLockedLayer) ++locked;
        if (writable == Acad::eOk) {
            if (byProtocol) {
                if (proto) proto->StretchDefiningPoints(ent, inside, offset);
            } else {
                ent->moveStretchPointsAt(inside, offset);
            }
            if (proto) proto->AdjustLinetypeScale(ent);
        }
        if (auto* hatch = AcDbHatch::cast(ent)) {
            // The boundary joins the list even if it was not selected. insert reports true once
            // per id, so a curve shared by two hatches is not moved by offset twice.
            AcDbObjectIdArray boundary;
            hatch->getAssocObjIds(boundary);
            for (const AcDbObjectId& b : boundary)
                if (listed.insert(b).second) ids.append(b);
        } else if (auto* ref = AcDbBlockReference::cast(ent)) {
            // The first attribute is stretched in turn, once.
            if (AcDbObjectIterator* it = ref->attributeIterator()) {
                it->start();
                if (!it->done() && listed.insert(it->objectId()).second) ids.append(it->objectId());
                delete it;
            }
        }
        ent->close();
    }
    ReportLockedLayerEntities(locked);
    acedCommandS(RTSTR, L"_redraw", RTNONE);
}

// The last two points are the displacement and those before them the outline. Four points
// therefore mean a window's two corners; with five, the first three are polygon vertices. With
// fewer than four nothing moves.
int ActionStretchBox::Perform(InputData* input) {
    const AcGePoint3dArray& points = *input->m_points;
    const int n = points.length();
    if (n > 3) {
        const AcGePoint3d from = points[n - 2];
        AcGePoint3d to = points[n - 1];
        if ((input->m_option == '0' || input->m_option == 'n') && edit::OrthoOn())
            to = edit::OrthoSnap(from, to, edit::UcsXDir());
        AcGePoint3dArray polygon;
        if (n == 4) {
            polygon = StretchWindow(points[0], points[1]);
        } else {
            for (int i = 0; i < n - 2; ++i)
                polygon.append(points[i]);
        }
        StretchEntities(*input->m_ids, to - from, polygon);
    }
    input->ResetAll();
    return kNextState;
}

// The outline comes from the points and the displacement from the dimension: its protocol works
// out the offset for m_targetValue. If that call returns 0, nothing is stretched.
int ActionStretchDimBox::Perform(InputData* input) {
    const AcGePoint3dArray& points = *input->m_points;
    const auto* record = dynamic_cast<const InputDataStretchDim*>(input);
    if (record && points.length() > 1 && input->m_ids->length() == 1) {
        const AcGePoint3dArray polygon = points.length() == 2 ? StretchWindow(points[0], points[1]) : points;
        bool stretch = true;
        AcGeVector3d offset(0, 0, 0);
        AcDbEntity* dim = nullptr;
        if (acdbOpenObject(dim, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
            CorvaneEntityProtocols* proto = EngineProtocolsOf(dim);
            stretch =
                proto && proto->GetStretchVectorForValue(dim, polygon, record->m_targetValue, offset) != 0;
            dim->unhighlight();
            // Closed before StretchEntities runs, as the dimension may be among the selected
            // entities and upgradeOpen fails while another reader has it open.
            dim->close();
        }
        if (stretch) {
            // SelectByPoly gets a copy, so polygon is unchanged for the inside test whatever the
            // call does to its argument.
            AcGePoint3dArray selectBy = polygon;
            SelectionSet selection;
            selection.SelectByPoly(selectBy);
            AcDbObjectIdArray ids = *selection.GetEntities();
            StretchEntities(ids, offset, polygon);
        }
    }
    input->ResetAll();
    return kNextState;
}

// Clicks A, B, C, C drop the repeated C and stretch with three vertices. A, B, B leaves two and
// asks on; passing two points on would make ActionStretchDimBox take them for a window's corners.
int ActionStretchDimPoly::Perform(InputData* input) {
    AcGePoint3dArray& points = *input->m_points;
    const int n = points.length();
    // The polygon is drawn until its last vertex is given twice.
    if (n < 2 || !points[n - 1].isEqualTo(points[n - 2], AcGeContext::gTol)) return kStayState;
    points.removeLast();
    if (points.length() > 2) return ActionStretchDimBox::Perform(input);
    return kStayState;
}

ActionSelDimToStretch::ActionSelDimToStretch() : ActionSelEntity(L"DIMENSION", 0, 0, 0, 0) {}

// Accepts aligned, rotated and ordinate dimensions and asks for the value the dimension shall
// measure, showing the present one in brackets. A refused dimension resets the record and the
// chart stays in this state.
int ActionSelDimToStretch::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked != kNextState || input->m_ids->isEmpty()) {
        input->ClearPoints();
        return picked;
    }
    AcDbEntity* dim = nullptr;
    if (acdbOpenObject(dim, input->m_ids->first(), AcDb::kForRead) != Acad::eOk) {
        input->ResetAll();
        return kStayState;
    }
    if (AcDbAlignedDimension::cast(dim) || AcDbRotatedDimension::cast(dim) ||
        AcDbOrdinateDimension::cast(dim)) {
        dim->highlight();
        CorvaneEntityProtocols* proto = EngineProtocolsOf(dim);
        const double measured = proto ? proto->GetMeasuredValue(dim) : 0.0;
        const std::wstring prompt = L"\n" + DrafterText(50) + L" [" + ShortNumber(measured) + L"]: ";
        double value = measured;
        acedInitGet(0, nullptr);
        const int rc = acedGetReal(prompt.c_str(), &value);
        // Empty input does not take the default; a cancel goes on with it.
        if (rc != RTNONE && rc != RTERROR) {
            // A typed number arrives with RTNORM; the other codes let through here keep the
            // measured value.
            if (auto* record = dynamic_cast<InputDataStretchDim*>(input))
                record->m_targetValue = rc == RTNORM ? value : measured;
            // The highlight stays on until ActionStretchDimBox takes it off.
            dim->close();
            // The pick point has to go, because ActionStretchDimBox counts the points: two mean a
            // window.
            input->ClearPoints();
            return kNextState;
        }
        dim->unhighlight();
    }
    dim->close();
    // The user picks again: the refused dimension leaves the record.
    input->ResetAll();
    return kStayState;
}

// The two window corners and the two Jig points make up the four that ActionStretchBox expects.
StretchBoxChart::StretchBoxChart()
    : ChartAction(1, new InputData,
                  edit::States()
                      .Point(new Action, 45)
                      .Point(new ActionSelEntitiesBox, 46, new SamplerSelectRect)
                      .Jig(new Action, 47)
                      .Jig(new ActionStretchBox, 48)
                      .List()) {
    HighlightsPicks();
}

StretchPolyChart::StretchPolyChart()
    : ChartAction(1, new InputData,
                  edit::States()
                      .Point(new Action, 121)
                      .Point(new ActionSelEntitiesPoly, 122, new SamplerSelectPoly)
                      .Jig(new Action, 47)
                      .Jig(new ActionStretchBox, 48)
                      .List()) {
    HighlightsPicks();
}

// The record type matters: m_targetValue is kept in InputDataStretchDim, and ActionStretchDimBox
// merely resets another kind of record.
StretchDimBoxChart::StretchDimBoxChart()
    : ChartAction(1, new InputDataStretchDim,
                  edit::States()
                      .Pick(new ActionSelDimToStretch, 49)
                      .Point(new Action, 51)
                      .Point(new ActionStretchDimBox, 52, new SamplerSelectRect)
                      .List()) {
    HighlightsPicks();
}

StretchDimPolyChart::StretchDimPolyChart()
    : ChartAction(1, new InputDataStretchDim,
                  edit::States()
                      .Pick(new ActionSelDimToStretch, 49)
                      .Point(new Action, 123)
                      .Point(new ActionStretchDimPoly, 124, new SamplerSelectPoly)
                      .List()) {
    HighlightsPicks();
}
