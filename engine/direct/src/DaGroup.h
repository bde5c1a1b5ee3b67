// DaGroup: the group and part service (ExeId 1008): part list, bill of
// materials, balloons and part references of groups through the mechanical
// add-on, and the visibility of its part-reference layer. The group editor
// names a group by its id in the argument.
#pragma once

#include "engine/core/DirectAction.h"

class DaGroup : public DirectAction {
public:
    explicit DaGroup(CommandDispatcher* dispatcher) : DirectAction(dispatcher) {}

    // 1 done, 0 (code 2, or code 3 without a work list), 2 no such code.
    int Execute(int code, const wchar_t* args) override;

private:
    int Balloons(const wchar_t* args);
};
