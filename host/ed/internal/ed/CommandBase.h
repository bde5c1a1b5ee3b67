// What the host's own commands share: reporting an answer they cannot
// take, the noun-verb start on the pick-first set, and their factories.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "ed/HostCommand.h"
#include "ed/HostCommandKit.h"

namespace ed {

class CommandBase : public HostCommand {
protected:
    // An answer the command cannot take, or an action of it that failed:
    // reported on the command line (an input error in a script); the
    // command then asks again or fails.
    static void invalid(const std::wstring& message);
    // Noun-verb: a pick-first set, when there is one, is the command's
    // selection; it is taken into `sel` and cleared. True when it was.
    static bool takePickfirst(SelectionCollector& sel);
    // Feeds a "Select objects:" answer to `sel`. True once the selection is
    // complete; else `step` is the command's answer for now (More, or
    // Cancelled).
    static bool selectionDone(SelectionCollector& sel, const Token& t, Step& step);
    // A command that changes what it selected leaves entities on locked
    // layers alone: they leave `sel`, and the line "n were on a locked
    // layer." says how many.
    static void leaveLocked(SelectionCollector& sel);
    // A command that copies what it selected (COPY, ARRAY, OFFSET, the
    // clipboard) adds nothing to a locked layer: entities on a locked layer
    // other than the current one leave `sel`, and the same line says how
    // many. The current layer takes new work even when locked, copies too.
    static void leaveLockedForCopy(SelectionCollector& sel);
    // Whether a copy of the entity would add to a locked layer (one that is
    // not the current layer).
    static bool lockedForCopy(const AcDbObjectId& id);
    // The line "n were on a locked layer." ("1 was ..."); nothing for 0.
    static void sayLocked(std::size_t n);
};

// A command that does its whole job at start.
class ImmediateCommand : public CommandBase {
public:
    explicit ImmediateCommand(std::function<Step()> f) : m_f(std::move(f)) {}
    std::wstring prompt() const override { return L""; }
    Step start() override { return m_f(); }
    Step feed(const Token&) override { return Step::Done; }

private:
    std::function<Step()> m_f;
};

// The factory of a command class made with `args`.
template <typename T, typename... Args> HostCommandFactory factory(Args... args) {
    return [=] { return std::make_unique<T>(args...); };
}

inline HostCommandFactory immediate(std::function<HostCommand::Step()> f) {
    return factory<ImmediateCommand>(std::move(f));
}

} // namespace ed
