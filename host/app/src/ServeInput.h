// The command line of `cvhost --serve`: lines typed on standard input (when
// it is open) and texts other processes of the root send to the main window
// (WM_COPYDATA with dwData 1, wide characters up to the first null; each line
// of the text is one input, each ESC a cancel). While it waits for the next
// line it serves the calls and messages of those processes, posted messages
// and timers, with the prompt shown as soon as it is asked; when one of them queues command-line text for the
// current document, the wait ends and that text is read first. It ends only at QUIT (the session's quit
// request, which Application.Quit also makes) or SIGTERM: the end of standard input leaves it serving. A line
// longer than ed::kMaxInputLine characters is refused, as in scripts: from standard input that line is
// dropped, of a text sent the whole text, with one line on the error output;
// so is a sent text beyond the bounds of a text as a whole. The lines of a
// sent text are read one at a time with the other processes served between
// them. Lines typed at a terminal that echoes are not echoed again.
#pragma once

#include <deque>
#include <string>

#include "ed/InputSource.h"
#include "win/WinWindow.h"

class ServeInput : public ed::InputSource {
public:
    explicit ServeInput(bool readStdin);
    ~ServeInput() override;
    ServeInput(const ServeInput&) = delete;
    ServeInput& operator=(const ServeInput&) = delete;

    std::optional<ed::InputLine> next(const std::wstring& prompt) override;
    int lineNumber() const override { return m_line; }
    bool showsPrompt() const override { return true; }
    ed::WaitingText sentTextWaiting() const override { return {m_pendingChars, m_pending.size()}; }

    // Queues the lines of a text as if typed: each line end (LF, CR or CR
    // LF) ends an input, each ESC or Ctrl+C cancels (what was typed of its
    // line is dropped), and text after the last line end is one more input.
    // False, and nothing queued, when a line is too long ("line 2 is longer
    // than 1048576 characters" in `error`), the text is (more than
    // kMaxSentText characters or kMaxSentLines lines), or it would pass
    // those bounds together with what waits to be read, here or queued for
    // the document (ed::sentTextRefusal).
    bool Type(const std::wstring& text, std::string& error);
    static constexpr std::size_t kMaxSentText = ed::kMaxSentText;
    static constexpr std::size_t kMaxSentLines = ed::kMaxSentLines;

    // SIGTERM's handler sets it; the wait ends at the next look. On a
    // terminal, SIGINT (Ctrl-C) makes the next input a cancel.
    static void InstallTermHandler();
    static bool Terminated();

private:
    void ReadStdin();

    // Lines not yet read, with whether a person typed them at the terminal.
    struct Pending {
        std::wstring text;
        bool typed;
    };
    void Queue(std::wstring text, bool typed);

    std::deque<Pending> m_pending;
    std::size_t m_pendingChars = 0;
    std::string m_partial;
    bool m_stdinOpen;
    bool m_terminalEcho = false;
    // The terminal's mode before Esc was made a line end, put back at the end.
    bool m_escEndsLine = false;
    // Whether the terminal showed control characters (Esc as "^[") before
    // they were switched off for Esc; given back at the end.
    bool m_echoedControls = false;
    int m_stdinLine = 0;          // lines read from standard input
    bool m_dropToLineEnd = false; // the rest of a line that was too long
    int m_line = 0;
};

// The main window's procedure in serve mode: WM_COPYDATA with dwData 1 types
// its text into `input`.
void WireMainWindow(HWND main, ServeInput& input);
