// A test module beside drafter24: CVTESTCHART hands the current document's
// dispatcher a repeating chart of two point states, so that scripts drive the
// chart machine, the remembered chart and "cv last" from the command line.
#include <cstdio>
#include <string>

#include "AcApdrafterDocManagerReactor.h"
#include "ChartAction.h"
#include "CommandDispatcher.h"
#include "GetPointBase.h"
#include "ISList.h"
#include "InputData.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"

namespace {

// Asks for one point and appends it to the record in world coordinates.
class TestPointGetter : public GetPointBase {
public:
    explicit TestPointGetter(const wchar_t* prompt) : m_prompt(prompt) {}
    void Begin() override {}
    void End() override {}
    int Acquire(InputData* input) override {
        ads_point picked = {0, 0, 0};
        const int rc = acedGetPoint(nullptr, m_prompt, picked);
        if (rc == RTCAN) return kCancelled;
        if (rc != RTNORM) return kInputError;
        ads_point world = {0, 0, 0};
        acdbUcs2Wcs(picked, world, false);
        input->m_points->append(AcGePoint3d(world[0], world[1], world[2]));
        return kAccepted;
    }

private:
    const wchar_t* m_prompt;
};

// Prints the record's points, then empties it.
class TestReportAction : public Action {
public:
    int Perform(InputData* input) override {
        std::wstring line = L"\nTESTREC points=";
        bool first = true;
        for (const AcGePoint3d& p : *input->m_points) {
            wchar_t buf[128];
            std::swprintf(buf, 128, L"%ls%g,%g,%g", first ? L"" : L" ", p.x, p.y, p.z);
            line += buf;
            first = false;
        }
        line += L"\n";
        acutPrintf(L"%ls", line.c_str());
        input->ResetAll();
        return kNextState;
    }
};

ChartAction* MakeTestChart() {
    ISList states;
    states.Append(new ChartState{new TestPointGetter(L"\nTestpunkt 0: "), new Action});
    states.Append(new ChartState{new TestPointGetter(L"\nTestpunkt 1: "), new TestReportAction});
    return new ChartAction(1, new InputData, &states);
}

void TestChartCommand() {
    AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher()->RunChart(MakeTestChart());
}

class EngineTestApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acedRegCmds->addCommand(L"CVENGINETEST", L"CVTESTCHART", L"CVTESTCHART", ACRX_CMD_MODAL,
                                TestChartCommand);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acedRegCmds->removeGroup(L"CVENGINETEST");
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(EngineTestApp)
