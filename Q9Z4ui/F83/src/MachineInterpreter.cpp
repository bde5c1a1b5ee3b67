// The text interpreter, the inner interpreter and the host's entry points.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "BuiltinTable.h"
#include "FastWords.h"
#include "HostText.h"
#include "LineReader.h"
#include "Machine.h"
#include "PrintfFormat.h"

namespace f83 {

namespace {

// Compares with fixed characters, so the result does not depend on the host's locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Letters run on to 35 whatever the base, and 99 lies above every base used here. The single test
// d >= base in ParseInteger thus refuses both: 'g' gives 16 and fails in base 16.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// The whole token as an integer in the manner of "%li": an optional minus,
// then decimal, "0x" hexadecimal or leading-0 octal digits. The value is
// the low 32 bits of the number, widened with its sign.
bool ParseInteger(std::string_view s, Cell& value) {
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++i;
    // A lone "-" has no digits. ParseReal refuses it too, so it stays a word.
    if (i >= s.size()) return false;
    int base = 10;
    if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
        if (i >= s.size()) return false;
    } else if (s[i] == '0') {
        // The leading 0 is still read as a digit, so "0" alone gives 0. "08" is refused here
        // because 8 >= 8, and NextToken then takes it as the real 8.0.
        base = 8;
    }
    UCell v = 0;
    for (; i < s.size(); ++i) {
        const int d = DigitValue(s[i]);
        if (d >= base) return false;
        v = v * static_cast<UCell>(base) + static_cast<UCell>(d);
    }
    if (negative) v = 0 - v;
    // "4294967295" leaves 0xFFFFFFFF in the low half and so becomes -1; "-0x10" becomes -16.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

// The whole token as a real in the manner of "%lf": decimal or hexadecimal,
// infinity and NaN included; a value beyond the range becomes infinity or 0.
bool ParseReal(std::string_view s, Cell& bits) {
    // An empty text has to be refused here: strtod would stop at its start, which is also its end,
    // and the test below would accept it as 0. The upper limit keeps a byte for the terminating
    // null that strtod needs.
    if (s.empty() || s.size() >= kTokenBytes) return false;
    char text[kTokenBytes];
    std::memcpy(text, s.data(), s.size());
    text[s.size()] = 0;
    char* end = nullptr;
    double x = 0;
    {
        // Makes '.' the decimal point whatever locale the host has set; the inner block ends the
        // scope as soon as strtod is done.
        CLocaleScope cLocale;
        x = std::strtod(text, &end);
    }
    // The number must use up the whole token: "1.5x" stops at the 'x' and remains a word.
    if (end != text + s.size()) return false;
    std::memcpy(&bits, &x, sizeof bits);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Tokens

Token Machine::NextToken() {
    // Scans on from m_pos and returns t untouched when the line has nothing left. The text of a
    // token is a view into m_token, so it holds only until the next token is read.
    Token t;
    for (;;) {
        // The flag outlives the call and EvaluateLine does not clear it, so a comment can run over
        // several lines. Any ')' ends it, even one inside a word.
        if (m_comment) {
            const std::size_t close = m_in.find(')', m_pos);
            if (close == std::string_view::npos) {
                m_pos = m_in.size();
                return t;
            }
            m_pos = close + 1;
            m_comment = false;
        }
        while (m_pos < m_in.size() && IsSpace(m_in[m_pos]))
            ++m_pos;
        if (m_pos >= m_in.size()) return t;
        std::size_t n = 0;
        // Only a quote at the start of a token opens a text; the one in a"b is an ordinary
        // character of a word.
        if (m_in[m_pos] == '"') {
            ++m_pos;
            bool closed = false;
            while (m_pos < m_in.size()) {
                char c = m_in[m_pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (m_pos >= m_in.size()) break;
                    c = m_in[m_pos++];
                    switch (c) {
                    case 'b':
                        c = '\b';
                        break;
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    default:
                        break;
                    }
                }
                // Characters beyond kTokenBytes - 1 are dropped but still scanned, so the tail of
                // a long text is not read as further words and the null always fits.
                if (n < kTokenBytes - 1) m_token[n++] = c;
            }
            m_token[n] = 0;
            if (!closed) {
                Out("\nRunaway string: ");
                Out(std::string_view(m_token, n));
                Out("\n");
                m_status = F83::kRunawayString;
                m_pos = m_in.size();
                return t;
            }
            t.kind = TokenKind::kText;
            t.text = std::string_view(m_token, n);
            return t;
        }
        while (m_pos < m_in.size() && !IsSpace(m_in[m_pos])) {
            if (n < kTokenBytes - 1) m_token[n++] = m_in[m_pos];
            ++m_pos;
        }
        m_token[n] = 0;
        const std::string_view text(m_token, n);
        // Only a backslash standing alone as a word starts a comment to the end of the line.
        if (text == "\\") {
            m_pos = m_in.size();
            return t;
        }
        if (text == "(") {
            m_comment = true;
            continue;
        }
        t.text = text;
        t.kind = TokenKind::kWord;
        // The text has at least one character here, since the scan stopped at a non-space. Only a
        // digit or '-' in front makes a number possible: ".5" and "inf" stay words, while "-inf"
        // becomes a real. A token that parses is never looked up by Interpret.
        if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-') {
            if (ParseInteger(text, t.value))
                t.kind = TokenKind::kInteger;
            else if (ParseReal(text, t.value))
                t.kind = TokenKind::kReal;
        }
        return t;
    }
}

// A word first serves a pending request, in the order forget, tick, name. Otherwise it is looked
// up, then run when State() is 0 and appended to the code being compiled when it is not, unless it
// is immediate.
void Machine::Interpret(const Token& t) {
    switch (t.kind) {
    case TokenKind::kEnd:
        return;
    case TokenKind::kWord: {
        // NextToken yields at most kTokenBytes - 1 characters, so the copy fits. Only a to z are
        // folded.
        char upperBuf[kTokenBytes];
        const std::size_t n = t.text.size();
        for (std::size_t i = 0; i < n; ++i) {
            const char c = t.text[i];
            upperBuf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        const std::string_view name(upperBuf, n);
        // Each pending flag is cleared before the action, so a failure does not leave the request
        // waiting for a later word.
        if (m_forgetPending) {
            m_forgetPending = false;
            Forget(name);
            return;
        }
        if (m_tickPending) {
            m_tickPending = false;
            const int i = Find(name);
            if (i < 0)
                Undefined(name);
            else
                Push(m_words[i].entry);
            return;
        }
        if (m_namePending) {
            m_namePending = false;
            NameEntry(name);
            return;
        }
        const int i = Find(name);
        if (i < 0) {
            Undefined(name);
            return;
        }
        const Cell w = m_words[i].entry;
        const bool immediate = (m_words[i].flags & kImmediate) != 0;
        if (State() == 0) {
            Run(w);
        } else if (m_compileNext || m_compileTick) {
            // Either flag compiles the word even if it is immediate. With the tick flag the
            // literal entry goes in front, so the compiled code treats w as a value instead of
            // running it.
            const bool tick = m_compileTick;
            m_compileNext = m_compileTick = false;
            if (!tick || Append(m_litEntry)) Append(w);
        } else if (immediate) {
            Run(w);
        } else {
            Append(w);
        }
        return;
    }
    case TokenKind::kInteger:
    case TokenKind::kReal:
        if (State() != 0) {
            // Compiled as two cells, the literal's entry and then the value; if the first does not
            // fit, the second is not tried. A real travels as its bit pattern.
            if (Append(t.kind == TokenKind::kInteger ? m_litEntry : m_flitEntry)) Append(t.value);
        } else {
            Push(t.value);
        }
        return;
    case TokenKind::kText:
        // The text belongs to an earlier word that asked for it: it is printed at once when
        // interpreting, or laid down in the code when compiling.
        if (m_stringPending) {
            m_stringPending = false;
            if (State() == 0)
                Out(t.text);
            else
                AppendInline(t.text);
            return;
        }
        if (State() != 0) {
            if (Append(m_strlitEntry)) AppendInline(t.text);
            return;
        }
        // The stack is tested before a buffer is taken, which also makes the unchecked push valid.
        // The copy is needed because the next token overwrites m_token.
        if (Room(1)) {
            const Cell buf = NextTempBuffer();
            std::memcpy(Ptr(buf), t.text.data(), t.text.size());
            Ptr(buf)[t.text.size()] = 0;
            PushUnchecked(buf);
        }
        return;
    }
}

// Runs tokens until the line ends or one sets a status. m_in is a view of the caller's line, and
// the former m_in and m_pos are lost, so callers that may be nested save them first.
int Machine::EvaluateLine(std::string_view line) {
    m_status = 0;
    m_break = false;
    // A null character ends the line, as it would a C string.
    const std::size_t nul = line.find('\0');
    m_in = nul == std::string_view::npos ? line : line.substr(0, nul);
    m_pos = 0;
    while (m_status == 0) {
        const Token t = NextToken();
        if (t.kind == TokenKind::kEnd) break;
        Interpret(t);
    }
    return m_status;
}

// ---------------------------------------------------------------------------
// Running words

void Machine::Run(Cell w) {
    // Call runs the entry's own routine; if that leaves m_ip pointing at compiled code, InnerLoop
    // carries it through. With m_ip at 0 the loop does nothing.
    const Cell saved = m_current;
    m_current = w;
    if (m_trace) {
        Out("\nTrace: ");
        Out(NameOf(w));
        Out(" ");
    }
    Call(w);
    InnerLoop();
    m_current = saved;
}

void Machine::Call(Cell w) {
    Cell code = 0;
    if (!CodeOfEntry(w, code)) {
        Fail(F83::kBadPointer);
        return;
    }
    Dispatch(code, w);
}

// Runs the routine of a code number: a built-in's, a kind's or a host word's.
void Machine::Dispatch(Cell code, Cell w) {
    // The unsigned cast turns a negative code into a huge number, so one comparison checks both
    // ends.
    if (static_cast<UCell>(code) < m_codes.size()) {
        m_codes[static_cast<std::size_t>(code)](*this, w);
        return;
    }
    // kHostCodeBase + 2 selects routine 2. A code below the base wraps to a huge index and fails
    // the size test.
    const UCell host = static_cast<UCell>(code) - static_cast<UCell>(kHostCodeBase);
    if (host < m_hostRoutines.size() && m_hostRoutines[host]) {
        // A copy: the routine may forget its own word while it runs.
        const F83::Primitive routine = m_hostRoutines[host];
        routine(w);
        return;
    }
    Fail(F83::kBadPointer);
}

// Runs compiled code until the instruction pointer is null. The fast loop
// runs while there is no trace and the budget is far from its end; the rest,
// and every step the fast loop declines, goes through the checked step.
void Machine::InnerLoop() {
    // Catches a break raised before the loop starts, for example by the routine Call has just run.
    // With m_ip at 0 there is nothing left to stop.
    if (m_break && m_ip != 0) {
        Fail(F83::kBreakSignal);
        return;
    }
    while (m_ip != 0) {
        // RunFast comes back either finished or at an instruction it leaves to Step. Step does
        // that one, and the loop then tries the fast path again.
        if (!m_trace && m_stepsLeft >= fast::kFastReserve) {
            RunFast();
            if (m_ip == 0) break;
        }
        if (!Step()) return;
    }
    m_ip = 0;
}

// One step with every test made before it: the budget, the instruction
// pointer, the trace and the entry. Words the fast loop runs itself leave the
// current word as it was unless they report an error, as in the fast loop.
bool Machine::Step() {
    if (m_stepsLeft == 0) {
        m_break = true;
        Fail(F83::kStepLimit);
        return false;
    }
    --m_stepsLeft;
    if (!InHeap(m_ip, 8)) {
        Fail(F83::kBadPointer);
        return false;
    }
    const Cell w = Load(m_ip);
    // Moved on before the dispatch, so a routine finds m_ip at the cell after its entry, where a
    // literal's value lies.
    m_ip += 8;
    if (m_trace) {
        Out("\nTrace: ");
        Out(NameOf(w));
        Out(" ");
    }
    Cell code = 0;
    if (!CodeOfEntry(w, code)) {
        // Makes the bad cell the current word before the error is raised.
        m_current = w;
        Fail(F83::kBadPointer);
        return false;
    }
    const Cell saved = m_current;
    const int status = m_status;
    m_current = w;
    Dispatch(code, w);
    // The status is compared with its value before the step, so only an error from this step keeps
    // w as the current word. For kExecute, whatever its routine left in m_current stands.
    if (fast::IsInlined(code) && m_status == status && code != fast::kExecute) m_current = saved;
    if (m_break && m_ip != 0) {
        Fail(F83::kBreakSignal);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Host entry points

// Host calls may nest (a host word loading a file that runs a host word ...);
// the depth is bounded, and the outermost call gets a fresh step budget.
bool Machine::EnterHost() {
    // A refused call does not raise the depth, so LeaveHost must follow only a successful
    // EnterHost.
    if (m_hostDepth >= kMaxHostNesting) {
        Fail(F83::kReturnStackOverflow);
        return false;
    }
    // A step limit of 0 means the largest 64-bit count, in practice no limit. Nested calls go on
    // spending the outer call's budget.
    if (m_hostDepth++ == 0)
        m_stepsLeft = m_stepLimit ? m_stepLimit : std::numeric_limits<std::uint64_t>::max();
    return true;
}

void Machine::LeaveHost() {
    --m_hostDepth;
}

int Machine::Evaluate(std::string_view line) {
    if (!m_ready) return F83::kHeapOverflow;
    if (!EnterHost()) return m_status;
    // A word of the line being read may have led here, and EvaluateLine overwrites both fields.
    const std::string_view savedIn = m_in;
    const std::size_t savedPos = m_pos;
    const Cell savedIp = m_ip;
    // Null makes InnerLoop stop at the end of this line's own code instead of running on into the
    // caller's.
    m_ip = 0;
    const int status = EvaluateLine(line);
    m_in = savedIn;
    m_pos = savedPos;
    // After an error the old m_ip is not put back, so the calling code does not resume from there.
    if (status == 0) m_ip = savedIp;
    LeaveHost();
    return status;
}

int Machine::LoadFile(const wchar_t* path) {
    if (!m_ready) return F83::kHeapOverflow;
    std::FILE* file = OpenForReading(path);
    if (!file) return F83::kCannotOpen;
    // Allocated before EnterHost, so a failure only has to close the file. The exception is turned
    // into a status.
    std::unique_ptr<Mark> mark;
    try {
        mark = std::make_unique<Mark>();
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        OutOfMemory(sizeof(Mark));
        return F83::kHeapOverflow;
    }
    if (!EnterHost()) {
        std::fclose(file);
        return m_status;
    }
    const Cell savedIp = m_ip;
    const std::string_view savedIn = m_in;
    const std::size_t savedPos = m_pos;
    const bool savedComment = m_comment;
    m_ip = 0;
    // The file starts outside any comment, whatever the calling line was in; the caller's flag is
    // put back at the end.
    m_comment = false;
    TakeMark(*mark);

    LineReader reader(file, kLineChars);
    std::string line;
    line.reserve(kLineChars + 1);
    int status = 0;
    int lineNumber = 0;
    if (m_loadDepth++ == 0) {
        m_loadErrorFile.clear();
        m_loadErrorLine = 0;
    }
    while (reader.Next(line)) {
        ++lineNumber;
        status = EvaluateLine(line);
        if (status != 0) break;
    }
    // A comment may span lines but must close within its file.
    if (status == 0 && m_comment) {
        Out("\nRunaway `(' comment.\n");
        status = m_status = F83::kRunawayComment;
    }
    --m_loadDepth;
    // The innermost failure is kept: a nested load reports its own place first.
    if (status != 0 && m_loadErrorLine == 0) {
        m_loadErrorFile = path;
        m_loadErrorLine = std::max(lineNumber, 1);
    }
    if (status != 0) Unwind(*mark);

    m_ip = savedIp;
    m_in = savedIn;
    m_pos = savedPos;
    m_comment = savedComment;
    std::fclose(file);
    LeaveHost();
    return status;
}

bool Machine::FindWord(std::string_view name) {
    if (!m_ready) return false;
    char upper[kTokenBytes];
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(kTokenBytes - 1));
    for (std::size_t i = 0; i < n; ++i) {
        const char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // A name that is too long is refused rather than cut, since the shortened form could match
    // another word.
    if (name.size() > n) return false;
    const int i = Find(std::string_view(upper, n));
    // The entry is left on the stack, where Execute expects it. A full stack also gives false.
    return i >= 0 && Push(m_words[i].entry);
}

int Machine::Execute() {
    if (!m_ready) return F83::kHeapOverflow;
    // The status from before the call is put back on every path past this point; the outcome of
    // this run is only returned.
    const int saved = m_status;
    m_status = 0;
    m_break = false;
    if (!EnterHost()) {
        const int result = m_status;
        m_status = saved;
        return result;
    }
    if (Need(1)) {
        const Cell w = PopUnchecked();
        if (!IsEntry(w)) {
            Fail(F83::kBadPointer);
        } else if (RPush(m_ip)) {
            // The caller's m_ip now waits on the return stack, and null makes the run end with w
            // itself.
            m_ip = 0;
            Run(w);
            if (m_status == 0) {
                // An empty return stack means the word took away the m_ip saved there. After an
                // error nothing is popped here.
                if (m_rsp == 0)
                    Fail(F83::kReturnStackUnderflow);
                else
                    m_ip = m_rs[--m_rsp];
            }
        }
    }
    const int result = m_status;
    m_status = saved;
    LeaveHost();
    return result;
}

int Machine::PushHost(Cell value) {
    if (!m_ready) return F83::kHeapOverflow;
    return Push(value) ? 0 : F83::kStackOverflow;
}

// An empty stack gives 0 and leaves the machine as it is: the host pops only
// what it pushed or found there, and decides itself what a missing value means.
bool Machine::PopHost(Cell& value) {
    value = 0;
    if (!m_ready || m_sp == 0) return false;
    value = PopUnchecked();
    return true;
}

bool Machine::PopHostText(std::string& text) {
    // Cleared first, so a false result always comes with an empty text. The cell is gone from the
    // stack even when it does not point at a text.
    text.clear();
    Cell s = 0;
    if (!PopHost(s)) return false;
    std::size_t length = 0;
    if (!TextAt(s, length)) {
        Fail(F83::kBadPointer);
        return false;
    }
    text.assign(reinterpret_cast<const char*>(Ptr(s)), length);
    return true;
}

} // namespace f83
