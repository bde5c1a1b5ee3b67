// Cutting out: what lies inside a window or polygon is copied into the work
// list as temporary entities (entities inside whole, crossing curves by their
// inside pieces) and written with a base point to the cut-and-paste drawing;
// the list cut writes the work list as it is.
#include <unordered_set>

#include "GroupSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CurvePieces.h"
#include "cvacaddb/SelectionSet.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/groups/WorkListCharts.h"
#include "engine/input/Sampler.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbIdMapping.h"
#include "db/AcadErrorStatus.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

namespace {

// The catalogue's text of an empty work list.
constexpr int kCutEmptyList = 154;

// While one lives, appended entities become temporary entities and
// selections do not take whole groups; both come back when it dies, also
// when an exception leaves the cut.
class CloneToTemporaries {
public:
    explicit CloneToTemporaries(AcadDb* adb) : m_adb(adb) {
        m_adb->SetToTmpEnts(true);
        if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite)) {
            m_groupMode = vars->GetGroupMode(false);
            vars->SetGroupMode(0, true);
        }
    }
    ~CloneToTemporaries() {
        if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite))
            vars->SetGroupMode(m_groupMode != 0 ? 1 : 0, true);
        m_adb->SetToTmpEnts(false);
    }
    CloneToTemporaries(const CloneToTemporaries&) = delete;
    CloneToTemporaries& operator=(const CloneToTemporaries&) = delete;

private:
    AcadDb* m_adb;
    Adesk::Int16 m_groupMode = 0;
};

// The point that decides whether a piece lies inside: the piece's own mid
// point, else its curve's point at the middle parameter.
bool PieceMidPoint(AcDbEntity* piece, AcGePoint3d& mid) {
    AcGePoint3d onPerpendicular;
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(piece))
        if (proto->GetMidPerpendicular(piece, mid, onPerpendicular) == Acad::eOk) return true;
    AcDbCurve* curve = AcDbCurve::cast(piece);
    double start = 0.0;
    double end = 0.0;
    return curve && curve->getStartParam(start) == Acad::eOk && curve->getEndParam(end) == Acad::eOk &&
           curve->getPointAtParam((start + end) / 2, mid) == Acad::eOk;
}

} // namespace

int ActionBoxCut::Perform(InputData* input) {
    AcadDb* adb = TheAcadDb();
    if (adb && input->m_points->length() == 2) {
        const AcGePoint3d p1 = (*input->m_points)[0];
        const AcGePoint3d p2 = (*input->m_points)[1];
        const AcGeVector3d across = adb->GetUcsNormal().perpVector();
        AcGePoint3dArray polygon;
        polygon.append(p1);
        polygon.append(adb->GetOrthoPoint(p1, p2, across));
        polygon.append(p2);
        polygon.append(adb->GetOrthoPoint(p2, p1, across));
        CutOut(polygon);
    }
    input->ResetAll();
    return kNextState;
}

int ActionPolyCut::Perform(InputData* input) {
    AcGePoint3dArray& points = *input->m_points;
    const int n = points.length();
    if (n < 2 || !points[n - 1].isEqualTo(points[n - 2], AcGeContext::gTol)) return kStayState;
    points.removeLast();
    if (points.length() > 2) {
        const AcGePoint3dArray polygon = points;
        CutOut(polygon);
    }
    input->ResetAll();
    return kNextState;
}

void ActionBoxCut::CutOut(const AcGePoint3dArray& polygonIn) {
    AcadDb* adb = TheAcadDb();
    AcDbDatabase* db = adb ? adb->GetAcDbDatabase() : nullptr;
    if (!db) return;
    AcGePoint3dArray polygon = polygonIn;

    SelectionSet crossingSet(L'C');
    crossingSet.SelectByPoly(polygon);
    SelectionSet insideSet(L'W');
    insideSet.SelectByPoly(polygon);
    const AcDbObjectIdArray inside = *insideSet.GetEntities();
    std::unordered_set<AcDbObjectId> insideIds(inside.begin(), inside.end());
    AcDbObjectIdArray crossing;
    for (const AcDbObjectId& id : *crossingSet.GetEntities())
        if (insideIds.find(id) == insideIds.end()) crossing.append(id);

    {
        CloneToTemporaries temporaries(adb);
        if (!inside.isEmpty()) {
            AcDbIdMapping map;
            db->deepCloneObjects(inside, db->modelSpaceId(), map, false);
        }
    }

    AcDbVoidPtrArray pieces;
    {
        AcDb2dPolyline boundary(AcDb::k2dSimplePoly, polygon, 0.0, Adesk::kTrue, 0.0, 0.0, nullptr);
        for (const AcDbObjectId& id : crossing) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            AcGePoint3dArray points;
            boundary.intersectWith(ent, AcDb::kOnBothOperands, points);
            const int from = pieces.length();
            if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent))
                proto->SplitAtPoints(ent, points, pieces);
            // A piece keeps the entity's scale and the rest of its data.
            for (int i = from; i < pieces.length(); ++i)
                if (auto* piece = AcDbEntity::cast(static_cast<AcRxObject*>(pieces[i])))
                    CvKeepEntityData(ent, piece);
            ent->close();
        }
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(&boundary)) proto->FreeVertexObjects(&boundary);
    }

    for (void* p : pieces) {
        auto* obj = static_cast<AcRxObject*>(p);
        AcDbEntity* piece = obj ? AcDbEntity::cast(obj) : nullptr;
        AcGePoint3d mid;
        if (!piece || !PieceMidPoint(piece, mid) || !adb->IsInside(polygon, mid)) {
            delete obj;
            continue;
        }
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(piece)) {
            proto->RemoveAllPersistentReactors(piece);
            proto->AdjustLinetypeScale(piece);
        }
        AcDbObjectId id;
        if (adb->AppendEntity(id, piece, true) != Acad::eOk) {
            delete piece;
            continue;
        }
        adb->AddToTmpEntities(id);
    }
    adb->AddTmpEntitiesToWorkList();
    grpsteps::Redraw();
    adb->HighlightWorkList(true);
}

int ActionListCut::Perform(InputData* input) {
    AcadDb* adb = TheAcadDb();
    if (adb && input->m_points->length() == 1) {
        AcDbObjectIdArray* list = adb->GetWorkListEntities();
        if (!list || list->isEmpty()) {
            acedAlert(grpsteps::Prompt(kCutEmptyList));
        } else {
            AcDbObjectIdArray ids = *list;
            adb->AppendAssocObjIds(ids);
            std::wstring name;
            if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead))
                name = grpsteps::Text(vars->GetCandPName(true));
            // Written as seen in the current UCS, as a symbol is: the paste
            // lays it into the UCS it is placed in, where and as it was cut.
            const Acad::ErrorStatus status =
                adb->WblockWithPreview(ids, input->m_points->first(), name.c_str(), true);
            if (status != Acad::eOk) grpsteps::AlertWriteFailure(status);
        }
        grpsteps::EmptyWorkList();
    }
    input->ResetAll();
    return kAbortChart;
}

BoxCutChart::BoxCutChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Point(new Action, 155)
                      .Point(new ActionBoxCut, 156, new SamplerSelectRect)
                      .Jig(new ActionListCut, 153)
                      .List()) {
    if (AcadDb* adb = TheAcadDb()) adb->ClearWorkList(false);
}

PolyCutChart::PolyCutChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Point(new Action, 157)
                      .Point(new ActionPolyCut, 158, new SamplerSelectPoly)
                      .Jig(new ActionListCut, 153)
                      .List()) {
    if (AcadDb* adb = TheAcadDb()) adb->ClearWorkList(false);
}

ListCutChart::ListCutChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Jig(new ActionListCut, 153).List()) {}
