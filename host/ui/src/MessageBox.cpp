// Message boxes on the command line, answered from the input source, and
// the log of every box for tests.
#include "ui/MessageBox.h"

#include <cwctype>
#include <utility>

#include "UiInternal.h"
#include "ui/MessageBoxLog.h"
#include "ui/ResourceTable.h"

namespace ui {

namespace {

struct MbState {
    std::vector<MessageBoxRecord> log;
    std::wstring title = L"cvhost";
};

MbState& Mb() {
    static MbState s;
    return s;
}

// The order matters: RunMessageBox picks the default button by index and lists the names in this
// order.
std::vector<std::pair<int, const wchar_t*>> Buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, L"Abort"}, {IDRETRY, L"Retry"}, {IDIGNORE, L"Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, L"Yes"}, {IDNO, L"No"}, {IDCANCEL, L"Cancel"}};
    case MB_YESNO:
        return {{IDYES, L"Yes"}, {IDNO, L"No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, L"Retry"}, {IDCANCEL, L"Cancel"}};
    default:
        return {{IDOK, L"OK"}};
    }
}

} // namespace

// This is the live log, so a reference kept by the caller sees later boxes and is emptied by
// ClearMessageBoxLog.
const std::vector<MessageBoxRecord>& MessageBoxLog() {
    return Mb().log;
}

void ClearMessageBoxLog() {
    Mb().log.clear();
}

void SetAppTitle(std::wstring title) {
    Mb().title = std::move(title);
}

const std::wstring& AppTitle() {
    return Mb().title;
}

// Prints the box, asks until there is an answer, then logs it and returns the button id. No button
// has id 0, so 0 can stand for "no answer yet".
int RunMessageBox(const std::wstring& text, const std::wstring& caption, UINT type) {
    const auto buttons = Buttons(type);
    std::size_t defIndex = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    // A default beyond the last button falls back to the first, as with MB_DEFBUTTON3 on a Yes/No
    // box.
    if (defIndex >= buttons.size()) {
        defIndex = 0;
    }
    int escAnswer = 0;
    for (const auto& b : buttons) {
        if (b.first == IDCANCEL) {
            escAnswer = IDCANCEL;
        }
    }
    // A lone OK has no Cancel, yet Esc must still close it.
    if ((type & MB_TYPEMASK) == MB_OK) {
        escAnswer = IDOK;
    }
    // Input that runs out leaves a question unanswered: it counts as Cancel,
    // or where the box has none, as the answer that changes nothing.
    int endAnswer = escAnswer;
    // Yes/No ends as No and Abort/Retry/Ignore as Abort; a box with Cancel already has its answer.
    for (const auto& b : buttons) {
        if (endAnswer == 0 && (b.first == IDNO || b.first == IDABORT)) {
            endAnswer = b.first;
        }
    }
    std::wstring names;
    for (const auto& b : buttons) {
        names += (names.empty() ? L"" : L"/") + std::wstring(b.second);
    }
    ShowText(L"\n[" + caption + L"] " + text + L"\n");
    int answer = 0;
    while (answer == 0) {
        const std::wstring prompt = L"Answer (" + names + L"): ";
        UserLine l = AskUser(prompt);
        if (l.kind == UserLine::Kind::End) {
            // The default button serves only when no end answer was found, as for a type that
            // Buttons does not list.
            answer = endAnswer ? endAnswer : buttons[defIndex].first;
            // The question is shown with the answer that the end of input
            // gives, as every other question is shown with its answer.
            for (const auto& b : buttons)
                if (b.first == answer) ShowText(prompt + b.second + L"\n");
        } else if (l.kind == UserLine::Kind::Enter) {
            answer = buttons[defIndex].first;
        } else if (l.kind == UserLine::Kind::Cancel) {
            answer = escAnswer; // no Cancel: Esc does nothing, ask again
        } else {
            // Lowering comes before the prefix test, so "Answer YES" is read as "yes".
            std::wstring word = Lower(l.text);
            if (word.rfind(L"answer ", 0) == 0) {
                word = word.substr(7);
            }
            while (!word.empty() && std::iswspace(static_cast<wint_t>(word.back()))) {
                word.pop_back();
            }
            int matches = 0;
            int found = 0;
            for (const auto& b : buttons) {
                const std::wstring name = Lower(b.second);
                // A full name wins at once, whatever prefixes matched before.
                if (word == name) {
                    found = b.first;
                    matches = 1;
                    break;
                }
                // A shortened name is enough if it fits one button: "y" picks Yes. An empty word
                // would fit them all, so it is ruled out.
                if (!word.empty() && name.rfind(word, 0) == 0) {
                    found = b.first;
                    ++matches;
                }
            }
            if (matches == 1) {
                answer = found;
            } else {
                ReportError(L"Please answer " + names);
            }
        }
    }
    Mb().log.push_back(MessageBoxRecord{caption, text, type, answer});
    return answer;
}

} // namespace ui

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    // The owner window is ignored, and a null caption becomes "Error" rather than the application
    // title.
    return ui::RunMessageBox(text ? text : L"", caption ? caption : L"Error", type);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    return ui::RunMessageBox(text ? text : L"", ui::AppTitle(), type);
}

int AfxMessageBox(UINT textId, UINT type, UINT) {
    const std::wstring* t = ui::FindString(textId);
    // An unknown id still shows a box, with empty text, so the caller gets a button id in any
    // case.
    return ui::RunMessageBox(t ? *t : std::wstring(), ui::AppTitle(), type);
}
