#include "TerminalInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ed/AcEdCommandStack.h"
#include "ed/EdText.h"
#include "ed/HostCommand.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"
#include "win/WindowRecords.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include <readline/history.h>
#include <readline/readline.h>

namespace {

// Ctrl-C at the command line is the host's Esc: it cancels the prompt.
volatile std::sig_atomic_t gInterrupted = 0;
void onInterrupt(int) {
    gInterrupted = 1;
}

// Command names for completion: registered commands and the host's own,
// matched without regard to case.
std::vector<std::string> gCandidates;

char* completeCommand(const char* text, int state) {
    static size_t index;
    if (state == 0) {
        index = 0;
        gCandidates.clear();
        for (AcEdCommand* c : acedRegCmds->commands())
            gCandidates.push_back(ed::toUtf8(c->globalName()));
        for (const std::wstring& n : ed::hostCommandNames())
            gCandidates.push_back(ed::toUtf8(n));
    }
    std::string prefix(text);
    size_t skip = 0;
    while (skip < prefix.size() && (prefix[skip] == '_' || prefix[skip] == '.' || prefix[skip] == '\''))
        ++skip;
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

// Reads keys for readline; an interrupted read after Ctrl-C empties the
// line and ends it, and next() reports the cancel.
int readKey(FILE* in) {
    unsigned char c;
    while (true) {
        ssize_t n = read(fileno(in), &c, 1);
        if (n == 1) return c;
        if (n == 0) return EOF;
        if (errno != EINTR) return EOF;
        if (gInterrupted) {
            rl_replace_line("", 0);
            return '\n';
        }
    }
}

// Esc cancels the prompt, as on the host: the line is emptied and ended,
// and next() reports the cancel. Esc is readline's prefix of the meta keys,
// so a lone Esc (after the key-sequence timeout) and Esc before a digit or
// a minus (otherwise a numeric argument) come here.
volatile bool gEscaped = false;
int cancelByEscape(int, int) {
    gEscaped = true;
    rl_replace_line("", 0);
    rl_done = 1;
    return 0;
}

// Ctrl-L shows the line again (the prompt and what was typed so far).
int redrawLine(int, int) {
    std::fputs("\n", stdout);
    rl_forced_update_display();
    return 0;
}

// Ctrl-Y and Esc Y put back what was cut, Esc . and Esc Ctrl-Y words of the
// history, as readline does, but a typed
// line stays within this many bytes: a line yanked into itself again and
// again would double each time, and readline redraws all of it at each key.
constexpr int kMaxTypedLine = 1 << 16;
int boundedYank(int count, int key, rl_command_func_t* yank) {
    const int status = yank(count, key);
    if (rl_end > kMaxTypedLine) {
        rl_delete_text(kMaxTypedLine, rl_end);
        rl_point = std::min(rl_point, rl_end);
        rl_ding();
    }
    return status;
}
int yankBounded(int count, int key) {
    return boundedYank(count, key, rl_yank);
}
int yankPopBounded(int count, int key) {
    return boundedYank(count, key, rl_yank_pop);
}
int yankLastArgBounded(int count, int key) {
    return boundedYank(count, key, rl_yank_last_arg);
}
int yankNthArgBounded(int count, int key) {
    return boundedYank(count, key, rl_yank_nth_arg);
}

void bindKeys() {
    rl_bind_key(12, redrawLine);
    rl_bind_key(25, yankBounded); // Ctrl-Y
    Keymap meta = rl_get_keymap_by_name("emacs-meta");
    if (meta) {
        meta[ANYOTHERKEY].type = ISFUNC;
        meta[ANYOTHERKEY].function = cancelByEscape;
        for (char c : std::string("0123456789-"))
            rl_bind_key_in_map(c, cancelByEscape, meta);
        rl_bind_key_in_map(27, cancelByEscape, meta); // Esc Esc
        // Esc Ctrl-J and Esc Enter would switch readline to its vi mode,
        // whose keys this command line does not know (and in which
        // readline can loop on some bytes): they cancel too.
        rl_bind_key_in_map('\n', cancelByEscape, meta);
        rl_bind_key_in_map('\r', cancelByEscape, meta);
        rl_bind_key_in_map('y', yankPopBounded, meta);
        rl_bind_key_in_map('.', yankLastArgBounded, meta);
        rl_bind_key_in_map('_', yankLastArgBounded, meta);
        rl_bind_key_in_map(25, yankNthArgBounded, meta); // Esc Ctrl-Y
    }
}

// The history is kept between sessions in the stand-in user's profile
// folder; it holds the commands typed at "Command:", not the answers.
std::string historyFile() {
    const char* profile = std::getenv("USERPROFILE");
    if (!profile || !*profile) return {};
    const std::filesystem::path folder = win::MapPath(win::Utf8ToWide(profile));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return (folder / ".cvhost_history").string();
}

char** completion(const char* text, int start, int) {
    rl_attempted_completion_over = 1;
    // A blank ends an answer on this command line: no blank after a name.
    rl_completion_append_character = '\0';
    // Only the first word of a line is a command name.
    if (start != 0) return nullptr;
    return rl_completion_matches(text, completeCommand);
}

} // namespace

TerminalInput::TerminalInput() {
    // No SA_RESTART: the interrupted read returns, and readline asks the
    // event hook, which ends the line.
    struct sigaction sa = {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    rl_catch_signals = 0;
    rl_getc_function = readKey;
    rl_readline_name = "cvhost";
    rl_attempted_completion_function = completion;
    rl_variable_bind("keyseq-timeout", "300");
    bindKeys();
    using_history();
    stifle_history(500);
    m_history = historyFile();
    if (!m_history.empty()) read_history(m_history.c_str());
}

TerminalInput::~TerminalInput() {
    if (!m_history.empty()) write_history(m_history.c_str());
    std::signal(SIGINT, SIG_DFL);
}

std::optional<ed::InputLine> TerminalInput::next(const std::wstring& prompt) {
    // Timers fire between inputs: those whose time has come, before the prompt.
    win::FireDueTimers();
    std::string p = ed::toUtf8(prompt);
    // A prompt that ends in a word gets a blank, so that typing does not run into it.
    if (!p.empty() && p.back() != ' ' && p.back() != '\n' && p.back() != '\t') p += ' ';
    gInterrupted = 0;
    gEscaped = false;
    char* raw = readline(p.c_str());
    if (gInterrupted || gEscaped) {
        std::fputs(gInterrupted ? "^C\n" : "\n", stdout);
        gInterrupted = 0;
        gEscaped = false;
        std::free(raw);
        return ed::InputLine{ed::InputLine::Kind::Cancel, {}};
    }
    if (!raw) {
        std::fputs("\n", stdout);
        return std::nullopt; // end of input (Ctrl-D)
    }
    std::string line(raw);
    std::free(raw);
    // Commands are kept, answers are not; nor a line too long to be a command
    // (readline takes words of history entries apart slowly).
    if (!line.empty() && line.size() <= 1024 && p.ends_with("Command: ")) add_history(line.c_str());
    return ed::classifyLine(ed::fromUtf8(line));
}
