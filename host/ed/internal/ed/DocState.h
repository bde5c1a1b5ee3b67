// What the editor keeps per document beside its database: queued input,
// the transcript, the LISP namespace, the pending host command and the
// pick-first set.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <algorithm>
#include <cstddef>
#include <vector>

#include <cstdint>

#include "db/AcDbObjectId.h"
#include "ed/AcApDocManager.h"
#include "ed/HostCommand.h"
#include "ed/LispValue.h"

namespace ed {

struct QueuedString {
    std::wstring text;
    bool activate = true;
    bool wrapUpInactiveDoc = false;
    bool echo = true;
};

// How many of the texts given to sendStringToExecute a document keeps on
// record, and how much of each: a long text's memory goes once it has run.
inline constexpr std::size_t kQueuedRecord = 16;
inline constexpr std::size_t kQueuedRecordChars = 4096;
// A text as the record keeps it: its start, "..." when it was longer.
std::wstring recordedText(std::wstring_view text);

struct LispFunction {
    int code = 0;
    void* app = nullptr;       // application that defined it
    int (*direct)() = nullptr; // acedRegFunc: called directly
};

struct DocState {
    std::wstring pendingInput;             // queued command-line text, read up to pendingRead
    std::vector<bool> pendingEcho;         // per character of pendingInput: echoed on the command line
    std::size_t pendingRead = 0;           // characters of pendingInput read already
    std::vector<QueuedString> queued;      // the last texts sendStringToExecute was given
    std::vector<std::wstring> queuedExprs; // ads_queueexpr
    std::wstring transcript;
    std::map<std::wstring, LispFunction> lispFunctions; // upper-case names
    std::map<std::wstring, LispValue> lispSymbols;      // upper-case names
    std::unique_ptr<HostCommand> pendingHost;           // left pending by acedCommandS
    std::wstring pendingHostName;
    std::vector<std::wstring> commandStack; // global names of running commands
    std::wstring lastCommand;               // repeated by Enter at the prompt
    std::vector<std::int64_t> pickfirst;    // object ids (values) of the pick-first set
    int lispDepth = 0;
    // UNDO's Control and Auto: what undo keeps (every step, none, the last
    // one), and whether a menu item's commands are one step.
    enum class UndoControl { kAll, kNone, kOne };
    UndoControl undoControl = UndoControl::kAll;
    bool undoAuto = true;
    // Text a menu item queued waits in pendingInput: at the prompt it opens
    // the menu item's undo step (UNDO Auto).
    bool menuItemQueued = false;
    // A write lock taken outside any command opens the undo step of what is
    // done under it: the number of locks held below it, -1 when none is open.
    int lockStepBelow = -1;
    bool modified = false;        // DBMOD: changed since opened or saved
    bool titled = false;          // DWGTITLED: has a file (opened or saved)
    AcDbObjectId longTransaction; // the running long transaction (AcApLongTransactionManager)

    // The queued text that is not read yet.
    std::wstring_view unreadInput() const { return std::wstring_view(pendingInput).substr(pendingRead); }
    // Drops what was read of the queued text once all of it is read (its
    // memory given back when it was large), or when it is most of the text;
    // pendingInput is empty exactly when nothing waits.
    void dropReadInput() {
        if (pendingRead >= pendingInput.size()) {
            if (pendingInput.capacity() > 4096) {
                std::wstring().swap(pendingInput);
                std::vector<bool>().swap(pendingEcho);
            }
            pendingInput.clear();
            pendingEcho.clear();
            pendingRead = 0;
        } else if (pendingRead > 4096 && pendingRead > pendingInput.size() / 2) {
            pendingInput.erase(0, pendingRead);
            pendingEcho.erase(pendingEcho.begin(),
                              pendingEcho.begin() +
                                  static_cast<std::ptrdiff_t>(std::min(pendingRead, pendingEcho.size())));
            pendingRead = 0;
        }
    }
};

// The editor's side of a document, which the document keeps for it.
struct DocAccess {
    static DocState& state(AcApDocument& doc) { return *doc.m_state; }
    // The drawing's file name and title after OPEN, SAVEAS and the like.
    static void setFileName(AcApDocument& doc, const std::wstring& path);
    // Whether the drawing has a file of its own (DWGTITLED): a new drawing's
    // file name is only its name ("Drawing1.dwg") until it is saved.
    static bool titled(const AcApDocument& doc) { return doc.m_state->titled; }
    // A drawing saved under another name is no longer read-only.
    static void setReadOnly(AcApDocument& doc, bool readOnly);
};

inline DocState& docState(AcApDocument* doc) {
    return DocAccess::state(*doc);
}

} // namespace ed
