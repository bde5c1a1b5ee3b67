// Getters and actions that follow a script and log what the chart machine
// asks of them, for the chart and dispatcher tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/core/ChartAction.h"
#include "engine/core/GetPointBase.h"
#include "common/ISList.h"
#include "engine/core/InputData.h"

namespace enginetest {

struct CallLog {
    std::vector<std::string> calls;
    std::string Joined() const {
        std::string s;
        for (const std::string& c : calls)
            s += (s.empty() ? "" : " ") + c;
        return s;
    }
};

// Answers Acquire from its script (kAccepted once the script is used up) and
// appends one point per accepted input.
class ScriptGetter : public GetPointBase {
public:
    ScriptGetter(CallLog* log, std::string name, std::deque<int> results = {})
        : m_log(log), m_name(std::move(name)), m_results(std::move(results)) {}
    void Begin() override { m_log->calls.push_back(m_name + ".begin"); }
    void End() override { m_log->calls.push_back(m_name + ".end"); }
    int Acquire(InputData* input) override {
        int r = kAccepted;
        if (!m_results.empty()) {
            r = m_results.front();
            m_results.pop_front();
        }
        m_log->calls.push_back(m_name + ".acquire" + std::to_string(r));
        if (r == kAccepted) input->m_points->append(AcGePoint3d(m_log->calls.size(), 0, 0));
        return r;
    }
    // Results still to come (the next visits of the state).
    std::deque<int>& Results() { return m_results; }

private:
    CallLog* m_log;
    std::string m_name;
    std::deque<int> m_results;
};

// Returns its codes in turn (-1 once they are used up), noting the option it
// saw, and sets an option to show that the machine resets it.
class ScriptAction : public Action {
public:
    ScriptAction(CallLog* log, std::string name, std::deque<int> codes = {})
        : m_log(log), m_name(std::move(name)), m_codes(std::move(codes)) {}
    ~ScriptAction() override { m_log->calls.push_back(m_name + ".deleted"); }
    int Perform(InputData* input) override {
        int code = kNextState;
        if (!m_codes.empty()) {
            code = m_codes.front();
            m_codes.pop_front();
        }
        m_log->calls.push_back(m_name + ".perform(" + input->m_option + ")");
        input->m_option = 'x';
        return code;
    }

private:
    CallLog* m_log;
    std::string m_name;
    std::deque<int> m_codes;
};

// A chart of n states "s0", "s1" ... with scripted getters and actions.
inline ChartAction* MakeChart(CallLog* log, int repeat, const std::vector<std::deque<int>>& actionCodes,
                              const std::vector<std::deque<int>>& getterResults = {}) {
    ISList states;
    for (std::size_t i = 0; i < actionCodes.size(); ++i) {
        const std::string index = std::to_string(i), name = "s" + index;
        std::deque<int> results = i < getterResults.size() ? getterResults[i] : std::deque<int>{};
        states.Append(new ChartState{new ScriptGetter(log, name, results),
                                     new ScriptAction(log, name, actionCodes[i])});
    }
    return new ChartAction(repeat, new InputData, &states);
}

} // namespace enginetest
