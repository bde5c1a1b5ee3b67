// The interactive command line: prompts, line editing, history and
// command-name completion on a terminal.
#pragma once

#include <string>

#include "ed/InputSource.h"

class TerminalInput : public ed::InputSource {
public:
    TerminalInput();
    ~TerminalInput() override;
    std::optional<ed::InputLine> next(const std::wstring& prompt) override;
    bool interactive() const override { return true; }

private:
    std::string m_history; // the history file ("" when there is none)
};
