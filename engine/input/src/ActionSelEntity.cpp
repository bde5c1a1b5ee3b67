/*
 * Turns points or user picks into entity ids, appended to the same InputData record the points
 * came from, and returns a state code that says whether to go on, stay or abort. Perform works
 * either from the record's last point or from an interactive selection that shows the active
 * sampler's prompt, while the box and polygon variants read corners collected earlier. A single
 * pick can also change the drawing's scale, which TakeEntityScale reads from the picked entity.
 * PostProcessNewEntities is the other end of the job: it gives newly created entities their
 * properties and hands them to their group.
 */
#include "engine/input/ActionSelEntity.h"

#include <cmath>

#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "cvacaddb/AcadDb.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineUtilities.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "GetLogicalPointGeometry.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

namespace {

// The prompt of the sampler of the state that asked last; null without one.
const wchar_t* ActiveSamplerPrompt() {
    AcApdrafterDocManagerReactor* docs = AcApdrafterDocManagerReactor::Instance();
    CommandDispatcher* dispatcher = docs ? docs->GetCurrentDispatcher() : nullptr;
    Sampler* sampler = dispatcher ? dispatcher->GetActiveSampler() : nullptr;
    return sampler ? sampler->GetPrompt() : nullptr;
}

// An id that cannot be opened is passed over, so one bad id does not stop a loop over many.
void Highlight(const AcDbObjectId& id, bool on) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    if (on)
        ent->highlight();
    else
        ent->unhighlight();
    ent->close();
}

} // namespace

// An entity without the suite's scale (another program drew it), or with one
// that nothing can divide by (0, negative, not finite: a damaged drawing),
// leaves the drawing's scale as it is.
void ActionSelEntity::TakeEntityScale(const AcDbObjectId& id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    const double scale = lpgeo::StoredEntityScale(ent);
    ent->close();
    if (!std::isfinite(scale) || scale <= 0.0) return;
    // The variables are opened for write only when the scale really differs, so picking an entity
    // of the current scale modifies nothing.
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead); !vars || vars->GetScale(true) == scale) return;
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite)) vars->SetScale(scale, true);
}

ActionSelEntity::ActionSelEntity() : ActionSelEntity(L"", 0, 0, 0, 0) {}

ActionSelEntity::ActionSelEntity(const wchar_t* filter, int highlight, int multiple, int wholeGroups,
                                 int keepPickPoint)
    : m_filter(filter), m_highlight(highlight), m_wholeGroups(wholeGroups), m_keepPickPoint(keepPickPoint),
      m_multiple(multiple) {}

ActionSelEntity::~ActionSelEntity() {
    delete m_preselected;
}

// Only the first call allocates; a later call with another n keeps the first size. The array
// starts empty, and m_preselectedRoom (at least 1) also serves Perform as the minimum count of a
// point selection.
void ActionSelEntity::ReservePreselected(int n) {
    if (m_preselected) return;
    m_preselectedRoom = n > 0 ? n : 1;
    m_preselected = new AcDbObjectIdArray(m_preselectedRoom, 1);
}

// k counts from 1: k = 1 takes index 0, and a k outside the filled part does nothing.
void ActionSelEntity::UsePreselected(InputData* input, int k) {
    if (!m_preselected || k < 1 || m_preselected->length() < k) return;
    const AcDbObjectId id = (*m_preselected)[k - 1];
    input->m_ids->append(id);
    if (m_highlight) Highlight(id, true);
}

int ActionSelEntity::Perform(InputData* input) {
    int result = kNextState;
    // A state that took no point (select mode on, Enter) selects nothing.
    if (!(input->m_selectAtPoint && input->m_points->isEmpty())) {
        SelectionSet selection;
        if (m_filter && *m_filter) selection.SetEntityFilter(m_filter);
        selection.SetGroupSelectAll(m_groupSelectAll);
        AcDbObjectIdArray picked;
        if (input->m_selectAtPoint) {
            const AcGePoint3d point = input->m_points->last();
            const int minCount = m_preselected ? m_preselectedRoom : 1;
            selection.SelectByPoint(point, minCount);
            const AcDbObjectId closest = selection.GetClosestEntity(point, m_preselected);
            // A null id stays out of the array, so that an empty array means a miss below.
            if (!closest.isNull()) picked.append(closest);
        } else {
            const int rc = selection.SelectByUser(m_multiple, ActiveSamplerPrompt());
            // The record keeps its points: the chart ends as cancelled.
            if (rc != RTNORM && rc != RTERROR) return kAbortChart;
            picked.append(*selection.GetEntities());
            if (!m_multiple) {
                // A single pick that yields several entities is ambiguous and counts as a miss:
                // two hits empty the array and the result is kStayState.
                if (picked.length() > 1) picked.removeAll();
                // Only a pick that found something has a pick point; a miss
                // leaves no stale point behind.
                if (m_keepPickPoint && !picked.isEmpty())
                    input->m_points->append(selection.GetLastPickPoint());
            }
        }
        if (picked.isEmpty()) {
            result = kStayState;
        } else {
            if (!m_multiple) TakeEntityScale(picked[0]);
            if (m_wholeGroups) {
                // The manager replaces its output with the picks while
                // grouping is off: collect apart and append.
                AcDbObjectIdArray expanded;
                if (GroupManager* groups = TheGroupMgr()) groups->GetGroupEntities(picked, expanded, false);
                input->m_ids->append(expanded);
            } else {
                input->m_ids->append(picked);
            }
            if (m_highlight) {
                // This runs over all ids of the record, so those that earlier states collected are
                // highlighted again too.
                for (const AcDbObjectId& id : *input->m_ids)
                    Highlight(id, true);
            }
            result = kNextState;
        }
    }
    // Points go after a miss as well, so a state that stays does not find its old point again.
    if (!m_keepPickPoint) input->ClearPoints();
    return result;
}

int ActionSelEntitiesBox::Perform(InputData* input) {
    // The box needs exactly its two corners; with any other count the chart goes on with nothing
    // selected. An empty box is accepted too, unlike an empty pick in ActionSelEntity.
    if (input->m_points->length() != 2) return kNextState;
    SelectionSet selection;
    selection.SelectByBox((*input->m_points)[0], (*input->m_points)[1]);
    input->m_ids->append(*selection.GetEntities());
    selection.HighlightEntities();
    return kNextState;
}

int ActionSelEntitiesPoly::Perform(InputData* input) {
    AcGePoint3dArray& points = *input->m_points;
    const int n = points.length();
    // The count is tested first, because the comparison reads the last two vertices.
    if (n < 2 || !points[n - 1].isEqualTo(points[n - 2], AcGeContext::gTol)) return kStayState;
    // The same vertex twice closes the polygon.
    points.removeLast();
    // A, B, C, C leaves three vertices and selects. A, B, B leaves only two, so the state stays
    // and the next vertex continues from A, B.
    if (points.length() <= 2) return kStayState;
    SelectionSet selection;
    selection.SelectByPoly(points);
    input->m_ids->append(*selection.GetEntities());
    selection.HighlightEntities();
    return kNextState;
}

// Returns the number of ids collected, including those that could not be opened and were skipped.
int PostProcessNewEntities() {
    GroupManager* groups = TheGroupMgr();
    if (!groups) return 0;
    AcDbObjectIdArray created;
    groups->GetNewEntities(created);
    AcadDb* adb = TheAcadDb();
    for (const AcDbObjectId& id : created) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
        // In this mode the drawing's current color, layer, linetype, linetype scale and lineweight
        // replace the entity's own; the true argument extends each to subentities. It happens
        // before InitNewEntity, which therefore meets the entity with these properties set.
        if (vars && vars->GetPropMode(true) != 0) {
            const AcDbDatabase* db = ent->database();
            ent->setColor(db->cecolor(), true);
            ent->setLayer(db->clayer(), true);
            ent->setLinetype(db->celtype(), true);
            ent->setLinetypeScale(db->celtscale(), true);
            ent->setLineWeight(db->celweight(), true);
        }
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) proto->InitNewEntity(ent);
        adb->RegisterCreatedEntity(ent);
        ent->close();
    }
    // This waits until the loop has closed every entity it opened.
    groups->AddNewEntitiesToActualGroup(false);
    return created.length();
}
