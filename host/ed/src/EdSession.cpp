// The editor session: reading answers, echoing the command line and running
// commands with their notifications.
#include "ed/EdSession.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <deque>
#include <exception>

#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcEditorReactor.h"
#include "ed/DocState.h"
#include "ed/CoordInput.h"
#include "ed/DocFiles.h"
#include "ed/EdInput.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/aced.h"
#include "ed/Lisp.h"
#include "ed/SelectionSets.h"
#include "ed/SupportPath.h"
#include "ed/SysVars.h"
#include "ed/UndoBridge.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/Boundary.h"
#include "db/DbDatabase.h"
#include "win/CodePage.h"
#include "win/WinWindow.h"
#include "win/TextCodec.h"
#include "win/WindowRecords.h"

namespace ed {

namespace {

// The answers of a module's command started from code: queued texts, Esc,
// and pauses that the user's own input answers (nothing left there cancels).
class PausingInput : public InputSource {
public:
    explicit PausingInput(InputSource* user) : m_user(user) {}
    void push(std::wstring text) { m_items.push_back({Item::Text, std::move(text)}); }
    void cancel() { m_items.push_back({Item::Cancel, {}}); }
    void pause() { m_items.push_back({Item::Pause, {}}); }
    // An entity by name with its pick point (empty: none), as code answers.
    void entity(const std::int64_t name[2], std::wstring point) {
        m_items.push_back({Item::Entity, std::move(point), {name[0], name[1]}});
    }
    bool fedByCode() const override { return true; }
    std::optional<InputLine> next(const std::wstring& prompt) override {
        if (m_items.empty()) return std::nullopt;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        switch (item.kind) {
        case Item::Cancel:
            return InputLine{InputLine::Kind::Cancel, {}};
        case Item::Pause: {
            std::optional<InputLine> line = m_user ? m_user->next(prompt) : std::nullopt;
            return line ? line : InputLine{InputLine::Kind::Cancel, {}};
        }
        case Item::Entity: {
            InputLine line{InputLine::Kind::Entity, std::move(item.text)};
            line.name[0] = item.name[0];
            line.name[1] = item.name[1];
            return line;
        }
        default:
            return InputLine{InputLine::Kind::Text, std::move(item.text)};
        }
    }

private:
    struct Item {
        enum Kind { Text, Cancel, Pause, Entity } kind;
        std::wstring text;
        std::int64_t name[2] = {0, 0};
    };
    InputSource* m_user;
    std::deque<Item> m_items;
};

} // namespace

namespace {

// Keeps the application of a command current while its function runs.
class AppScope {
public:
    explicit AppScope(void* id) : m_saved(acrxExchangeCurrentAppId(id)) {}
    ~AppScope() { acrxExchangeCurrentAppId(m_saved); }
    AppScope(const AppScope&) = delete;
    AppScope& operator=(const AppScope&) = delete;

private:
    void* m_saved;
};

// Whether a text that starts a LISP expression leaves parentheses open (never
// for any other text). The text is fed a piece at a time, each piece looked
// at once: an expression gathered over many lines costs its length, not the
// square of it.
class OpenLisp {
public:
    explicit OpenLisp(std::wstring_view start) : m_open(!start.empty() && start[0] == L'(') { feed(start); }
    void feed(std::wstring_view text) {
        for (size_t i = 0; m_open && i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (m_skip) {
                m_skip = false;
            } else if (m_inStr) {
                if (c == L'\\')
                    m_skip = true;
                else if (c == L'"')
                    m_inStr = false;
            } else if (c == L'"') {
                m_inStr = true;
            } else if (c == L'(') {
                ++m_depth;
            } else if (c == L')' && --m_depth == 0) {
                m_open = false;
            }
        }
    }
    bool open() const { return m_open && m_depth > 0; }

private:
    bool m_open;
    bool m_inStr = false;
    bool m_skip = false;
    long m_depth = 0;
};

// An ESC (or Ctrl+C) among the first `length` characters of `text` ends the
// answer there unfinished: what was typed before it goes with the cancel,
// and everything after it (line ends too) stays.
bool cancelWithin(std::wstring_view& text, size_t length, bool* cancelled) {
    if (!cancelled) return false;
    const size_t stop = std::min(length, text.size());
    size_t esc = 0;
    while (esc < stop && !isCancelChar(text[esc]))
        ++esc;
    if (esc == stop) return false;
    text.remove_prefix(esc + 1);
    *cancelled = true;
    return true;
}

// Splits the next answer off `text`. A blank or a line end (LF, CR or CR LF)
// ends an answer (only a line end when blanks are allowed); a LISP expression
// runs to its closing parenthesis. `terminated` tells whether a separator
// followed. With `cancelled` given, a cancel inside the answer is taken
// instead of it (the answer is then empty).
std::wstring takeAnswer(std::wstring_view& text, bool blanks, bool& terminated, bool* cancelled = nullptr) {
    size_t end = std::wstring::npos;
    if (!blanks && !text.empty() && text[0] == L'(') {
        int depth = 0;
        bool inStr = false;
        for (size_t i = 0; i < text.size(); ++i) {
            wchar_t c = text[i];
            if (inStr) {
                if (c == L'\\')
                    ++i;
                else if (c == L'"')
                    inStr = false;
                continue;
            }
            if (c == L'"')
                inStr = true;
            else if (c == L'(')
                ++depth;
            else if (c == L')' && --depth == 0) {
                end = i + 1;
                break;
            }
        }
        if (end != std::wstring::npos) {
            if (cancelWithin(text, end, cancelled)) return {};
            std::wstring answer(text.substr(0, end));
            // The separator after the expression, if any, belongs to it; at the
            // end of the text the line end does.
            terminated = end < text.size();
            if (terminated && (text[end] == L' ' || isEnterChar(text[end]))) end += enterLength(text, end);
            text.remove_prefix(end);
            return answer;
        }
    }
    if (!blanks && !text.empty() && text[0] == L'"') {
        // A quoted answer runs to its closing quote, blanks kept and the
        // quotes dropped; one left open runs to the line end.
        size_t close = text.find_first_of(L"\"\r\n", 1);
        if (cancelWithin(text, close, cancelled)) return {};
        std::wstring answer(text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
        if (close == std::wstring::npos) {
            terminated = false;
            text = {};
            return answer;
        }
        end = text[close] == L'"' ? close + 1 : close;
        terminated = end < text.size() || isEnterChar(text[close]);
        if (end < text.size() && (text[end] == L' ' || isEnterChar(text[end]))) end += enterLength(text, end);
        text.remove_prefix(end);
        return answer;
    }
    end = blanks ? text.find_first_of(L"\r\n") : text.find_first_of(L" \r\n");
    if (cancelWithin(text, end, cancelled)) return {};
    if (end == std::wstring::npos) {
        terminated = false;
        std::wstring answer(text);
        text = {};
        return answer;
    }
    terminated = true;
    std::wstring answer(text.substr(0, end));
    text.remove_prefix(end + enterLength(text, end));
    return answer;
}

// How many errors of scripts are kept with their lines, and how much of each.
constexpr std::size_t kKeptErrors = 64;
constexpr std::size_t kKeptErrorChars = 256;

} // namespace

std::wstring tokenText(const Token& t) {
    switch (t.kind) {
    case Token::Kind::Text:
    case Token::Kind::Sample:
        return t.text;
    case Token::Kind::Point:
        return formatReal(t.point.x) + L"," + formatReal(t.point.y) + L"," + formatReal(t.point.z);
    case Token::Kind::Real:
        return formatReal(t.real);
    case Token::Kind::Int:
        return std::to_wstring(t.ival);
    default:
        return {};
    }
}

// Object snap overrides typed before a point ("_end", "cen" ...): the
// mode for acedOsnap, or "" when the word is none.
std::wstring snapOverride(const Token& t) {
    if (t.kind != Token::Kind::Text) return {};
    std::wstring w = upper(t.text);
    while (!w.empty() && (w[0] == L'_' || w[0] == L'\''))
        w.erase(0, 1);
    // The short forms only: "Center", "End" ... stay the commands' keywords.
    static const wchar_t* modes[] = {L"END", L"ENDP", L"MID", L"CEN", L"INT",  L"PER",
                                     L"NEA", L"QUA",  L"NOD", L"NON", L"NONE", L"TAN"};
    for (const wchar_t* m : modes)
        if (w == m) return w.substr(0, 3);
    return {};
}

bool Session::snapFilter(HostCommand* cmd, Token& t) {
    if (!cmd->wantsPoint()) {
        m_snapMode.clear();
        return true;
    }
    std::wstring mode = snapOverride(t);
    if (!mode.empty()) {
        m_snapMode = mode;
        return false;
    }
    if (m_snapMode.empty()) return true;
    std::wstring mode2 = m_snapMode;
    m_snapMode.clear();
    if (mode2 == L"NON") return true;
    AcGePoint3d p;
    if (t.kind == Token::Kind::Point)
        p = t.point;
    else if (!(t.kind == Token::Kind::Text && parsePoint(t.text, lastPointUcs(), p)))
        return true;
    if (mode2 == L"TAN") {
        // The tangent point depends on the other end: the command works it out.
        Token tan = Token::of(Token::Kind::TanPick);
        tan.point = p;
        t = tan;
        return true;
    }
    ads_point in = {p.x, p.y, p.z}, out;
    if (acedOsnap(in, (L"_" + mode2).c_str(), out) != RTNORM) {
        noteError(L"No " + mode2 + L" found for specified point.\n");
        return false;
    }
    Token snapped = Token::of(Token::Kind::Point);
    snapped.point.set(out[0], out[1], out[2]);
    t = snapped;
    return true;
}

Session& session() {
    static Session s;
    return s;
}

Session::Session() : m_noDoc(std::make_unique<DocState>()) {
    registerBuiltinHostCommands();
    installSupportPathServices();
    installUndoViewHooks();
    installHeldFileCheck();
}
Session::~Session() = default;

AcApDocument* Session::document() const {
    return acDocManager->curDocument();
}

DocState& Session::doc() {
    AcApDocument* d = document();
    return d ? docState(d) : *m_noDoc;
}

namespace {
// Runs a command's own code. An exception from it (a module's command, or
// a broken open-state rule underneath a host command) fails the command
// with a message on the command line instead of ending the host.
template <typename F> bool guarded(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        session().noteError(L"\n** Command failed: " + fromUtf8(e.what()) + L" **\n");
    } catch (...) {
        session().noteError(L"\n** Command failed **\n");
    }
    return false;
}

HostCommand::Step feedGuarded(HostCommand* cmd, const Token& t) {
    HostCommand::Step s = HostCommand::Step::Failed;
    answerOutOfRange() = false;
    guarded([&] { s = cmd->feed(t); });
    return s;
}

HostCommand::Step startGuarded(HostCommand* cmd) {
    HostCommand::Step s = HostCommand::Step::Failed;
    answerOutOfRange() = false;
    guarded([&] { s = cmd->start(); });
    return s;
}

int outcomeOf(HostCommand::Step s) {
    return s == HostCommand::Step::Done        ? kCmdEnded
           : s == HostCommand::Step::Cancelled ? kCmdCancelled
                                               : kCmdFailed;
}

// Transcripts keep the recent command line only: a long session drops the
// older half once this many characters have gathered.
constexpr size_t kTranscriptLimit = 4u << 20;
// Of one piece of output (a long line of input echoed, a message naming it)
// the transcripts keep this much of its start and of its end: the memory of
// a long input goes once it is done.
constexpr size_t kTranscriptPiece = 4u << 10;

void appendBounded(std::wstring& transcript, const std::wstring& text) {
    if (text.size() > 2 * kTranscriptPiece) {
        transcript.append(text, 0, kTranscriptPiece);
        transcript += L" ... ";
        transcript.append(text, text.size() - kTranscriptPiece, kTranscriptPiece);
    } else {
        transcript += text;
    }
    if (transcript.size() > kTranscriptLimit) transcript.erase(0, transcript.size() - kTranscriptLimit / 2);
}

// An answer this long is given back once its command line entry has run.
constexpr size_t kKeptInputChars = 4096;
} // namespace

std::wstring recordedText(std::wstring_view text) {
    if (text.size() <= kQueuedRecordChars) return std::wstring(text);
    return std::wstring(text.substr(0, kQueuedRecordChars)) + L"...";
}

void Session::output(const std::wstring& text) {
    if (text.empty()) return;
    appendBounded(m_transcript, text);
    if (AcApDocument* d = document()) appendBounded(docState(d).transcript, text);
    m_atLineStart = text.back() == L'\n';
    if (m_stdout) {
        // What comes while a shown prompt waits for its answer starts a line of its own.
        std::string bytes = win::WideToUtf8(m_promptOnScreen && text[0] != L'\n' ? L"\n" + text : text);
        m_promptOnScreen = false;
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
    }
}

void Session::pushInput(InputSource* src) {
    m_sources.push_back(SourceEntry{src, {}, false});
    m_lastTyped = false;
}

void Session::popInput(InputSource* src) {
    for (auto it = m_sources.rbegin(); it != m_sources.rend(); ++it) {
        if (it->src == src) {
            m_sources.erase(std::next(it).base());
            m_lastTyped = false;
            return;
        }
    }
}

bool Session::hasQueuedInput() {
    return !doc().pendingInput.empty();
}

bool Session::inputInteractive() const {
    return !m_sources.empty() && m_sources.back().src->interactive();
}

void Session::noteError(const std::wstring& message) {
    noteErrorAt(m_sources.empty() ? 0 : m_sources.back().src->lineNumber(), message);
}

void Session::noteErrorAt(int line, const std::wstring& message) {
    if (!message.empty()) output(message);
    if (inputInteractive() || m_lastTyped) return;
    ++m_errors;
    // A script's error is kept with the number of the line it came from: the
    // last few, each cut to a line's worth (the count has them all).
    if (line > 0) {
        std::wstring_view text = message;
        while (!text.empty() && (text.back() == L'\n' || text.front() == L'\n'))
            text = text.back() == L'\n' ? text.substr(0, text.size() - 1) : text.substr(1);
        std::wstring kept(text.substr(0, kKeptErrorChars));
        if (text.size() > kKeptErrorChars) kept += L"...";
        if (m_errorLines.size() >= kKeptErrors) m_errorLines.erase(m_errorLines.begin());
        m_errorLines.push_back({line, std::move(kept)});
    }
}

WaitingText Session::sentTextWaiting(const InputSource* besides) {
    const std::wstring_view unread = doc().unreadInput();
    WaitingText waiting{unread.size(), queuedInputs(unread)};
    for (const SourceEntry& e : m_sources) {
        if (e.src == besides) continue;
        const WaitingText held = e.src->sentTextWaiting();
        waiting.chars += held.chars;
        waiting.inputs += held.inputs;
    }
    return waiting;
}

Token Session::readToken(const std::wstring& promptText, bool blanks) {
    // The prompt goes to the command line; a leading line break is dropped
    // when the line is already fresh.
    std::wstring shown = promptText;
    if (m_atLineStart && !shown.empty() && shown[0] == L'\n') shown.erase(0, 1);
    std::wstring promptLine = shown;
    auto nl = promptLine.rfind(L'\n');
    if (nl != std::wstring::npos) promptLine.erase(0, nl + 1);

    auto finish = [&](Token t, bool echo) {
        // An answer never runs into a prompt that ends in a word.
        std::wstring answer = tokenText(t);
        if (!shown.empty() && !answer.empty() && !std::iswspace(static_cast<wint_t>(shown.back())))
            answer.insert(0, 1, L' ');
        if (echo && m_promptOnScreen && m_promptShown == shown) {
            // The prompt is on the screen already: the answer follows it there.
            m_promptOnScreen = false;
            bool saved = m_stdout;
            m_stdout = false;
            output(shown + answer + L"\n");
            m_stdout = saved;
            if (m_stdout) {
                const std::string bytes = win::WideToUtf8(answer + L"\n");
                std::fwrite(bytes.data(), 1, bytes.size(), stdout);
                std::fflush(stdout);
            }
        } else if (echo) {
            output(shown + answer + L"\n");
        } else {
            // An interactive source showed prompt and typing itself: only the
            // transcripts get them.
            bool saved = m_stdout;
            m_stdout = false;
            output(shown + answer + L"\n");
            m_stdout = saved;
        }
        if (t.kind == Token::Kind::Text) m_lastInput = t.text;
        return t;
    };

    // Between the answers of queued text the other programs are served (and
    // a request to end is seen), as between the lines of a text sent.
    if (m_betweenQueued && !doc().pendingInput.empty() && !m_betweenQueued())
        return Token::of(Token::Kind::End);
    DocState& ds = doc();
    if (!ds.pendingInput.empty()) {
        // Text queued with echo off (sendStringToExecute) runs silently. What
        // was read is passed over, not cut off: taking an answer costs the
        // same whatever waits behind it.
        ds.pendingEcho.resize(ds.pendingInput.size(), true);
        const std::size_t start = ds.pendingRead;
        bool echo = ds.pendingEcho[start];
        Token t;
        if (isCancelChar(ds.pendingInput[start])) {
            ds.pendingRead = start + 1;
            t = Token::of(Token::Kind::Cancel);
        } else {
            bool terminated = false, cancelled = false;
            std::wstring_view rest = std::wstring_view(ds.pendingInput).substr(start);
            std::wstring answer = takeAnswer(rest, blanks, terminated, &cancelled);
            ds.pendingRead = ds.pendingInput.size() - rest.size();
            t = cancelled ? Token::of(Token::Kind::Cancel) : Token::ofText(answer);
        }
        ds.dropReadInput();
        if (echo) return finish(t, true);
        if (t.kind == Token::Kind::Text) m_lastInput = t.text;
        return t;
    }

    if (m_sources.empty()) return Token::of(Token::Kind::End);
    auto top = std::prev(m_sources.end());
    if (m_userRead) {
        for (auto it = m_sources.rbegin(); it != m_sources.rend(); ++it)
            if (!it->src->fedByCode()) {
                top = std::prev(it.base());
                break;
            }
    }
    SourceEntry& e = *top;
    // Between the answers of a long line the other programs are served (and
    // a request to end is seen), as between the answers of queued text.
    if (e.hasRest && m_betweenQueued && !m_betweenQueued()) return Token::of(Token::Kind::End);
    bool echo = !e.src->interactive();
    std::wstring text;
    std::size_t textAt = 0;
    if (e.hasRest) {
        text = std::move(e.rest);
        textAt = e.restAt;
        e.rest.clear();
        e.restAt = 0;
        e.hasRest = false;
        echo = true;
    } else {
        if (!echo) {
            // The terminal shows the last line of the prompt itself; the lines
            // above it go out as command-line text.
            if (nl != std::wstring::npos) output(shown.substr(0, nl + 1));
            shown = promptLine;
        }
        if (echo && e.src->showsPrompt() && m_stdout && !shown.empty() &&
            !(m_promptOnScreen && m_promptShown == shown)) {
            const std::string bytes = win::WideToUtf8(shown);
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            std::fflush(stdout);
            m_promptShown = shown;
            m_promptOnScreen = true;
        }
        std::optional<InputLine> line = e.src->next(promptLine);
        if (!line) return Token::of(Token::Kind::End);
        // Text queued while the source waited answers this prompt first.
        if (line->kind == InputLine::Kind::Queued) return readToken(promptText, blanks);
        m_lastTyped = line->typed;
        if (line->typed) {
            // The terminal showed the typing behind the prompt: only the
            // transcripts get the answer.
            echo = false;
            m_promptOnScreen = false;
        }
        if (line->kind == InputLine::Kind::Cancel) return finish(Token::of(Token::Kind::Cancel), echo);
        if (line->kind == InputLine::Kind::Sample) {
            Token t = Token::of(Token::Kind::Sample);
            t.text = line->text;
            return t; // cursor motion is not echoed
        }
        if (line->kind == InputLine::Kind::Entity) {
            Token t = Token::of(Token::Kind::EName);
            t.name[0] = line->name[0];
            t.name[1] = line->name[1];
            parsePoint(line->text, AcGePoint3d(), t.point);
            return finish(t, echo);
        }
        text = std::move(line->text);
    }
    // A LISP expression left open goes on with the next line, as on the
    // host: the lines are joined until its parentheses close. A cancel or
    // the end of the input drops the whole expression: none of its words
    // may run as commands.
    const int startLine = e.src->lineNumber();
    OpenLisp lisp(blanks ? std::wstring_view() : std::wstring_view(text).substr(textAt));
    while (lisp.open()) {
        std::optional<InputLine> more = e.src->next(L"(_> ");
        if (more && more->kind == InputLine::Kind::Text) {
            text += L'\n';
            text += more->text;
            lisp.feed(L"\n");
            lisp.feed(more->text);
            continue;
        }
        text.erase(0, textAt);
        finish(Token::ofText(text), echo);
        m_lastInput.clear();
        std::wstring where = startLine > 0 ? L" (from line " + std::to_wstring(startLine) + L")" : L"";
        noteErrorAt(startLine, L"; error: unfinished LISP expression" + where + L" dropped\n");
        return Token::of(more ? Token::Kind::Cancel : Token::Kind::End);
    }
    bool terminated = false;
    std::wstring_view rest = std::wstring_view(text).substr(textAt);
    std::wstring answer = takeAnswer(rest, blanks, terminated);
    if (terminated) {
        e.restAt = text.size() - rest.size();
        e.rest = std::move(text);
        e.hasRest = true;
    }
    return finish(Token::ofText(answer), echo);
}

Token Session::readUserToken(const std::wstring& prompt) {
    const bool saved = m_userRead;
    m_userRead = true;
    Token t = readToken(prompt, true);
    m_userRead = saved;
    return t;
}

bool Session::runTransparent(const Token& t) {
    if (t.kind != Token::Kind::Text || t.text.size() < 2 || t.text[0] != L'\'') return false;
    std::wstring name = t.text.substr(1);
    ResolvedCommand cmd = resolveCommand(name);
    if (!cmd.transparent()) {
        noteError(L"** That command may not be invoked transparently **\n");
        return true;
    }
    ++m_transparentDepth;
    run(cmd, name);
    --m_transparentDepth;
    return true;
}

Token Session::ask(const std::wstring& promptText, bool blanks) {
    while (true) {
        Token t = readToken(promptText, blanks);
        if (t.kind == Token::Kind::Sample) {
            // No drag in progress: the motion only reaches the point monitors.
            monitorCursor(t.text);
            continue;
        }
        if (!blanks && runTransparent(t)) continue;
        return t;
    }
}

int Session::cmdActive() const {
    int v = 0;
    DocState& ds = const_cast<Session*>(this)->doc();
    if (!ds.commandStack.empty()) v |= 1;
    if (m_transparentDepth > 0) v |= 2;
    if (m_scriptDepth > 0) v |= 4;
    if (ds.lispDepth > 0) v |= 32;
    return v;
}

void Session::beginCommand(const std::wstring& globalName, int flags, bool ownUndo, bool undoStep) {
    AcApDocument* d = document();
    DocState& ds = doc();
    if (ds.commandStack.empty() && !(flags & (ACRX_CMD_USEPICKSET | ACRX_CMD_REDRAW))) clearPickfirst();
    if (d && ds.commandStack.empty())
        acDocManager->commandLock(d, (flags & ACRX_CMD_DOCREADLOCK) ? AcAp::kRead : AcAp::kAutoWrite,
                                  globalName);
    ds.commandStack.push_back(globalName);
    AcDbDatabase* wdb = acdbHostApplicationServices()->workingDatabase();
    Frame f{d, wdb, globalName, false, wdb ? cvdb::undoStepCount(wdb) : 0};
    acedEditor->fire([&](AcEditorReactor* r) { r->commandWillStart(globalName.c_str()); });
    if (ds.commandStack.size() == 1 && !ownUndo && f.db) {
        cvdb::beginUndoGroup(f.db, globalName, undoStep);
        f.undo = true;
    }
    m_frames.push_back(f);
}

void Session::endCommand(const std::wstring& globalName, int outcome, bool) {
    if (m_frames.empty()) return;
    Frame f = m_frames.back();
    m_frames.pop_back();
    // The command may have made another document current (NEW, OPEN): its
    // own document and drawing end it.
    bool alive = !f.doc || acDocManager->isOpen(f.doc);
    // Associative hatches follow what the command did to their boundaries.
    if (alive && f.db && cvdb::settleAssociativeHatches(f.db) > 0)
        print(L"\nHatch boundary associativity removed.\n");
    // What the editor reactors do at the command's end (dimensions following
    // their entities, the scale of what it made) belongs to its undo step:
    // one U takes back the command with all of it.
    acedEditor->fire([&](AcEditorReactor* r) {
        if (outcome == kCmdEnded)
            r->commandEnded(globalName.c_str());
        else if (outcome == kCmdCancelled)
            r->commandCancelled(globalName.c_str());
        else
            r->commandFailed(globalName.c_str());
    });
    alive = !f.doc || acDocManager->isOpen(f.doc);
    // A command that changed the drawing is what U names when it takes it
    // back, unless it ran inside a step of a LISP expression.
    if (f.undo && alive && f.db && cvdb::undoGroupDepth(f.db) > 0) cvdb::endUndoGroup(f.db);
    DocState& ds = f.doc ? (alive ? docState(f.doc) : *m_noDoc) : *m_noDoc;
    if (!ds.commandStack.empty()) ds.commandStack.pop_back();
    if (f.doc && alive && ds.commandStack.empty()) acDocManager->commandUnlock(f.doc, globalName);
    if (m_frames.empty() && !m_closeRequests.empty()) {
        std::vector<AcApDocument*> docs;
        docs.swap(m_closeRequests);
        for (AcApDocument* c : docs)
            if (acDocManager->isOpen(c)) acDocManager->closeDocument(c);
    }
}

void Session::requestClose(AcApDocument* d) {
    if (!d) return;
    if (m_frames.empty())
        acDocManager->closeDocument(d);
    else
        m_closeRequests.push_back(d);
}

int Session::runHost(const HostCommandDef& def) {
    // The definition may be replaced while the command runs: keep what ends it.
    const std::wstring name = def.name;
    const bool ownUndo = def.ownUndo;
    std::unique_ptr<HostCommand> owned = def.make();
    HostCommand* cmd = owned.get();
    beginCommand(name, def.flags, ownUndo, def.undoStep);
    HostCommand::Step s = startGuarded(cmd);
    while (s == HostCommand::Step::More) {
        Token t = ask(cmd->prompt(), cmd->blanksAllowed());
        if (t.kind == Token::Kind::End) {
            cmd->abort();
            s = HostCommand::Step::Cancelled;
            break;
        }
        if (!snapFilter(cmd, t)) continue;
        s = feedGuarded(cmd, t);
    }
    if (s == HostCommand::Step::Cancelled) output(L"*Cancel*\n");
    int outcome = outcomeOf(s);
    endCommand(name, outcome, ownUndo);
    return outcome;
}

void Session::runRegistered(AcEdCommand* cmd) {
    std::wstring globalName = cmd->globalName();
    AcRxFunctionPtr fn = cmd->functionAddr();
    beginCommand(globalName, cmd->commandFlags());
    bool ok;
    {
        AppScope scope(cmd->appId());
        ok = guarded(fn);
    }
    // A host command the function left pending runs on with the user's answers.
    if (ok) finishPendingHost();
    endCommand(globalName, ok ? kCmdEnded : kCmdFailed);
}

void Session::reportUnknown(const std::wstring& name, bool countError) {
    acedEditor->fire([&](AcEditorReactor* r) { r->unknownCommand(name.c_str()); });
    std::wstring message = L"Unknown command \"" + name + L"\".\n";
    if (countError)
        noteError(message);
    else
        output(message);
}

namespace {

// A LISP expression run at the command prompt is, with every host command it
// starts, one step of the drawing's undo, as a command is: U takes it back as
// a whole and names it `name`.
bool evalAsOneUndoStep(const std::wstring& text, const std::wstring& name, LispValue& result) {
    AcApDocument* d = session().document();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    const bool group = d && db && docState(d).commandStack.empty() && cvdb::undoGroupDepth(db) == 0;
    if (group) beginExpressionStep(d, db, name);
    const bool ok = lispEvalTopLevel(text, result);
    if (group) endExpressionStep();
    return ok;
}

} // namespace

bool Session::run(const ResolvedCommand& cmd, const std::wstring& typed) {
    if (!cmd) {
        // A LISP function named C:<name> is a command as well: the host
        // evaluates (C:<name>) as though it had been typed.
        if (!cmd.name.empty() && document() && doc().lispFunctions.count(L"C:" + cmd.name)) {
            doc().lastCommand = typed;
            LispValue result;
            if (evalAsOneUndoStep(L"(C:" + cmd.name + L")", cmd.name, result))
                output(lispPrint(result) + L"\n");
            return true;
        }
        if (!cmd.name.empty()) reportUnknown(cmd.name, true);
        return false;
    }
    if (cmd.needsDrawing() && !document()) {
        noteError(L"** " + cmd.name + L" needs an open drawing **\n");
        return false;
    }
    doc().lastCommand = typed;
    if (cmd.registered)
        runRegistered(cmd.registered);
    else
        runHost(*cmd.host);
    return true;
}

bool Session::runCommand(const std::wstring& typed) {
    return run(resolveCommand(typed), typed);
}

void Session::executeTyped(const std::wstring& text) {
    if (!text.empty() && text[0] == L'(') {
        LispValue result;
        if (evalAsOneUndoStep(text, L"GROUP", result)) output(lispPrint(result) + L"\n");
        return;
    }
    runCommand(text);
}

void Session::runCommandLoop() {
    while (!m_quit) {
        acDocManager->runApplicationContextQueue();
        if (doc().pendingHost) finishPendingHost();
        // Messages that panels posted (focus back to the main window ...) arrive
        // between commands, as the host's message loop delivers them.
        win::DispatchPostedMessages();
        menuStepAtPrompt();
        Token t = ask(L"\nCommand: ", false);
        if (t.kind == Token::Kind::End) break;
        if (t.kind == Token::Kind::Cancel) {
            output(L"*Cancel*\n");
            continue;
        }
        if (t.kind == Token::Kind::Enter) {
            std::wstring last = doc().lastCommand;
            if (!last.empty()) runCommand(last);
            continue;
        }
        if (t.kind != Token::Kind::Text) continue;
        executeTyped(t.text);
        if (m_lastInput.capacity() > kKeptInputChars) std::wstring().swap(m_lastInput);
    }
    endMenuStep();
    acDocManager->runApplicationContextQueue();
}

void Session::finishPendingHost() {
    DocState& ds = doc();
    while (ds.pendingHost) {
        Token t = ask(ds.pendingHost->prompt(), ds.pendingHost->blanksAllowed());
        HostCommand::Step s;
        if (t.kind == Token::Kind::End) {
            ds.pendingHost->abort();
            s = HostCommand::Step::Cancelled;
        } else {
            if (!snapFilter(ds.pendingHost.get(), t)) continue;
            s = feedGuarded(ds.pendingHost.get(), t);
        }
        if (s == HostCommand::Step::More) continue;
        std::wstring name = ds.pendingHostName;
        ds.pendingHost.reset();
        ds.pendingHostName.clear();
        if (s == HostCommand::Step::Cancelled) output(L"*Cancel*\n");
        const HostCommandDef* def = findHostCommand(name);
        endCommand(name, outcomeOf(s), def && def->ownUndo);
    }
}

int Session::commandTokens(const std::vector<Token>& tokens) {
    DocState& ds = doc();
    size_t i = 0;
    if (tokens.empty()) {
        if (!ds.pendingHost) return RTNORM;
    }
    std::vector<Token> work = tokens;
    // Whether this call started the pending command (a caller that feeds a
    // started one token by token keeps it waiting).
    bool startedHere = false;
    // The end-of-list code alone cancels a pending command, as (command)
    // without arguments does.
    if (work.empty()) work.push_back(Token::of(Token::Kind::Cancel));
    // Within an (entity point) answer only its point is echoed: the list is
    // one answer to one prompt.
    while (i < work.size()) {
        if (!ds.pendingHost) {
            const Token& first = work[i++];
            if (first.kind == Token::Kind::Enter) continue;
            if (first.kind == Token::Kind::Cancel) continue;
            // The closing bracket of an (entity point) answer that ended the command.
            if (first.kind == Token::Kind::ListEnd) continue;
            if (first.kind != Token::Kind::Text) return RTERROR;
            ResolvedCommand cmd = resolveCommand(first.text);
            if (cmd.registered) {
                // A module's command run from code: the remaining tokens are its
                // typed answers; a pause ("\\") takes that answer from the
                // user's own input.
                InputSource* user = m_sources.empty() ? nullptr : m_sources.back().src;
                PausingInput q(user);
                for (; i < work.size(); ++i) {
                    if (work[i].kind == Token::Kind::Cancel) {
                        q.cancel();
                    } else if (work[i].kind == Token::Kind::Text && work[i].text == L"\\") {
                        q.pause();
                    } else if (work[i].kind == Token::Kind::EName) {
                        q.entity(work[i].name, L"");
                    } else if (work[i].kind == Token::Kind::ListBegin && i + 1 < work.size() &&
                               work[i + 1].kind == Token::Kind::EName) {
                        // (ename point): the entity with its pick point.
                        const Token& e = work[++i];
                        std::wstring point;
                        if (i + 1 < work.size() && work[i + 1].kind == Token::Kind::Point)
                            point = tokenText(work[++i]);
                        if (i + 1 < work.size() && work[i + 1].kind == Token::Kind::ListEnd) ++i;
                        q.entity(e.name, point);
                    } else {
                        q.push(tokenText(work[i]));
                    }
                }
                pushInput(&q);
                runRegistered(cmd.registered);
                popInput(&q);
                return RTNORM;
            }
            if (!cmd) {
                reportUnknown(cmd.name, false);
                return RTERROR;
            }
            if (cmd.needsDrawing() && !document()) {
                output(L"** " + cmd.name + L" needs an open drawing **\n");
                return RTREJ;
            }
            const HostCommandDef* def = cmd.host;
            std::wstring global = def->name;
            ds.pendingHost = def->make();
            ds.pendingHostName = global;
            startedHere = true;
            beginCommand(global, def->flags, def->ownUndo, def->undoStep);
            HostCommand::Step s = startGuarded(ds.pendingHost.get());
            if (s != HostCommand::Step::More) {
                ds.pendingHost.reset();
                ds.pendingHostName.clear();
                endCommand(global, s == HostCommand::Step::Done ? kCmdEnded : kCmdFailed, def->ownUndo);
                if (s == HostCommand::Step::Failed) return RTERROR;
            }
            continue;
        }
        Token t = work[i++];
        if (t.kind == Token::Kind::Text && t.text == L"\\") {
            // A pause: the user answers this prompt; no answer left cancels.
            t = readToken(ds.pendingHost->prompt(), false);
            if (t.kind == Token::Kind::End) t = Token::of(Token::Kind::Cancel);
        } else if (t.kind == Token::Kind::ListBegin || t.kind == Token::Kind::ListEnd) {
            // The list's brackets are not echoed; its point is.
        } else if (t.kind != Token::Kind::EName && SysVars::instance().integer(L"CMDECHO") != 0) {
            // CMDECHO 0 hides the prompts and answers of a command run from
            // code (acedCommandS, LISP's command); a pause still asks the user.
            // An entity the code hands over is no answer anyone typed: its
            // prompt is not shown (it would stand there empty).
            output(ds.pendingHost->prompt() + tokenText(t) + L"\n");
        }
        if (!snapFilter(ds.pendingHost.get(), t)) continue;
        HostCommand::Step s = feedGuarded(ds.pendingHost.get(), t);
        if (s == HostCommand::Step::More) continue;
        std::wstring name = ds.pendingHostName;
        ds.pendingHost.reset();
        ds.pendingHostName.clear();
        if (s == HostCommand::Step::Cancelled) output(L"*Cancel*\n");
        const HostCommandDef* def = findHostCommand(name);
        endCommand(name, outcomeOf(s), def && def->ownUndo);
        if (s == HostCommand::Step::Cancelled) return RTCAN;
        if (s == HostCommand::Step::Failed) return RTERROR;
    }
    // The tokens end at a prompt the command takes from the user (the text
    // lines of DTEXT): read them now, so the caller sees what was made.
    while (startedHere && ds.pendingHost && ds.pendingHost->readsUserWhenDriven()) {
        Token t = readToken(ds.pendingHost->prompt(), ds.pendingHost->blanksAllowed());
        if (t.kind == Token::Kind::End) t = Token::of(Token::Kind::Cancel);
        HostCommand::Step s = feedGuarded(ds.pendingHost.get(), t);
        if (s == HostCommand::Step::More) continue;
        std::wstring name = ds.pendingHostName;
        ds.pendingHost.reset();
        ds.pendingHostName.clear();
        if (s == HostCommand::Step::Cancelled) output(L"*Cancel*\n");
        const HostCommandDef* def = findHostCommand(name);
        endCommand(name, outcomeOf(s), def && def->ownUndo);
        if (s == HostCommand::Step::Cancelled) return RTCAN;
        if (s == HostCommand::Step::Failed) return RTERROR;
    }
    return RTNORM;
}

} // namespace ed
