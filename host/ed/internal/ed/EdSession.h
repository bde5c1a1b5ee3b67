// The editor session: input sources, the command line's output, the
// command runner and the state that exists once in the host process.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ed/HostCommand.h"
#include "ed/InputSource.h"
#include "ed/Token.h"

class AcApDocument;
class AcEdCommand;
class AcDbDatabase;

namespace ed {

struct DocState;

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // --- output -------------------------------------------------------------
    // Command-line text: to standard output (when enabled) and to the
    // transcripts (the current document's and the session's).
    void output(const std::wstring& text);
    void setStdout(bool on) { m_stdout = on; }
    // Whether the command line's last output ended its line.
    bool atLineStart() const { return m_atLineStart; }
    const std::wstring& transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }

    // --- input --------------------------------------------------------------
    // Sources form a stack: the top one answers; a test pushes a queue for one
    // command, cvhost pushes the script or the terminal for the session.
    void pushInput(InputSource* src);
    void popInput(InputSource* src);
    bool hasInput() const { return !m_sources.empty(); }
    // Whether the current document has command-line text queued
    // (sendStringToExecute, SendCommand), which the next read takes first.
    bool hasQueuedInput();
    // The next raw answer: the current document's queued text first, then the
    // top source. A blank ends an answer unless blanks are allowed. End when
    // every source is exhausted.
    Token readToken(const std::wstring& prompt, bool blanksAllowed);
    // readToken for a dialog or a message box: the user answers it, so
    // sources fed by code (a command run by a program) are passed over.
    Token readUserToken(const std::wstring& prompt);
    // readToken plus the host's handling of transparent commands ("'name" at a
    // prompt runs the command, then asks again).
    Token ask(const std::wstring& prompt, bool blanksAllowed = false);
    // Runs "'name" as a transparent command (or reports that it may not run
    // so); false when the answer is no such request.
    bool runTransparent(const Token& answer);
    // What of texts sent by other programs waits unread: the current
    // document's queued command-line text and what the sources hold (but
    // `besides`, which counts its own).
    WaitingText sentTextWaiting(const InputSource* besides = nullptr);
    // The answer last read (for acedGetInput).
    const std::wstring& lastInput() const { return m_lastInput; }
    void setLastInput(std::wstring s) { m_lastInput = std::move(s); }

    // Errors in non-interactive input (unknown commands, answers that did not
    // parse): counted so that cvhost can end with a failure status. What a
    // person typed at a terminal is no such error.
    void noteError(const std::wstring& message);
    // The same for an error that belongs to an earlier line of the input.
    void noteErrorAt(int line, const std::wstring& message);
    int errorCount() const { return m_errors; }
    void resetErrors() {
        m_errors = 0;
        m_errorLines.clear();
    }
    // The errors of scripts with the number of the script line each came from.
    struct ScriptError {
        int line;
        std::wstring message;
    };
    const std::vector<ScriptError>& scriptErrors() const { return m_errorLines; }
    bool inputInteractive() const;

    // --- commands -------------------------------------------------------------
    // The command loop: "Command:" prompts until the input ends or QUIT.
    void runCommandLoop();
    // Runs one command line entry as typed at the "Command:" prompt: a
    // command name (with "_", "." and "'" prefixes) or a LISP expression.
    void executeTyped(const std::wstring& text);
    // Runs a command by name; the answers come from the input sources.
    // False if the name is unknown (reported on the command line).
    bool runCommand(const std::wstring& typedName);
    // Feeds acedCommandS tokens to the host (starting a command with the first
    // token when none is pending). Returns an RT code.
    int commandTokens(const std::vector<Token>& tokens);
    // Finishes a host command left pending in the current document from the
    // input sources.
    void finishPendingHost();
    // 0 when no command runs; 1 command, 2 transparent, 4 script, 8 dialog, 32 LISP.
    int cmdActive() const;
    bool quitRequested() const { return m_quit; }
    void requestQuit() { m_quit = true; }
    void clearQuit() { m_quit = false; }
    // Whether CLOSE and QUIT offer to save a changed drawing first (not when
    // the host saves or exports the drawing itself at the end).
    bool askSaveChanges() const { return m_askSave; }
    void setAskSaveChanges(bool on) { m_askSave = on; }
    bool scriptRunning() const { return m_scriptDepth > 0; }
    void setScriptRunning(bool on) { m_scriptDepth += on ? 1 : -1; }
    // Called before each answer taken from queued text (sendStringToExecute,
    // SendCommand): serves what else waits; false ends the input there.
    void setBetweenQueuedAnswers(std::function<bool()> hook) { m_betweenQueued = std::move(hook); }
    // As while a transparent command runs (CMDACTIVE bit 2), for tools that
    // show what the modules do then.
    void setTransparentRunning(bool on) { m_transparentDepth += on ? 1 : -1; }

    // Closes a document once no command runs any more (CLOSE from inside a
    // command).
    void requestClose(AcApDocument* d);

    // Per-document editor state of the current document (a session-wide
    // fallback when no document is open).
    DocState& doc();
    AcApDocument* document() const;

private:
    // Applies an object snap override typed before a point; false when the
    // answer was taken up (the override itself, or a point with no snap).
    bool snapFilter(HostCommand* cmd, Token& t);
    // Runs a resolved command as typed (Enter repeats `typed`); false when
    // it is unknown or cannot run now (reported).
    bool run(const ResolvedCommand& cmd, const std::wstring& typed);
    int runHost(const HostCommandDef& def);
    void runRegistered(AcEdCommand* cmd);
    void reportUnknown(const std::wstring& name, bool countError);
    // `undoStep` false: the command's group leaves a step only when it
    // changed the drawing (saves, exports, redraws).
    void beginCommand(const std::wstring& globalName, int flags, bool ownUndo = false, bool undoStep = true);
    void endCommand(const std::wstring& globalName, int outcome, bool ownUndo = false);

    struct Frame {
        AcApDocument* doc;
        AcDbDatabase* db;
        std::wstring name;
        bool undo;
        int undoSteps; // the drawing's undo step count at the start
    };
    std::vector<Frame> m_frames;
    std::vector<AcApDocument*> m_closeRequests;
    struct SourceEntry {
        InputSource* src;
        std::wstring rest;      // the last line, read up to restAt
        std::size_t restAt = 0; // passed over, not cut off: an answer costs the same wherever it stands
        bool hasRest = false;
    };
    // A list, so that the entry being read stays where it is while a source
    // is pushed or popped meanwhile (text queued from another process runs a
    // command of its own while the serve loop or a script waits for input).
    std::list<SourceEntry> m_sources;
    // Set while a dialog or message box reads (readUserToken).
    bool m_userRead = false;
    std::wstring m_transcript;
    std::wstring m_lastInput;
    std::unique_ptr<DocState> m_noDoc;
    bool m_stdout = false;
    bool m_quit = false;
    bool m_askSave = false;
    bool m_atLineStart = true;
    // The prompt a source that shows prompts put on standard output, while
    // nothing else followed it there.
    std::wstring m_promptShown;
    bool m_promptOnScreen = false;
    // The last line read came from a person at a terminal (InputLine::typed).
    bool m_lastTyped = false;
    int m_errors = 0;
    std::vector<ScriptError> m_errorLines;
    std::function<bool()> m_betweenQueued;
    int m_scriptDepth = 0;
    int m_transparentDepth = 0;
    std::wstring m_snapMode;
};

Session& session();

// Outcome codes of a command for the reactors.
enum CommandOutcome { kCmdEnded = 0, kCmdCancelled = 1, kCmdFailed = 2 };

} // namespace ed
