#include "engine/core/CommandDispatcher.h"

#include <algorithm>
#include <vector>

#include "engine/core/ChartAction.h"
#include "engine/core/RequestTable.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/DirectAction.h"
#include "engine/core/EngineUtilities.h"
#include "cvacaddb/GroupManager.h"
#include "LegacyRequests.h"
#include "ed/aced.h"

// Slot 0 stays empty; slots 1 to 8 serve ExeId 1001 to 1008.
static_assert(CommandDispatcher::kServiceSlots == EngineRequest::kLastService - EngineRequest::kChart + 1);

namespace {

constexpr const wchar_t* kNotImplemented = L"Not implemented yet";

void ClearPickFirst() {
    acedSSSetFirst(nullptr, nullptr);
}

// The select mode of the current drawing; 0 lets the pick-first set serve.
int SelectMode() {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, nullptr, true);
    return vars ? vars->GetSelectMode(true) : 1;
}

// The dispatchers alive, one per open document, for ForgetSampler.
std::vector<CommandDispatcher*>& LiveDispatchers() {
    static std::vector<CommandDispatcher*> live;
    return live;
}

} // namespace

int DirectAction::Execute(int, const wchar_t*) {
    return kDone;
}

CommandDispatcher::CommandDispatcher() {
    // One service per slot 1 to 8 from the request table, as the families
    // registered them at start-up; an empty slot answers like a service
    // without the code.
    m_services = new DirectAction*[kServiceSlots]();
    for (int slot = 1; slot < kServiceSlots; ++slot)
        m_services[slot] = CreateService(EngineRequest::kChart + slot, this);
    LiveDispatchers().push_back(this);
}

CommandDispatcher::~CommandDispatcher() {
    std::vector<CommandDispatcher*>& live = LiveDispatchers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    delete m_currentChart;
    if (m_repeatChart != m_currentChart) delete m_repeatChart;
    for (int i = 0; i < kServiceSlots; ++i)
        delete m_services[i];
    delete[] m_services;
}

void CommandDispatcher::ForgetSampler(const Sampler* sampler) {
    if (!sampler) return;
    for (CommandDispatcher* dispatcher : LiveDispatchers())
        if (dispatcher->m_activeSampler == sampler) dispatcher->m_activeSampler = nullptr;
}

DirectAction* CommandDispatcher::GetService(int slot) const {
    return slot >= 1 && slot < kServiceSlots ? m_services[slot] : nullptr;
}

void CommandDispatcher::SetService(int slot, DirectAction* service) {
    if (slot < 1 || slot >= kServiceSlots) {
        delete service;
        return;
    }
    delete m_services[slot];
    m_services[slot] = service;
}

void CommandDispatcher::Dispatch(int exeId, int subId, const wchar_t* args) {
    using namespace EngineRequest;
    if (exeId < kChart) {
        if (!FindLegacyRequest(exeId, subId, exeId, subId) || exeId < kChart) {
            acedAlert(kNotImplemented);
            return;
        }
    }
    if (!(exeId == kAcadDb && subId == kSymbolInsertionSubId)) {
        if (GroupManager* groups = TheGroupMgr(nullptr)) groups->AddNewEntitiesToActualGroup(false);
    }
    if (exeId == kChart) {
        if (IsResetSubId(subId)) ResetRepeatChart();
        // A chart may ask a value before its first state (the polygon's
        // sides, a distance, a radius): a cancel there ends it unrun.
        PromptCancelled() = false;
        m_currentChart = CreateChart(subId);
        const bool cancelled = PromptCancelled();
        PromptCancelled() = false;
        if (m_currentChart && cancelled) {
            delete m_currentChart;
            m_currentChart = nullptr;
            m_repeatOpen = false;
            ClearPickFirst();
            return;
        }
        if (!m_currentChart) acedAlert(kNotImplemented);
        if (SelectMode() != 0 || !IsPickFirstSubId(subId)) ClearPickFirst();
        // A request that failed brings back nothing.
        if (!m_currentChart) return;
        m_chartArgs = args ? args : L"";
        RunCurrentChart();
        m_chartArgs.clear();
        return;
    }
    if (exeId <= kLastService) {
        DirectAction* service = m_services[exeId - kChart];
        PromptCancelled() = false;
        const int result = service ? service->Execute(subId, args ? args : L"") : DirectAction::kNoSuchCode;
        if (result == DirectAction::kNoSuchCode) acedAlert(kNotImplemented);
        // A request the user cancelled at one of its prompts resumes nothing,
        // and neither does one that failed.
        const bool cancelled = PromptCancelled();
        PromptCancelled() = false;
        if (result == DirectAction::kDone && !cancelled) Resume();
        return;
    }
    acedAlert(kNotImplemented);
}

std::wstring CommandDispatcher::TakeChartArgs() {
    std::wstring args;
    args.swap(m_chartArgs);
    return args;
}

void CommandDispatcher::RunChart(ChartAction* chart) {
    if (!chart) return;
    // A service may hand over a chart while a chart of this dispatcher runs
    // (never in this system's flows); that chart is then not lost.
    ChartAction* outer = m_currentChart;
    m_currentChart = chart;
    RunCurrentChart();
    m_currentChart = outer;
}

void CommandDispatcher::RunCurrentChart() {
    ChartAction* chart = m_currentChart;
    if (chart->RepeatFlag() == 1 && m_repeatChart != chart) {
        delete m_repeatChart;
        m_repeatChart = chart;
    }
    chart->Run();
    m_currentChart = nullptr;
    if (chart == m_repeatChart) {
        NoteRepeatRun(chart);
        return;
    }
    delete chart;
    // Another chart's request takes the remembered chart's place: a later
    // service brings it back no more ("CV last" still continues it).
    m_repeatOpen = false;
}

void CommandDispatcher::NoteRepeatRun(ChartAction* chart) {
    // A chart whose given entities are all gone has ended for good.
    if (chart->EntitiesGone()) {
        DropRepeatChart();
        m_repeatOpen = false;
        return;
    }
    // A chart run by a LISP expression's command (a program) was never the
    // user's to leave open.
    resbuf active{};
    const bool lisp = acedGetVar(L"CMDACTIVE", &active) == RTNORM && active.restype == RTSHORT &&
                      (active.resval.rint & 32) != 0;
    m_repeatOpen = chart->LeftAtPrompt() && !lisp;
}

void CommandDispatcher::Resume() {
    if (!m_repeatChart || !m_repeatOpen) return;
    ClearPickFirst();
    ChartAction* chart = m_repeatChart;
    // Back at its first prompt: what was typed or picked before the cancel
    // belonged to the run the user left.
    chart->Restart();
    chart->Run();
    if (chart == m_repeatChart) NoteRepeatRun(chart);
}

void CommandDispatcher::RunRepeatChart() {
    // "CV last" continues the remembered chart however it was left.
    if (!m_repeatChart) return;
    ClearPickFirst();
    ChartAction* chart = m_repeatChart;
    chart->Run();
    if (chart == m_repeatChart) NoteRepeatRun(chart);
}

void CommandDispatcher::ResetRepeatChart() {
    if (m_repeatChart) m_repeatChart->Reset();
}

void CommandDispatcher::DropRepeatChart() {
    delete m_repeatChart;
    m_repeatChart = nullptr;
}
