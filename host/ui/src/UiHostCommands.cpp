// The dialog framework's host commands, added to the host's command table
// when cvhost wires the areas together.
#include "ui/UiHostCommands.h"

#include "UiInternal.h"
#include "ed/HostCommand.h"
#include "ui/WinApp.h"
#include "ui/AdUi.h"
#include "ed/Lisp.h"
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

// UIACTION: drives a window that is not modal (a panel, a modeless dialog,
// a dock bar) from the command line or a script: the window's title, then
// one action line.
class UiActionCommand : public ed::HostCommand {
public:
    std::wstring prompt() const override { return m_title.empty() ? L"Window title: " : L"Action: "; }
    bool blanksAllowed() const override { return true; }
    Step feed(const ed::Token& t) override {
        if (t.kind != ed::Token::Kind::Text) {
            return Step::Cancelled;
        }
        if (m_title.empty()) {
            m_title = t.text;
            for (HWND h : win::AllWindows()) {
                if (win::WindowText(h) == m_title && IsWindowVisible(h)) {
                    m_window = h;
                    break;
                }
            }
            if (!m_window) {
                ui::ReportError(L"No window \"" + m_title + L"\"");
                return Step::Failed;
            }
            return Step::More;
        }
        std::wstring error;
        if (!ui::Perform(m_window, t.text, &error)) {
            ui::ReportError(error);
            return Step::Failed;
        }
        return Step::Done;
    }

private:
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
                             .needsDrawing = false});
    ed::registerHostCommand({.name = L"UIACTION",
                             .make = [] { return std::make_unique<UiActionCommand>(); },
                             .transparent = true});
}

} // namespace ui
