// Commands of the display and the user interface that scripts and modules
// start: VPOINT (the view direction), VPORTS, HIDE, MENULOAD and MENUUNLOAD.
// There is no window to change here; each reads its answers as the host does
// and keeps what can be asked back (VIEWDIR, loaded menus). PROPERTIES comes
// with the property palette of the automation layer.
#include <algorithm>
#include <vector>

#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// The list is a function static, made on the first call, so a name added by one MENULOAD is still
// there when a later MENUUNLOAD looks for it. Entries stay in load order.
std::vector<std::wstring>& loadedMenus() {
    static std::vector<std::wstring> menus;
    return menus;
}

// The one point answered gives the new VIEWDIR. Enter ends the command and leaves the direction as
// it is.
class VpointCommand : public CommandBase {
public:
    bool wantsPoint() const override { return true; }
    std::wstring prompt() const override {
        return L"\nSpecify a view point or [Rotate] <display compass and tripod>: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (t.kind == Token::Kind::Enter) return Step::Done;
        AcGePoint3d p;
        // A point at the origin gives no direction, so 0,0,0 is refused like an unreadable answer
        // and the prompt comes again.
        if (!answerPoint(t, p) || p.asVector().isZeroLength()) {
            invalid(L"Invalid view point.");
            return Step::More;
        }
        SysValue v;
        // The answer is converted as a vector, not as a point, because a direction has no position
        // for the UCS origin to shift.
        v.p = currentUcs().toWcs(p.asVector()).asPoint();
        SysVars::instance().setInternal(L"VIEWDIR", v);
        return Step::Done;
    }
};

// Reads as many answers as the dialogue asks for and changes nothing, so a script that starts it
// stays in step with its own input.
class VportsCommand : public CommandBase {
public:
    bool blanksAllowed() const override { return m_stage == 1; }
    std::wstring prompt() const override {
        if (m_stage == 0)
            return L"\nEnter an option [Save/Restore/Delete/Join/SIngle/?/2/3/4/Toggle/MOde] <3>: ";
        return L"\nEnter name of viewport configuration: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        if (m_stage == 0) {
            // These three options are followed by a configuration name. Without the second stage
            // that name would be left over for whatever reads input next.
            if (isKeyword(w, L"R", L"RESTORE") || isKeyword(w, L"S", L"SAVE") ||
                isKeyword(w, L"D", L"DELETE")) {
                m_stage = 1;
                return Step::More;
            }
            return Step::Done; // single, 2, 3, 4 ... : one model view here
        }
        return Step::Done;
    }

private:
    // 0 while the option is awaited, 1 while the name is.
    int m_stage = 0;
};

// One class serves both menu commands; the constructor flag picks the prompt and whether the name
// is added or removed.
class MenuCommand : public CommandBase {
public:
    explicit MenuCommand(bool load) : m_load(load) {}
    bool blanksAllowed() const override { return true; }
    std::wstring prompt() const override {
        return m_load ? L"\nEnter name of customization file to load: "
                      : L"\nEnter the name of a Customization Group to unload: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (t.kind == Token::Kind::Enter) return Step::Done;
        std::wstring name = tokenText(t);
        // A name with blanks comes quoted.
        if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"')
            name = name.substr(1, name.size() - 2);
        auto& menus = loadedMenus();
        if (m_load) {
            // The name is kept as typed, folder and extension included, and no file is opened.
            // Loading a name twice makes two entries.
            menus.push_back(name);
            return Step::Done;
        }
        // A group is named by its file name without folder and extension.
        auto it = std::find_if(menus.begin(), menus.end(), [&](const std::wstring& m) {
            // The part after the last slash of either kind, or the whole name when there is none:
            // C:\menus\tools.cui gives tools.cui.
            std::wstring base =
                m.substr(m.find_last_of(L"/\\") == std::wstring::npos ? 0 : m.find_last_of(L"/\\") + 1);
            // Cut at the last dot, so tools.v2.cui gives tools.v2. Without a dot rfind returns
            // npos and the name stays whole.
            base = base.substr(0, base.rfind(L'.'));
            return upper(base) == upper(name);
        });
        if (it == menus.end()) {
            session().output(L"Customization Group " + name + L" not found.\n");
            return Step::Failed;
        }
        // One entry goes, the first that matched; a second one of the same name needs another
        // unload.
        menus.erase(it);
        return Step::Done;
    }

private:
    bool m_load;
};

// start() already reports Done, so the command ends without asking for input.
class NoOpCommand : public CommandBase {
public:
    std::wstring prompt() const override { return L""; }
    Step start() override { return Step::Done; }
    Step feed(const Token&) override { return Step::Done; }
};

} // namespace

// The names with a dash run the same classes as the plain ones. The menu commands work on the list
// alone, which is why they can do without a drawing.
void registerDisplayCommands() {
    registerHostCommand({.name = L"VPOINT", .make = factory<VpointCommand>(), .undoStep = false});
    registerHostCommand({.name = L"-VPOINT", .make = factory<VpointCommand>(), .undoStep = false});
    registerHostCommand(L"VPORTS", factory<VportsCommand>());
    registerHostCommand(L"-VPORTS", factory<VportsCommand>());
    registerHostCommand(
        {.name = L"MENULOAD", .make = factory<MenuCommand>(true), .needsDrawing = false, .undoStep = false});
    registerHostCommand({.name = L"MENUUNLOAD",
                         .make = factory<MenuCommand>(false),
                         .needsDrawing = false,
                         .undoStep = false});
    registerHostCommand({.name = L"HIDE", .make = factory<NoOpCommand>(), .undoStep = false});
}

} // namespace ed
