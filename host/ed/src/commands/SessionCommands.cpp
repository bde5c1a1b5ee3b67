// Commands of the host session rather than of a drawing: SETVAR (also as a
// variable's name typed at the command line) and ARX. They run with no
// drawing open.
#include <algorithm>
#include <map>

#include "ed/AcRxApp.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SysVars.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// --- SETVAR -----------------------------------------------------------------------------
class SetvarCommand : public CommandBase {
public:
    // With no name given, m_name stays empty and the first question asks for the variable.
    SetvarCommand() = default;
    // A variable's name typed as a command: its value asked at once.
    explicit SetvarCommand(const std::wstring& name) : m_def(SysVars::instance().find(name)) {
        // A name that isn't found leaves m_name empty, so the command then asks for a name as
        // plain SETVAR does.
        if (m_def) m_name = m_def->name;
    }
    // A read-only variable named in advance is shown and the command ends before any question,
    // since feed() would otherwise take a new value for it.
    Step start() override {
        if (m_def && m_def->readOnly) {
            session().output(m_name + L" = " + current() + L" (read only)\n");
            return Step::Done;
        }
        return Step::More;
    }
    std::wstring prompt() const override {
        // The order of the tests matters: m_name is still empty while the list pattern is asked,
        // so m_listing has to be looked at first. feed() tests in the same order.
        if (m_listing) return L"\nEnter variable(s) to list <*>: ";
        if (m_name.empty()) return L"\nEnter variable name or [?]: ";
        return L"\nEnter new value for " + m_name + L" <" + current() + L">: ";
    }
    // A blank belongs to the answer only while a string variable's value is asked. Names, list
    // patterns, numbers and points are asked with blanks not allowed.
    bool blanksAllowed() const override { return !m_name.empty() && m_def && m_def->type == VarType::Str; }
    // Works through up to two answers. An empty m_name means that the answer is a variable's name
    // or "?", and a filled one means that it is the new value. The constructor that takes a name
    // skips the first of these.
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (m_listing) {
            list(t.kind == Token::Kind::Enter ? std::wstring(L"*") : answerWord(t));
            return Step::Done;
        }
        if (m_name.empty()) {
            if (t.kind == Token::Kind::Enter) return Step::Done;
            std::wstring w = answerWord(t);
            if (w == L"?") {
                m_listing = true;
                return Step::More;
            }
            // The definition's own spelling of the name replaces the typed one, and is used from
            // here on for messages and for set().
            m_def = SysVars::instance().find(w);
            if (!m_def) {
                invalid(L"Unknown variable name.  Type SETVAR ? for a list of variables.");
                // An unknown name ends the command, unlike a bad value, which is asked for again.
                return Step::Failed;
            }
            m_name = m_def->name;
            if (m_def->readOnly) {
                session().output(m_name + L" = " + current() + L" (read only)\n");
                return Step::Done;
            }
            return Step::More;
        }
        // Enter keeps the current value: the command ends without calling set(), so a string can't
        // be emptied this way.
        if (t.kind == Token::Kind::Enter) return Step::Done;
        resbuf rb{};
        AcGePoint3d p;
        double r;
        long i;
        switch (m_def->type) {
        case VarType::Short:
            if (!answerInt(t, i)) return bad();
            rb.restype = RTSHORT;
            rb.resval.rint = static_cast<short>(i);
            // The test is on the long, because the cast has already lost the excess: 40000 would
            // stand in rint as -25536. Returning here drops rb before set() sees it.
            if (i < -32768 || i > 32767) return bad();
            break;
        case VarType::Real:
            if (!answerReal(t, r)) return bad();
            rb.restype = RTREAL;
            rb.resval.rreal = r;
            break;
        case VarType::Str:
            rb.restype = RTSTR;
            // The string lives in a member because rstring is a bare pointer into it, which must
            // stay valid while set() reads rb. Typed text is taken as it stands, and other kinds
            // of token are turned into text first.
            m_text = t.kind == Token::Kind::Text ? t.text : tokenText(t);
            rb.resval.rstring = m_text.data();
            break;
        // Both point types go the same way, with all three coordinates filled in. A 2D variable is
        // thus also handed a z, although format() shows just x and y for it.
        case VarType::Point2d:
        case VarType::Point3d:
            if (!answerPoint(t, p)) return bad();
            rb.restype = RT3DPOINT;
            rb.resval.rpoint[0] = p.x, rb.resval.rpoint[1] = p.y, rb.resval.rpoint[2] = p.z;
            break;
        }
        // A value of the right type can still be refused by set(), and the question is then
        // repeated.
        if (SysVars::instance().set(m_name, &rb) != RTNORM) return bad();
        return Step::Done;
    }

private:
    // Returning More with no member changed makes prompt() ask the same question again.
    Step bad() {
        invalid(L"Invalid value.");
        return Step::More;
    }
    // Lists the variables whose names match `pattern` ("*" any run, "?" one
    // character; upper case), each with its value.
    static void list(const std::wstring& pattern) {
        for (const std::wstring& name : SysVars::instance().names()) {
            if (!matches(pattern, name)) continue;
            const SysVarDef* def = SysVars::instance().find(name);
            if (!def) continue;
            std::wstring line = name;
            // Pads the name to 16 characters so that the values line up, with at least one blank
            // after a long name: 7 characters grow to 16, 20 characters to 21.
            line.resize(std::max<size_t>(line.size() + 1, 16), L' ');
            line += format(*def, name);
            if (def->readOnly) line += L"  (read only)";
            session().output(line + L"\n");
        }
    }
    // i and j are the places reached in pattern and name. A "*" either ends here (i + 1) or takes
    // one more character (j + 1). With "*A" against "BA" the star takes B, then A meets A and both
    // strings end together, which makes the match.
    static bool matches(const std::wstring& p, const std::wstring& n, size_t i = 0, size_t j = 0) {
        if (i == p.size()) return j == n.size();
        if (p[i] == L'*') return matches(p, n, i + 1, j) || (j < n.size() && matches(p, n, i, j + 1));
        return j < n.size() && (p[i] == L'?' || p[i] == n[j]) && matches(p, n, i + 1, j + 1);
    }
    // Needs m_def set. prompt() calls it only once m_name is filled, which happens only from a
    // definition that was found.
    std::wstring current() const { return format(*m_def, m_name); }
    static std::wstring format(const SysVarDef& def, const std::wstring& name) {
        SysValue v = SysVars::instance().value(name);
        switch (def.type) {
        case VarType::Short:
            return std::to_wstring(v.i);
        case VarType::Real:
            return formatReal(v.r);
        case VarType::Str:
            return L"\"" + v.s + L"\"";
        case VarType::Point2d:
            return formatReal(v.p.x) + L"," + formatReal(v.p.y);
        case VarType::Point3d:
            return formatReal(v.p.x) + L"," + formatReal(v.p.y) + L"," + formatReal(v.p.z);
        }
        return L"";
    }
    std::wstring m_name;
    std::wstring m_text;
    // Null until a name is resolved. m_name is filled only together with it, which lets feed() use
    // m_def without a test when it reads a value.
    const SysVarDef* m_def = nullptr;
    bool m_listing = false;
};

// --- ARX ----------------------------------------------------------------------------------
class ArxCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        if (m_op == 0) return L"\nEnter an option [?/Load/Unload]: ";
        return m_op == 1 ? L"\nEnter ARX/DBX file name to load: " : L"\nEnter ARX/DBX file name to unload: ";
    }
    // File names may contain blanks, option keywords don't.
    bool blanksAllowed() const override { return m_op != 0; }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (m_op == 0) {
            std::wstring w = answerWord(t);
            if (w == L"?") {
                for (const auto& n : acrxDynamicLinker->loadedAppNames())
                    session().output(n + L"\n");
                return Step::Done;
            }
            // An unknown word leaves m_op at 0, so the option is asked for again. A keyword sets
            // m_op, and the next answer is then taken as the file name.
            if (isKeyword(w, L"L", L"LOAD"))
                m_op = 1;
            else if (isKeyword(w, L"U", L"UNLOAD"))
                m_op = 2;
            else if (t.kind == Token::Kind::Enter)
                return Step::Done;
            else
                invalid(L"Invalid option keyword.");
            return Step::More;
        }
        if (t.kind == Token::Kind::Enter) return Step::Done;
        std::wstring name = tokenText(t);
        // One pair of enclosing quotes is dropped, so "my app.arx" typed with quotes is looked up
        // without them. The length test keeps a lone quote from counting as both the first and the
        // last character.
        if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"')
            name = name.substr(1, name.size() - 2);
        if (m_op == 1) {
            if (!acrxDynamicLinker->loadModule(name, true)) {
                session().noteError(L"");
                return Step::Failed;
            }
        } else if (!acrxDynamicLinker->unloadModule(name)) {
            session().output(L"\n" + name + L" cannot be unloaded: " +
                             fromUtf8(acrxDynamicLinker->lastError()) + L"\n");
            return Step::Failed;
        } else {
            session().output(L"\n" + name + L" unloaded.\n");
        }
        return Step::Done;
    }

private:
    // 0 while the option is still to be chosen, 1 to load, 2 to unload.
    int m_op = 0;
};

} // namespace

// Gives the command that stands for a variable's name, or null when there is no such variable. An
// unknown name is not stored, so it is looked up again next time.
const HostCommandDef* variableCommand(const std::wstring& upperName) {
    // One definition for each variable asked for, kept: resolved commands
    // hold on to it.
    static std::map<std::wstring, HostCommandDef> defs;
    if (auto it = defs.find(upperName); it != defs.end()) return &it->second;
    const SysVarDef* def = SysVars::instance().find(upperName);
    if (!def) return nullptr;
    // A copy for the lambda to capture, so that the factory carries its own string. Each command
    // it makes starts at the question for the value.
    const std::wstring name = def->name;
    HostCommandDef command{.name = name,
                           .make = [name] { return std::make_unique<SetvarCommand>(name); },
                           .transparent = true,
                           .needsDrawing = false};
    // The address stays good as more variables are added, because a std::map doesn't move its
    // elements on insertion.
    return &defs.emplace(upperName, std::move(command)).first->second;
}

void registerSessionCommands() {
    registerHostCommand(
        {.name = L"SETVAR", .make = factory<SetvarCommand>(), .transparent = true, .needsDrawing = false});
    registerHostCommand(
        {.name = L"ARX", .make = factory<ArxCommand>(), .needsDrawing = false, .undoStep = false});
}

} // namespace ed
