/*
 * Provides four small charts, each with a single state that has the user pick entities and then
 * runs one action on them: exploding a multiline, showing the properties, setting entity scales or
 * taking over a scale. Each action first lets ActionSelEntity::Perform do the pick and goes to
 * work only if that returns kNextState with ids in the shared InputData record. The returned code
 * then tells the chart whether to go on, ask again or end. Three of the actions empty the record
 * afterwards, so that a repeating chart starts its next round without old ids.
 */
#include "engine/input/EntityScale.h"
#include "engine/input/SelectionCharts.h"

#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/input/GetPoint.h"
#include "cvacaddb/GroupManager.h"
#include "common/ISList.h"
#include "engine/core/InputData.h"
#include "engine/core/RequestTable.h"
#include "engine/input/Sampler.h"
#include "db/AcDbEntity.h"
#include "db/AcDbMline.h"
#include "db/resbuf.h"
#include "ed/aced.h"

namespace {

// The one state of these charts, in a list of the caller's for the time of
// the chart's construction: the entity pick with a plain sampler and the
// catalogue prompt, then the action.
class OneState {
public:
    OneState(int prompt, Action* action) {
        m_list.Append(new ChartState{new GetEntities(new Sampler(0), DrafterText(prompt).c_str()), action});
    }
    ISList* List() { return &m_list; }

private:
    ISList m_list;
};

void Unhighlight(AcDbEntity* ent) {
    ent->unhighlight();
}

} // namespace

// ---------------------------------------------------------------- actions

ActionDestroyMLine::ActionDestroyMLine() : ActionSelEntity(L"MLINE", 1, 0, 0, 0) {}

// Returns the pick's own result even after a no or a failed explode, so the repeating chart simply
// goes on to the next pick.
int ActionDestroyMLine::Perform(InputData* input) {
    const int result = ActionSelEntity::Perform(input);
    AcDbMline* mline = nullptr;
    if (result == kNextState && input->m_ids->length() == 1 &&
        acdbOpenObject(mline, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
        // The question comes first, so write access is requested only after a yes.
        if (!AskYesNo(312, 1) || mline->upgradeOpen() != Acad::eOk) {
            Unhighlight(mline);
        } else {
            AcDbVoidPtrArray parts;
            // explode hands over new objects that are in no database yet, so each one must be
            // either appended or deleted below.
            if (mline->explode(parts) == Acad::eOk) {
                AcadDb* adb = TheAcadDb();
                GroupManager* groups = TheGroupMgr();
                CorvaneEntityProtocols* mlineProto = EngineProtocolsOf(mline);
                for (void* part : parts) {
                    auto* ent = AcDbEntity::cast(static_cast<AcRxObject*>(part));
                    if (!ent) {
                        delete static_cast<AcRxObject*>(part);
                        continue;
                    }
                    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) proto->InitNewEntity(ent);
                    AcDbObjectId id;
                    if (adb->AppendEntity(id, ent, true) != Acad::eOk) {
                        delete ent;
                        continue;
                    }
                    // The database reactor lists what lands in model space;
                    // listed once is enough.
                    if (groups->GetLastNewEntity() != id) groups->AddToNewEntities(id);
                }
                // The group is read before the erase, and the parts join it first; without
                // protocols the id stays null.
                const AcDbObjectId record = mlineProto ? mlineProto->GetEntityGroup(mline) : AcDbObjectId();
                groups->AddNewEntitiesToGroup(record);
                adb->EraseEntity(mline, false);
            }
        }
        mline->close();
    }
    // The pick adds to the id list, so a leftover id would make the next round fail the test for
    // exactly one.
    input->ResetAll();
    return result;
}

ActionPropEnt::ActionPropEnt() : ActionSelEntity(L"", 0, 1, 0, 0) {}

int ActionPropEnt::Perform(InputData* input) {
    int result = ActionSelEntity::Perform(input);
    if (result == kNextState && !input->m_ids->isEmpty()) {
        ads_name set = {0, 0};
        // With two null arguments acedSSAdd creates an empty set; the calls in the loop add to
        // that same set.
        if (acedSSAdd(nullptr, nullptr, set) == RTNORM) {
            for (const AcDbObjectId& id : *input->m_ids) {
                ads_name ent = {0, 0};
                if (acdbGetAdsName(ent, id) == Acad::eOk) acedSSAdd(ent, set, set);
            }
            Adesk::Int32 n = 0;
            // Ids without an ads_name were skipped, so the set may be empty; then no command runs
            // and the pick's result stands.
            if (acedSSLength(set, &n) == RTNORM && n > 0) {
                acedSSSetFirst(set, set);
                acedCommandS(RTSTR, L"_PROPERTIES", RTNONE);
                // Ends the chart although its repeat flag is 1; otherwise it would ask for another
                // selection right after the command.
                result = kAbortChart;
            }
            acedSSFree(set);
        }
    }
    input->ResetAll();
    return result;
}

ActionScaleEnt::ActionScaleEnt() : ActionSelEntity(L"", 1, 1, 0, 0) {}

int ActionScaleEnt::Perform(InputData* input) {
    const int result = ActionSelEntity::Perform(input);
    if (result == kNextState && !input->m_ids->isEmpty()) {
        std::vector<AcDbEntity*> opened;
        opened.reserve(static_cast<std::size_t>(input->m_ids->length()));
        // The scales of the suite; an entity the host drew has none to differ.
        double reference = 0.0;
        bool mixed = false;
        for (int i = 0; i < input->m_ids->length(); ++i) {
            AcDbEntity* ent = nullptr;
            // The entities stay open for write while the prompt is up, until the last loop closes
            // them; one that cannot be opened, for instance on a locked layer, is left out.
            if (acdbOpenObject(ent, (*input->m_ids)[i], AcDb::kForWrite) != Acad::eOk) continue;
            const double scale = SuiteScaleOf(ent);
            // The first nonzero scale is the reference. Scales 1 and 2 give mixed, and the prompt
            // shows text 138 instead of a number.
            if (reference == 0.0)
                reference = scale;
            else if (ScalesDiffer(scale, reference))
                mixed = true;
            opened.push_back(ent);
        }
        if (reference == 0.0) reference = 1.0;
        const std::wstring prompt =
            L"\n" + DrafterText(137) + L" <" + (mixed ? DrafterText(138) : ShortNumber(reference)) + L">: ";
        double value = 0.0;
        // Empty or cancelled: the scales stay; a scale out of range is asked again.
        const bool change = AskScale(prompt.c_str(), 0, &value) == RTNORM;
        // Runs without a change too, because each opened entity still has to be closed.
        for (AcDbEntity* ent : opened) {
            if (change) {
                if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) proto->SetEntityScale(ent, value);
            }
            if (ent->downgradeOpen() == Acad::eOk) Unhighlight(ent);
            ent->close();
        }
    }
    input->ResetAll();
    return result;
}

ActionSetScale::ActionSetScale()
    : ActionSelEntity(L"LINE,POLYLINE,LWPOLYLINE,ARC,CIRCLE,ELLIPSE,SPLINE,TEXT,MTEXT", 0, 0, 0, 0) {}

// Leaves the ids in the record; the chart runs just once, so no later round meets them.
int ActionSetScale::Perform(InputData* input) {
    const int result = ActionSelEntity::Perform(input);
    if (result == kNextState && input->m_ids->length() == 1) TakeEntityScale(input->m_ids->first());
    return result;
}

// ---------------------------------------------------------------- charts

DestroyMLineChart::DestroyMLineChart()
    : ChartAction(1, new InputData, OneState(311, new ActionDestroyMLine).List()) {}

// The work-list service builds this chart for its code 5.
PropEntChart::PropEntChart() : ChartAction(1, new InputData, OneState(136, new ActionPropEnt).List()) {}

// The work-list service builds this chart for its code 6.
ScaleEntChart::ScaleEntChart() : ChartAction(1, new InputData, OneState(139, new ActionScaleEnt).List()) {}

// The flag 0 makes this chart run once, where the 1 of the other three repeats it until an abort.
SetScaleChart::SetScaleChart() : ChartAction(0, new InputData, OneState(140, new ActionSetScale).List()) {}

void RegisterSelectionCharts() {
    RegisterChart(SetScaleChart::kSubId, NewChart<SetScaleChart>);
    RegisterChart(DestroyMLineChart::kSubId, NewChart<DestroyMLineChart>);
}
