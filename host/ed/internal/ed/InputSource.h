// Where the user's answers come from: a test's queue, a script file or the
// terminal. A source yields raw lines; the editor splits them into answers
// the way the host's command line does (a blank ends an answer unless the
// request allows blanks; an empty line is Enter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ed {

// Scripts and piped input beyond this size are refused rather than read
// into memory, whatever their source (script files, standard input).
inline constexpr std::size_t kMaxInputBytes = 64u << 20;

// Reads a whole stream of input; false (and nothing kept) when it holds
// more than kMaxInputBytes.
bool readInputStream(std::istream& in, std::string& bytes);

// What of the texts other programs sent waits unread: characters, and
// inputs (each line and each cancel is one).
struct WaitingText {
    std::size_t chars = 0;
    std::size_t inputs = 0;
};

struct InputLine {
    enum class Kind {
        Text,   // typed text (possibly empty = Enter)
        Cancel, // Esc
        Sample, // a cursor position during a drag (text is the point)
        Entity, // an entity given by name (code passing (ename point)); text is the point
        Queued, // nothing read: command-line text was queued meanwhile, to be read first
    };
    Kind kind = Kind::Text;
    std::wstring text;
    std::int64_t name[2] = {0, 0};
    // Typed by a person at a terminal that showed the typing itself: the
    // answer is not echoed again, and a wrong answer is no script error.
    bool typed = false;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // The next line, or nothing when the source is exhausted. `prompt` is the
    // current prompt line, which an interactive source shows.
    virtual std::optional<InputLine> next(const std::wstring& prompt) = 0;
    // Interactive sources show the prompt and the user's typing themselves;
    // the others have the editor echo prompt and answer on the command line.
    virtual bool interactive() const { return false; }
    // A source that is not interactive but may keep the user waiting (a
    // serving command line): the prompt is shown as soon as it is asked,
    // and the echo then adds only the answer behind it.
    virtual bool showsPrompt() const { return false; }
    // Line number of the last line given (scripts; 0 when not applicable).
    virtual int lineNumber() const { return 0; }
    // The answers a program gave a command it runs (acedCommandS): they
    // answer the command line, never a dialog or message box, which the
    // user answers.
    virtual bool fedByCode() const { return false; }
    // What the source holds unread of texts other programs sent it.
    virtual WaitingText sentTextWaiting() const { return {}; }
};

// A test states the user's inputs up front.
class QueueInput : public InputSource {
public:
    QueueInput() = default;
    QueueInput(std::initializer_list<std::wstring> lines);
    QueueInput& push(std::wstring text);
    QueueInput& enter() { return push(L""); }
    QueueInput& cancel();
    QueueInput& sample(std::wstring point);
    std::optional<InputLine> next(const std::wstring& prompt) override;
    size_t remaining() const { return m_items.size(); }
    // The prompts shown, in order (tests check them).
    const std::vector<std::wstring>& prompts() const { return m_prompts; }

private:
    std::deque<InputLine> m_items;
    std::vector<std::wstring> m_prompts;
};

// Text that programs type into the command line (sendStringToExecute,
// SendCommand, a text sent to the main window) ends an input at a line feed
// or a carriage return, as the Enter key does (a CR LF pair is one Enter);
// ESC and Ctrl+C (code 3) cancel.
inline bool isEnterChar(wchar_t c) {
    return c == L'\n' || c == L'\r';
}
inline bool isCancelChar(wchar_t c) {
    return c == L'\x1b' || c == L'\x03';
}
// How many characters the line end at `at` takes: 2 for a CR LF pair.
inline std::size_t enterLength(std::wstring_view text, std::size_t at) {
    return text[at] == L'\r' && at + 1 < text.size() && text[at + 1] == L'\n' ? 2 : 1;
}

// Lines of input beyond this many characters are refused: one line is
// copied several times on its way through the command line.
inline constexpr std::size_t kMaxInputLine = 1u << 20;

// The bounds of a text that another program types into the command line (a
// text sent to the main window, SendCommand): characters, and inputs (each
// line and each cancel is one).
inline constexpr std::size_t kMaxSentText = 2 * kMaxInputLine;
inline constexpr std::size_t kMaxSentLines = 65536;
// Why such a text is refused ("line 2 is longer than 1048576 characters",
// "the text has more than 65536 lines" ...), or empty when it keeps the
// bounds; `inputs` is how many inputs it makes.
std::string sentTextProblem(std::wstring_view text, std::size_t& inputs);
// The same for a text as it comes, however it comes (SendCommand, a text
// sent to the main window): its own bounds first, then the same bounds
// together with what of such texts waits unread (`waiting`).
std::string sentTextRefusal(std::wstring_view text, WaitingText waiting, std::size_t& inputs);
// The one line on the error output that names a refused text and why.
void reportRefusedSentText(const std::string& why);
// How many inputs a text queued for the command line makes.
std::size_t queuedInputs(std::wstring_view text);

// The host's script format: one input per line; an empty line is Enter; a
// line holding only "^C" (or an ESC character) cancels; a line starting
// with "~" is a cursor sample during a drag ("~10,5"). CR line ends are
// accepted. The bytes are UTF-16 when they start with its byte-order mark
// (either order), else UTF-8 when they are valid UTF-8 (a byte-order mark is
// dropped), else Windows-1252, as single-byte files are.
class ScriptInput : public InputSource {
public:
    explicit ScriptInput(std::string_view bytes);
    std::optional<InputLine> next(const std::wstring& prompt) override;
    int lineNumber() const override { return m_line; }
    // Why the bytes are no script ("line 3 is longer than ... characters",
    // "not valid UTF-16 text"); empty when they are. A refused script has no lines.
    const std::string& error() const { return m_error; }

private:
    std::vector<std::wstring> m_lines;
    std::string m_error;
    size_t m_pos = 0;
    int m_line = 0;
};

// Turns one script/terminal line into an input line (cancel and sample
// markers).
InputLine classifyLine(std::wstring text);

} // namespace ed
