// The symbol store: one group of the drawing written to a drawing file of
// its own, with a base point, in the folder used last (the registry's
// SymbolPath), proposed from the group's name.
#include "engine/groups/GroupCharts.h"

#include <string>

#include "GroupSteps.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/InputData.h"
#include "db/AcadErrorStatus.h"
#include "db/resbuf.h"
#include "ed/aced.h"

ActionDWGSymStore1::ActionDWGSymStore1() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionDWGSymStore1::Perform(InputData* input) {
    AcDbObjectId top;
    const int picked = grpsteps::PickTopGroup(*this, input, top);
    if (picked == kNextState) {
        // Only a group can be stored: anything else asks again, without the
        // file dialog.
        if (top.isNull()) {
            input->ResetAll();
            return kStayState;
        }
        GroupManager* groups = grpsteps::Groups();
        groups->HighlightGroup(top, true);
        groups->SetGroupChanged(top, GroupManager::kGroupPicked);
        input->m_ids->append(top);
        return kNextState;
    }
    if (picked == kStayState) input->ResetAll();
    return picked;
}

int ActionDWGSymStore2::Perform(InputData* input) {
    if (!input->m_points->isEmpty() && !input->m_ids->isEmpty()) {
        const AcGePoint3d base = input->m_points->last();
        const AcDbObjectId group = input->m_ids->last();
        GroupManager* groups = grpsteps::Groups();
        CvAcadDbConfig* config = TheConfigMgr();
        // Copied at once: the configuration's text buffer is shared.
        const std::wstring folder = grpsteps::Text(config ? config->GetCurSymbolPath() : nullptr);
        ACHAR* name = groups->GetGroupName(group);
        std::wstring proposal = folder;
        int flags = 17; // the proposal names a folder
        if (name && *name) {
            proposal = folder + name + L".dwg";
            flags = 1;
        }
        delete[] name;
        resbuf* result = nullptr;
        const int rc = acedGetFileNavDialog(DrafterText(152).c_str(), proposal.c_str(), L"dwg",
                                            L"CRVN:SaveSymbol", flags, &result);
        if (rc == RTNORM && result && result->restype == RTSTR && result->resval.rstring) {
            const std::wstring file = result->resval.rstring;
            const Acad::ErrorStatus es = groups->StoreDWGSym(group, base, file.c_str());
            if (es == Acad::eOk) {
                // The folder used last is proposed next time.
                if (config) config->SetCurSymbolPath(file.c_str());
            } else {
                // As the cut reports a failed write: a read-only file in words.
                const std::wstring reason =
                    es == Acad::eNotAllowed ? DrafterText(335) : grpsteps::Text(acadErrorStatusText(es));
                const std::wstring text = DrafterText(334) + L"\n" + reason;
                acedAlert(text.c_str());
            }
        } else {
            groups->HighlightGroup(group, false);
        }
        if (result) acutRelRb(result);
    }
    input->ResetAll();
    return kNextState;
}

DWGSymStoreChart::DWGSymStoreChart()
    : ChartAction(
          1, new InputData,
          grpsteps::StateList().Pick(new ActionDWGSymStore1, 147).Jig(new ActionDWGSymStore2, 148).List()) {}
