// The dialog framework's host commands, added to the host's command table
// when cvhost wires the areas together.
#include "ui/UiHostCommands.h"

#include <memory>

#include "ui/WindowImage.h"

#include "UiInternal.h"
#include "ed/AcApDocManager.h"
#include "ed/HostCommand.h"
#include "ui/WinApp.h"
#include "ui/AdUi.h"
#include "ed/Lisp.h"
#include "ed/UndoBridge.h"
#include "ui/DialogDriver.h"
#include "ui/OptionsDialog.h"
#include "win/WinWindow.h"

namespace {

// OPTIONS: the Options dialog.
class OptionsCommand : public ed::HostCommand {
public:
    std::wstring prompt() const override { return std::wstring(); }
    Step start() override {
        ui::RunOptionsDialog();
        return Step::Done;
    }
    Step feed(const ed::Token&) override { return Step::Done; }
};

// The visible window with that title; a title ending in "*" is a prefix
// (the first such window in creation order).
HWND FindTitledWindow(const std::wstring& title) {
    const bool prefix = !title.empty() && title.back() == L'*';
    const std::wstring wanted = prefix ? title.substr(0, title.size() - 1) : title;
    for (HWND h : win::AllWindows()) {
        const std::wstring text = win::WindowText(h);
        if ((prefix ? text.compare(0, wanted.size(), wanted) == 0 : text == wanted) && IsWindowVisible(h)) {
            return h;
        }
    }
    return nullptr;
}

struct QueuedAction {
    HWND window;
    std::wstring line;
};

void PerformQueued(void* data) {
    const std::unique_ptr<QueuedAction> a(static_cast<QueuedAction*>(data));
    if (!IsWindow(a->window)) {
        ui::ReportError(L"The window is gone");
        return;
    }
    std::wstring error;
    // The action is the user's click: what it queues for the command line
    // is a menu item's.
    const ed::MenuPick pick;
    if (!ui::Perform(a->window, a->line, &error)) {
        ui::ReportError(error);
    }
}

// UIACTION: drives a window that is not modal (a panel, a modeless dialog,
// a dock bar) from the command line or a script: the window's title, then
// one action line. UIPICTURE: the window's title, then a PNG file that gets
// its picture (ui::WindowImage).
class UiWindowCommand : public ed::HostCommand {
public:
    explicit UiWindowCommand(bool picture) : m_picture(picture) {}
    std::wstring prompt() const override {
        return m_title.empty() ? L"Window title: " : (m_picture ? L"PNG file: " : L"Action: ");
    }
    bool blanksAllowed() const override { return true; }
    Step feed(const ed::Token& t) override {
        if (t.kind != ed::Token::Kind::Text) {
            return Step::Cancelled;
        }
        if (m_title.empty()) {
            m_title = t.text;
            m_window = FindTitledWindow(m_title);
            if (!m_window) {
                ui::ReportError(L"No window \"" + m_title + L"\"");
                return Step::Failed;
            }
            return Step::More;
        }
        if (m_picture) {
            // A file name with blanks comes quoted.
            const std::wstring file = ui::Unquote(t.text);
            std::wstring why;
            if (!ui::SaveWindowPng(m_window, file, &why)) {
                ui::ReportError(L"Cannot write " + file + L": " + why);
                return Step::Failed;
            }
            return Step::Done;
        }
        // On the host the action is a window message: it arrives when the command line is idle, in
        // the application context, with no command running (so a palette may activate or open
        // drawings from it).
        acDocManager->executeInApplicationContext(PerformQueued, new QueuedAction{m_window, t.text});
        return Step::Done;
    }

private:
    bool m_picture;
    std::wstring m_title;
    HWND m_window = nullptr;
};

} // namespace

namespace ui {

void RegisterHostCommands() {
    // The host is a control container, and its LISP colour dialog is the picker's.
    AfxEnableControlContainer();
    ed::colourDialog() = [](int& colour, bool allowMeta) {
        return acedSetColorDialog(colour, allowMeta, 256) == Adesk::kTrue;
    };
    ed::registerHostCommand({.name = L"OPTIONS",
                             .make = [] { return std::make_unique<OptionsCommand>(); },
                             .transparent = true,
                             .needsDrawing = false,
                             .undoStep = false});
    // A window driven from the command line stands for a click: the click
    // is no command, what it does makes its own steps.
    ed::registerHostCommand({.name = L"UIACTION",
                             .make = [] { return std::make_unique<UiWindowCommand>(false); },
                             .transparent = true,
                             .undoStep = false});
    ed::registerHostCommand({.name = L"UIPICTURE",
                             .make = [] { return std::make_unique<UiWindowCommand>(true); },
                             .transparent = true,
                             .needsDrawing = false,
                             .undoStep = false});
}

} // namespace ui
