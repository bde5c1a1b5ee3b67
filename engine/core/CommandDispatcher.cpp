/*
 * Routes each request by its ExeId, either to a newly created chart or to the service in the
 * matching slot, and afterwards lets the remembered repeating chart run again. At most one chart
 * is remembered; it survives its run and is owned here until another repeating chart replaces it,
 * it is dropped or the dispatcher goes. Other charts are deleted right after their run. All live
 * dispatchers are also kept in one process-wide list, so that a destroyed sampler can be cleared
 * from each of them.
 */
#include "CommandDispatcher.h"

#include <algorithm>
#include <vector>

#include "ChartAction.h"
#include "ChartFactory.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "DaCorvaneVar.h"
#include "DaHatch.h"
#include "DaTransform.h"
#include "DaUtilities.h"
#include "DirectAction.h"
#include "cvacaddb/GroupManager.h"
#include "LegacyRequests.h"
#include "ed/aced.h"

namespace {

constexpr const wchar_t* kNotImplemented = L"Not implemented yet";

void ClearPickFirst() {
    acedSSSetFirst(nullptr, nullptr);
}

// The select mode of the current drawing; 0 lets the pick-first set serve.
int SelectMode() {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, nullptr, true);
    // Without the variables the answer is 1, which makes Dispatch clear the pick-first set.
    return vars ? vars->GetSelectMode(true) : 1;
}

// The dispatchers alive, one per open document, for ForgetSampler.
std::vector<CommandDispatcher*>& LiveDispatchers() {
    static std::vector<CommandDispatcher*> live;
    return live;
}

} // namespace

// The base service does nothing but reports kDone, so the remembered chart resumes after it.
int DirectAction::Execute(int, const wchar_t*) {
    return kDone;
}

CommandDispatcher::CommandDispatcher() {
    // The services of slots 1 to 8 join the table with their subsystems; an
    // empty slot answers like a service without the code.
    m_services = new DirectAction*[kServiceSlots]();
    // The index is ExeId minus 1000, so DaTransform answers ExeId 1004. Slot 0 stays empty because
    // ExeId 1000 means charts.
    m_services[4] = new DaTransform(this);
    m_services[5] = new DaUtilities(this);
    m_services[6] = new DaCorvaneVar(this);
    m_services[7] = new DaHatch();
    LiveDispatchers().push_back(this);
}

CommandDispatcher::~CommandDispatcher() {
    std::vector<CommandDispatcher*>& live = LiveDispatchers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    delete m_currentChart;
    // While a repeating chart runs, both pointers hold the same object, which must be deleted only
    // once.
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

// Takes ownership in every case: a service for a slot outside 1 to 8 is deleted at once.
void CommandDispatcher::SetService(int slot, DirectAction* service) {
    if (slot < 1 || slot >= kServiceSlots) {
        delete service;
        return;
    }
    delete m_services[slot];
    m_services[slot] = service;
}

void CommandDispatcher::Dispatch(int exeId, int subId, const wchar_t* args) {
    if (exeId < 1000) {
        // The lookup gets the same variables as input and result; a request still below 1000
        // afterwards is turned away.
        if (!FindLegacyRequest(exeId, subId, exeId, subId) || exeId < 1000) {
            acedAlert(kNotImplemented);
            return;
        }
    }
    if (!(exeId == 1003 && subId == 22)) {
        if (GroupManager* groups = TheGroupMgr(nullptr)) groups->AddNewEntitiesToActualGroup(false);
    }
    if (exeId == 1000) {
        if (IsResetSubId(subId)) ResetRepeatChart();
        m_currentChart = CreateChart(subId);
        if (!m_currentChart) acedAlert(kNotImplemented);
        // The pick-first set survives only when the select mode is 0 and the SubId is listed: 5
        // keeps it in that mode, 49 never does.
        if (SelectMode() != 0 || !IsPickFirstSubId(subId)) ClearPickFirst();
        if (!m_currentChart) {
            Resume();
            return;
        }
        RunCurrentChart();
        return;
    }
    if (exeId <= 1008) {
        DirectAction* service = m_services[exeId - 1000];
        const int result = service ? service->Execute(subId, args ? args : L"") : DirectAction::kNoSuchCode;
        if (result == DirectAction::kNoSuchCode) acedAlert(kNotImplemented);
        // Any other result ends the request without bringing the remembered chart back.
        if (result == DirectAction::kDone || result == DirectAction::kNoSuchCode) Resume();
        return;
    }
    acedAlert(kNotImplemented);
    Resume();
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
    // Remembered before the run, so the chart stays available even if the user cancels it. The
    // previously remembered chart is deleted here.
    if (chart->RepeatFlag() == 1 && m_repeatChart != chart) {
        delete m_repeatChart;
        m_repeatChart = chart;
    }
    const int cancelled = chart->Run();
    if (chart != m_repeatChart) delete chart;
    m_currentChart = nullptr;
    // A cancel stops here; otherwise Resume would put the user straight back into a prompt. After
    // a normal end, a repeating chart runs again itself, while a non-repeating one gives way to
    // the remembered chart.
    if (cancelled == 1) return;
    Resume();
}

void CommandDispatcher::Resume() {
    if (!m_repeatChart) return;
    ClearPickFirst();
    m_repeatChart->Run();
}

void CommandDispatcher::RunRepeatChart() {
    Resume();
}

void CommandDispatcher::ResetRepeatChart() {
    if (m_repeatChart) m_repeatChart->Reset();
}

void CommandDispatcher::DropRepeatChart() {
    delete m_repeatChart;
    m_repeatChart = nullptr;
}
