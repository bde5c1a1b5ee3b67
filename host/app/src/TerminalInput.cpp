#include "TerminalInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "ed/AcEdCommandStack.h"
#include "ed/EdText.h"
#include "ed/HostCommand.h"

#ifdef CVHOST_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace {

#ifdef CVHOST_HAVE_READLINE
// Command names for completion: registered commands and the host's own,
// matched without regard to case.
std::vector<std::string> gCandidates;

char* completeCommand(const char* text, int state) {
  static size_t index;
  if (state == 0) {
    index = 0;
    gCandidates.clear();
    for (AcEdCommand* c : acedRegCmds->commands()) gCandidates.push_back(ed::toUtf8(c->globalName()));
    for (const std::wstring& n : ed::hostCommandNames()) gCandidates.push_back(ed::toUtf8(n));
  }
  std::string prefix(text);
  size_t skip = 0;
  while (skip < prefix.size() && (prefix[skip] == '_' || prefix[skip] == '.' || prefix[skip] == '\'')) ++skip;
  std::string head = prefix.substr(0, skip), rest = prefix.substr(skip);
  while (index < gCandidates.size()) {
    const std::string& c = gCandidates[index++];
    if (c.size() >= rest.size() && strncasecmp(c.c_str(), rest.c_str(), rest.size()) == 0) {
      std::string full = head + c;
      return strdup(full.c_str());
    }
  }
  return nullptr;
}

char** completion(const char* text, int start, int) {
  rl_attempted_completion_over = 1;
  // Only the first word of a line is a command name.
  if (start != 0) return nullptr;
  return rl_completion_matches(text, completeCommand);
}
#endif

}  // namespace

TerminalInput::TerminalInput() {
#ifdef CVHOST_HAVE_READLINE
  rl_readline_name = "cvhost";
  rl_attempted_completion_function = completion;
  using_history();
  stifle_history(500);
#endif
}

TerminalInput::~TerminalInput() = default;

std::optional<ed::InputLine> TerminalInput::next(const std::wstring& prompt) {
  std::string p = ed::toUtf8(prompt);
#ifdef CVHOST_HAVE_READLINE
  char* raw = readline(p.c_str());
  if (!raw) {
    std::fputs("\n", stdout);
    return std::nullopt;  // end of input (Ctrl-D)
  }
  std::string line(raw);
  std::free(raw);
  if (!line.empty()) add_history(line.c_str());
#else
  std::fputs(p.c_str(), stdout);
  std::fflush(stdout);
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
#endif
  return ed::classifyLine(ed::fromUtf8(line));
}
