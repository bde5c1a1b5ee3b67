/*
 * Small steps that the direct services run around their own work: redraw and highlight, filling
 * the pick-first set, handing charts to the dispatcher and checking ids that arrive as text. Chart
 * calls pass ownership on, so a chart or its record may be used afterwards only while the
 * dispatcher still holds it. RunCommandList likewise consumes its list.
 */
#include "ServiceSteps.h"

#include <unordered_set>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "engine/core/ChartAction.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/InputData.h"

namespace svcsteps {

void Redraw() {
    acedCommandS(RTSTR, L"_redraw", RTNONE);
}

void HighlightWorkList() {
    if (AcadDb* db = TheAcadDb()) db->HighlightWorkList(true);
}

bool SelectModeOn() {
    return TheCorvaneVars(AcDb::kForRead)->GetSelectMode(true) != 0;
}

void RunChart(CommandDispatcher* dispatcher, ChartAction* chart) {
    if (dispatcher)
        dispatcher->RunChart(chart);
    else
        delete chart;
}

int RunChartPath(CommandDispatcher* dispatcher, ChartAction* chart) {
    acedSSSetFirst(nullptr, nullptr);
    if (!chart) {
        acedAlert(L"Not implemented yet");
        return 1;
    }
    RunChart(dispatcher, chart);
    return 1;
}

int RunChartPath(CommandDispatcher* dispatcher, ServiceChart kind) {
    acedSSSetFirst(nullptr, nullptr);
    return RunChartPath(dispatcher, NewServiceChart(kind));
}

void RunSymbolChart(CommandDispatcher* dispatcher, InputDataSymbol* input) {
    ChartAction* chart = NewSymbolChart(input);
    if (!chart) {
        // No chart took the record over, so it is still owned here and must be deleted.
        delete input;
        acedAlert(L"Not implemented yet");
        return;
    }
    PlaceSymbol(dispatcher, chart, input);
}

// The order of the tests after the run matters: without a dispatcher the chart is already deleted,
// and the record is read only once the dispatcher is seen to still remember this chart.
void PlaceSymbol(CommandDispatcher* dispatcher, ChartAction* chart, InputDataSymbol* input) {
    RunChart(dispatcher, chart);
    // The chart ends only when cancelled; the dispatcher keeps it as the
    // repeating chart. The record's flag is still 0 before the first drop.
    if (dispatcher && dispatcher->GetRepeatChart() == chart && input->m_copyFlag == 0)
        dispatcher->DropRepeatChart();
}

bool PickFirstFromWorkList(const AcDbObjectIdArray& ids) {
    ads_name set = {0, 0};
    // With two null names the host creates an empty set, which the loop then extends in place.
    if (acedSSAdd(nullptr, nullptr, set) != RTNORM) return false;
    for (int i = 0; i < ids.length(); ++i) {
        ads_name name = {0, 0};
        if (acdbGetAdsName(name, ids[i]) == Acad::eOk) acedSSAdd(name, set, set);
    }
    Adesk::Int32 length = 0;
    // An empty set leaves the current pick-first set as it was, and the result is still true.
    if (acedSSLength(set, &length) == RTNORM && length > 0) acedSSSetFirst(set, set);
    acedSSFree(set);
    return true;
}

bool RunCommandList(resbuf* list) {
    if (!list) return false;
    acedCmdS(list);
    acutRelRb(list);
    return true;
}

AcDbObjectIdArray TopGroupsOf(const AcDbObjectIdArray& entities) {
    AcDbObjectIdArray kept;
    GroupManager* groups = TheGroupMgr();
    if (!groups) return kept;
    const AcDbObjectId root = groups->GetRootGroupDictId();
    std::unordered_set<AcDbObjectId> seen;
    for (int i = 0; i < entities.length(); ++i) {
        const AcDbObjectId top = groups->GetTopGroup(entities[i]);
        if (top.isNull() || top == root) continue;
        // The insert reports whether the id is new, so tops A, B, A yield A, B.
        if (seen.insert(top).second) kept.append(top);
    }
    return kept;
}

AcDbObjectId ParseIdArgument(const wchar_t* text, IdKind kind) {
    const unsigned long long value = ParseHexToken(text);
    // 0 stands for unreadable text, so a typed "0" is refused too.
    if (value == 0) return AcDbObjectId::kNull;
    // A typed request can carry any number: only a live object of this
    // drawing of the kind the code works on is taken.
    const AcDbObjectId id = AcDbObjectId::fromOldId(static_cast<Adesk::IntDbId>(value));
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (id.isNull() || !id.isValid() || id.isErased() || !db || id.database() != db)
        return AcDbObjectId::kNull;
    if (kind == IdKind::kBlockReference) {
        AcDbBlockReference* ref = nullptr;
        // The typed open is the class check: it fails for an object that is not a block reference.
        if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return AcDbObjectId::kNull;
        ref->close();
        return id;
    }
    GroupManager* groups = TheGroupMgr();
    AcDbDictionary* dict = nullptr;
    if (!groups || acdbOpenObject(dict, id, AcDb::kForRead) != Acad::eOk) return AcDbObjectId::kNull;
    // The root dictionary is accepted by its id, before the group test is asked.
    const bool inTree = id == groups->GetRootGroupDictId() || groups->IsAGroupDict(dict) != 0;
    dict->close();
    return inTree ? id : AcDbObjectId::kNull;
}

} // namespace svcsteps
