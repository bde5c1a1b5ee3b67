// Draw order of whole groups: to the top, to the back, directly above or
// under another group. The group manager moves the entities in the
// drawing's sort table; the host is made to sort by it.
#include "engine/groups/GroupCharts.h"

#include "GroupSteps.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "ed/aced.h"

ActionChangeDrawOrder::ActionChangeDrawOrder(std::int32_t mode) : ActionSelEntity(L"", 0, 0, 0, 0) {
    m_orderMode = mode;
}

int ActionChangeDrawOrder::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    AcDbObjectIdArray& ids = *input->m_ids;
    if (picked == kNextState && !ids.isEmpty()) {
        // The group picked first was highlighted whole; the reference pick is not.
        for (int i = 0; i + 1 < ids.length(); ++i)
            grpsteps::HighlightEntity(ids[i], false);
        // Every object type sorted by the sort table; set once and left so.
        const int sortents = ShortVar(L"SORTENTS", 127);
        if ((sortents & 127) != 127) SetShortVar(L"SORTENTS", static_cast<short>(sortents | 127));
        const AcDbObjectId moved = ids.first();
        const AcDbObjectId reference = ids.length() >= 2 ? ids.last() : AcDbObjectId();
        grpsteps::Groups()->ChangeDrawOrder(moved, reference, m_orderMode == 1);
        ads_regen();
    }
    input->ResetAll();
    return picked;
}

BringToTopChart::BringToTopChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionChangeDrawOrder(0), 212).List()) {}
SendToBackChart::SendToBackChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionChangeDrawOrder(1), 214).List()) {}
BringAboveObjectChart::BringAboveObjectChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Pick(new ActionSelEntity(L"", 1, 0, 1, 0), 212)
                      .Pick(new ActionChangeDrawOrder(0), 277)
                      .List()) {}
SendUnderObjectChart::SendUnderObjectChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Pick(new ActionSelEntity(L"", 1, 0, 1, 0), 214)
                      .Pick(new ActionChangeDrawOrder(1), 278)
                      .List()) {}
