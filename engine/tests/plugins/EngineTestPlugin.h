// What the commands of enginetestplugin share: the action that prints the
// whole input record, and the registration of the jig test command.
#pragma once

#include <cstdio>
#include <cwchar>
#include <string>

#include "engine/core/ChartAction.h"
#include "engine/core/InputData.h"
#include "ed/aced.h"

namespace enginetest {

// Prints the whole record (points in world coordinates) and goes on.
class TestRecordAction : public Action {
public:
    int Perform(InputData* input) override {
        wchar_t buf[160];
        std::swprintf(buf, 160, L"\nTESTREC option=%lc value=%g ids=%d points=",
                      static_cast<wint_t>(input->m_option), input->m_optionValue, input->m_ids->length());
        std::wstring line = buf;
        bool first = true;
        for (const AcGePoint3d& p : *input->m_points) {
            std::swprintf(buf, 160, L"%ls%g,%g,%g", first ? L"" : L" ", p.x, p.y, p.z);
            line += buf;
            first = false;
        }
        line += L"\n";
        acutPrintf(L"%ls", line.c_str());
        return kNextState;
    }
};

// CVTESTJIG (JigTestCommand.cpp), in the group CVENGINETEST.
void RegisterJigTestCommand();

} // namespace enginetest
