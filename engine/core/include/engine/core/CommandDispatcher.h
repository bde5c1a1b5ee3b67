// One per document: executes the document's requests (ExeId, SubId, Args),
// runs the charts, calls the direct-action services and remembers the last
// repeating chart. A chart the user left at a prompt comes back at its first
// prompt after a service request that neither failed nor was cancelled; a
// request for another chart takes its place.
#pragma once

#include <string>

class ChartAction;
class DirectAction;
class Sampler;

class CommandDispatcher {
public:
    static constexpr int kServiceSlots = 9;

    CommandDispatcher();
    ~CommandDispatcher();
    CommandDispatcher(const CommandDispatcher&) = delete;
    CommandDispatcher& operator=(const CommandDispatcher&) = delete;

    void Dispatch(int exeId, int subId, const wchar_t* args);
    // Takes the chart and runs it under the remember and resume rules.
    void RunChart(ChartAction* chart);
    void RunRepeatChart();
    void ResetRepeatChart();
    void DropRepeatChart();

    Sampler* GetActiveSampler() const { return m_activeSampler; }
    void SetActiveSampler(Sampler* sampler) { m_activeSampler = sampler; }
    // A sampler that is destroyed stops being the active one of every
    // dispatcher that has it.
    static void ForgetSampler(const Sampler* sampler);

    // The arguments of the chart request that runs (what follows ExeId and
    // SubId), handed out once: a chart that takes an entity by its handle
    // there reads it at its first pass only.
    std::wstring TakeChartArgs();

    ChartAction* GetRepeatChart() const { return m_repeatChart; }
    // Puts a service into its slot (ExeId - 1000); the slot's previous
    // service is deleted. A new dispatcher takes its services from the
    // request table (RequestTable.h).
    void SetService(int slot, DirectAction* service);
    // The service of a slot (1 to 8), null when the slot is empty.
    DirectAction* GetService(int slot) const;

private:
    // Remember, run, destroy, resume.
    void RunCurrentChart();
    void Resume();

    ChartAction* m_currentChart = nullptr;
    ChartAction* m_repeatChart = nullptr;
    // Whether the remembered chart is one the user left open at a prompt of
    // a run of his own: only such a chart resumes after a request. One that
    // ended itself, or that a program's command ran, has ended.
    bool m_repeatOpen = false;
    void NoteRepeatRun(ChartAction* chart);
    DirectAction** m_services = nullptr;
    Sampler* m_activeSampler = nullptr;
    std::wstring m_chartArgs;
};
