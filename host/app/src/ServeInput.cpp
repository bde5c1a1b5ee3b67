#include "ServeInput.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "ed/EdSession.h"
#include "win/PeerService.h"
#include "win/TextCodec.h"
#include "win/WindowRecords.h"

namespace {

volatile std::sig_atomic_t g_terminated = 0;
volatile std::sig_atomic_t g_interrupted = 0;

void OnTerm(int) {
    g_terminated = 1;
}

void OnInterrupt(int) {
    g_interrupted = 1;
}

// Timers of windows fire at least this often while nothing else happens.
constexpr int kIdleMs = 200;

// Room for a line of standard input kept between reads.
constexpr std::size_t kKeptPartialBytes = 64u << 10;

// Free room of the heap below which nothing is given back.
constexpr std::size_t kGiveBackFrom = 4u << 20;
// The heap's free and used room right after the last give-back.
std::size_t g_freeAfter = 0, g_usedAfter = 0;

// A text sent to the command line (a window's text, SendCommand, standard
// input) passes through copies of its size: the queue, its lines, the
// reader's tokens, the messages about it. Once it ran, the allocator keeps
// their pages for itself unless told to give them back: this is done while
// the command line waits, when the heap holds free room of some size and
// anything was done since the last time, so that what a text held goes
// however it came.
void GiveBackFreedMemory() {
    const struct mallinfo2 now = mallinfo2();
    if (now.fordblks < kGiveBackFrom || (now.fordblks == g_freeAfter && now.uordblks == g_usedAfter)) return;
    ::malloc_trim(0);
    const struct mallinfo2 after = mallinfo2();
    g_freeAfter = after.fordblks;
    g_usedAfter = after.uordblks;
}

// Why a line typed is refused, in the words of scripts.
std::string TooLong(int line) {
    return "line " + std::to_string(line) + " is longer than " + std::to_string(ed::kMaxInputLine) +
           " characters";
}

std::string TextTooLong() {
    return "the text is longer than " + std::to_string(ServeInput::kMaxSentText) + " characters";
}

} // namespace

ServeInput::ServeInput(bool readStdin) : m_stdinOpen(readStdin) {
    // A terminal that echoes shows what is typed; the command line must not
    // show it twice.
    termios mode{};
    m_terminalEcho = readStdin && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &mode) == 0 &&
                     (mode.c_lflag & ECHO) != 0;
    // Esc cancels, as at the interactive command line: the terminal hands
    // over the line at once when Esc is one of its line ends. It is not
    // echoed as "^[" either, so the prompt shows as it does there.
    if (m_terminalEcho && (mode.c_lflag & ICANON) != 0 && mode.c_cc[VEOL] == _POSIX_VDISABLE) {
        mode.c_cc[VEOL] = 27;
        m_echoedControls = (mode.c_lflag & ECHOCTL) != 0;
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
        m_escEndsLine = ::tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0;
    }
}

ServeInput::~ServeInput() {
    termios mode{};
    if (m_escEndsLine && ::tcgetattr(STDIN_FILENO, &mode) == 0) {
        mode.c_cc[VEOL] = _POSIX_VDISABLE;
        if (m_echoedControls) mode.c_lflag |= ECHOCTL;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
}

void ServeInput::InstallTermHandler() {
    struct sigaction sa {};
    sa.sa_handler = OnTerm;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    // Ctrl-C at the terminal cancels, as on the interactive command line
    // (the terminal drops what was typed of the line). No SA_RESTART: the
    // wait for input ends at once.
    if (::isatty(STDIN_FILENO)) {
        struct sigaction intr {};
        intr.sa_handler = OnInterrupt;
        sigemptyset(&intr.sa_mask);
        ::sigaction(SIGINT, &intr, nullptr);
    }
}

bool ServeInput::Terminated() {
    return g_terminated != 0;
}

bool ServeInput::Type(const std::wstring& text, std::string& error) {
    // The bounds are checked before anything is queued: a text is taken whole
    // or not at all.
    // What waits counts however it came: here, or queued by a call
    // (SendCommand) for the document.
    ed::WaitingText waiting = ed::session().sentTextWaiting(this);
    waiting.chars += m_pendingChars;
    waiting.inputs += m_pending.size();
    std::size_t inputs = 0;
    error = ed::sentTextRefusal(text, waiting, inputs);
    if (!error.empty()) return false;
    // As typed on the host's command line: a line end ends an input, an ESC
    // (or Ctrl+C) drops what was typed of the line and cancels.
    std::wstring line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (ed::isEnterChar(c)) {
            i += ed::enterLength(text, i) - 1;
            Queue(std::move(line), false);
            line.clear();
        } else if (ed::isCancelChar(c)) {
            line.clear();
            Queue(L"\x1b", false);
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) Queue(std::move(line), false);
    return true;
}

void ServeInput::Queue(std::wstring text, bool typed) {
    m_pendingChars += text.size();
    m_pending.push_back(Pending{std::move(text), typed});
}

void ServeInput::ReadStdin() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        m_stdinOpen = false;
        if (!m_partial.empty()) {
            std::wstring text = win::Utf8ToWide(m_partial);
            if (text.size() > ed::kMaxInputLine)
                std::fprintf(stderr, "cvhost: standard input: %s\n", TooLong(++m_stdinLine).c_str());
            else
                Queue(std::move(text), m_terminalEcho);
        }
        m_partial.clear();
        return;
    }
    // Only the new bytes are searched: a long line comes in many reads.
    std::size_t from = m_partial.size();
    m_partial.append(buffer, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = m_partial.find_first_of("\n\x1b", from)) != std::string::npos) {
        from = 0;
        const bool escape = m_partial[newline] == '\x1b';
        std::string line = m_partial.substr(0, newline);
        m_partial.erase(0, newline + 1);
        if (escape) {
            // Esc drops what was typed of the line and cancels; the terminal
            // showed it on the line typed, the cancel goes below.
            m_dropToLineEnd = false;
            if (m_terminalEcho) ed::session().output(L"\n");
            Queue(L"\x1b", m_terminalEcho);
            continue;
        }
        if (m_dropToLineEnd) {
            m_dropToLineEnd = false;
            continue;
        }
        ++m_stdinLine;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::wstring text = win::Utf8ToWide(line);
        if (text.size() > ed::kMaxInputLine) {
            std::fprintf(stderr, "cvhost: standard input: %s\n", TooLong(m_stdinLine).c_str());
            continue;
        }
        Queue(std::move(text), m_terminalEcho);
    }
    // No line end in sight, and more bytes than the longest line can have
    // (a character takes at most four): refused now, the rest dropped as it comes.
    if (m_dropToLineEnd) {
        m_partial.clear();
    } else if (m_partial.size() > 4 * ed::kMaxInputLine) {
        std::fprintf(stderr, "cvhost: standard input: %s\n", TooLong(++m_stdinLine).c_str());
        m_partial.clear();
        m_dropToLineEnd = true;
    }
    // The room a long line took goes once the line is taken.
    if (m_partial.capacity() > kKeptPartialBytes && m_partial.size() < m_partial.capacity() / 4)
        std::string(m_partial).swap(m_partial);
}

std::optional<ed::InputLine> ServeInput::next(const std::wstring&) {
    for (;;) {
        if (g_terminated || ed::session().quitRequested()) return std::nullopt;
        if (g_interrupted) {
            g_interrupted = 0;
            // The terminal showed ^C on the line typed: the cancel goes below.
            if (m_terminalEcho) ed::session().output(L"\n");
            ed::InputLine cancel{ed::InputLine::Kind::Cancel, {}};
            cancel.typed = m_terminalEcho;
            return cancel;
        }
        // Text that a call served meanwhile queued for the command line
        // (sendStringToExecute, SendCommand) goes before what was typed.
        if (ed::session().hasQueuedInput()) return ed::InputLine{ed::InputLine::Kind::Queued, {}};
        if (!m_pending.empty()) {
            if (!m_pending.front().typed) {
                // While a long text runs, the other programs are served
                // between its lines; what they queue goes first, what they
                // send waits behind it.
                win::ipc::Pump(0);
                if (g_terminated || ed::session().quitRequested()) return std::nullopt;
                if (ed::session().hasQueuedInput()) return ed::InputLine{ed::InputLine::Kind::Queued, {}};
            }
            Pending next = std::move(m_pending.front());
            m_pending.pop_front();
            m_pendingChars -= next.text.size();
            ++m_line;
            ed::InputLine line = ed::classifyLine(std::move(next.text));
            line.typed = next.typed;
            return line;
        }
        GiveBackFreedMemory();
        std::vector<pollfd> fds;
        if (m_stdinOpen) fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (const pollfd& p : win::ipc::WaitDescriptors())
            fds.push_back(p);
        const int n = ::poll(fds.data(), fds.size(), kIdleMs);
        if (n > 0 && m_stdinOpen && fds[0].revents != 0) ReadStdin();
        win::ipc::Pump(0);
        win::DispatchPostedMessages();
        win::FireDueTimers();
    }
}

void WireMainWindow(HWND main, ServeInput& input) {
    win::SetWindowHandler(main, [&input](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
            if (!cds || cds->dwData != 1 || (cds->cbData > 0 && !cds->lpData)) return FALSE;
            // The text runs to its first null; one beyond the bound is refused
            // before it is copied.
            const auto* chars = static_cast<const wchar_t*>(cds->lpData);
            const wchar_t* end = chars + cds->cbData / sizeof(wchar_t);
            end = std::find(chars, end, L'\0');
            std::string error = TextTooLong();
            const bool taken = static_cast<std::size_t>(end - chars) <= ServeInput::kMaxSentText &&
                               input.Type(std::wstring(chars, end), error);
            if (!taken) {
                ed::reportRefusedSentText(error);
                return FALSE;
            }
            return TRUE;
        }
        return DefWindowProcW(h, msg, wp, lp);
    });
}
