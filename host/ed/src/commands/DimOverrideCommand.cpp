// DIMOVERRIDE: dimension variables overridden on the chosen dimensions (or
// every override cleared). The pick-first set, when there is one, is the
// selection; otherwise the objects are asked for after the variables.
#include <cctype>
#include <cstdlib>
#include <cwchar>
#include <utility>
#include <vector>

#include "db/AcCmColor.h"
#include "db/AcDbDimension.h"
#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// The table name is upper-cased one character at a time, so the caller must pass upperName already
// in capitals. The closing test needs both strings to end together, so a mere prefix of a variable
// name does not match.
bool sameName(const char* lower, const std::wstring& upperName) {
    std::size_t i = 0;
    for (; lower[i] && i < upperName.size(); ++i)
        if (static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(lower[i]))) != upperName[i])
            return false;
    return !lower[i] && i == upperName.size();
}

// wcstol stops at the first character it cannot use, so the text counts only when that point is
// its end: "12" passes, "12x" and "1.5" do not.
bool wholeNumber(const std::wstring& text, long& v) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    v = std::wcstol(text.c_str(), &end, 10);
    return end && !*end;
}

bool wholeReal(const std::wstring& text, double& v) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    v = std::wcstod(text.c_str(), &end);
    return end && !*end;
}

// The value text as the kind of the variable takes it; false when it does not.
bool setD(const std::wstring& t, auto set) {
    double v = 0;
    return wholeReal(t, v) && set(v) == Acad::eOk;
}
bool setI(const std::wstring& t, auto set) {
    long v = 0;
    return wholeNumber(t, v) && set(static_cast<int>(v)) == Acad::eOk;
}
bool setB(const std::wstring& t, auto set) {
    long v = 0;
    const std::wstring u = upper(t);
    // OFF fails both tests and leaves v at 0. Anything else must parse as exactly 0 or 1, so "2"
    // is refused.
    if (u == L"ON")
        v = 1;
    else if (u != L"OFF" && (!wholeNumber(t, v) || (v != 0 && v != 1)))
        return false;
    return set(v != 0) == Acad::eOk;
}
bool setS(const std::wstring& t, auto set) {
    return set(t.c_str()) == Acad::eOk;
}
bool setC(const std::wstring& t, auto set) {
    long v = 0;
    // The range is checked before the cast to 16 bits; otherwise 65537 would wrap round and be
    // taken as colour 1. Both ends are valid indexes: 0 is ByBlock and 256 is ByLayer.
    if (!wholeNumber(t, v) || v < 0 || v > 256) return false;
    AcCmColor c;
    c.setColorIndex(static_cast<Adesk::UInt16>(v));
    return set(c) == Acad::eOk;
}
bool setBLK(const std::wstring& t, auto set) {
    return set(t.c_str()) == Acad::eOk;
}
// Line weights, text styles and linetypes are not taken by name here.
bool setW(const std::wstring&, auto) {
    return false;
}
bool setTXS(const std::wstring&, auto) {
    return false;
}
bool setLT(const std::wstring&, auto) {
    return false;
}

// -1: no such variable; 0: the value is refused; 1: set.
int applyOverride(AcDbDimension* d, const std::wstring& name, const std::wstring& value) {
#define CV_DIMOVERRIDE_SET(getter, Setter, code, kind, dflt)                                                 \
    if (sameName(#getter, name)) return set##kind(value, [d](auto v) { return d->set##Setter(v); }) ? 1 : 0;
    ACDB_DIMVARS(CV_DIMOVERRIDE_SET)
#undef CV_DIMOVERRIDE_SET
    return -1;
}

// Reads the same table as applyOverride, so a name accepted at the prompt cannot come back as -1
// later.
bool isDimVar(const std::wstring& name) {
#define CV_DIMOVERRIDE_NAME(getter, Setter, code, kind, dflt)                                                \
    if (sameName(#getter, name)) return true;
    ACDB_DIMVARS(CV_DIMOVERRIDE_NAME)
#undef CV_DIMOVERRIDE_NAME
    return false;
}

void clearOverrides(AcDbDimension* d) {
#define CV_DIMOVERRIDE_CLEAR(getter, Setter, code, kind, dflt) d->removeDimVarOverride(code);
    ACDB_DIMVARS(CV_DIMOVERRIDE_CLEAR)
#undef CV_DIMOVERRIDE_CLEAR
}

class DimOverrideCommand : public CommandBase {
public:
    Step start() override {
        m_preselected = takePickfirst(m_sel);
        return Step::More;
    }
    std::wstring prompt() const override {
        if (m_stage == Stage::Name)
            return L"\nEnter dimension variable name to override or [Clear overrides]: ";
        if (m_stage == Stage::Value) return L"\nEnter new value for dimension variable: ";
        return m_sel.prompt();
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (m_stage == Stage::Name) {
            // Enter ends the list of overrides; with nothing listed the command finishes without
            // touching a dimension.
            if (t.kind == Token::Kind::Enter) return m_overrides.empty() ? Step::Done : toSelection();
            const std::wstring w = answerWord(t);
            // Clear is accepted only before the first override is stored, so clearing and setting
            // never mix in one run.
            if (m_overrides.empty() && isKeyword(w, L"C", L"CLEAR")) {
                m_clear = true;
                return toSelection();
            }
            if (!isDimVar(w)) {
                invalid(L"Unknown dimension variable: " + tokenText(t));
                return Step::More;
            }
            m_name = w;
            m_stage = Stage::Value;
            return Step::More;
        }
        if (m_stage == Stage::Value) {
            // The value is kept as raw text and checked only in apply, against each dimension.
            // Enter drops the pending variable and goes back to the name prompt.
            if (t.kind != Token::Kind::Enter) m_overrides.emplace_back(m_name, tokenText(t));
            m_stage = Stage::Name;
            return Step::More;
        }
        if (Step s; !selectionDone(m_sel, t, s)) return s;
        return apply();
    }

private:
    // Name and Value alternate until the list ends; Select is entered only when there was no
    // pick-first set.
    enum class Stage { Name, Value, Select };

    Step toSelection() {
        if (m_preselected) return apply();
        m_stage = Stage::Select;
        return Step::More;
    }
    Step apply() {
        leaveLocked(m_sel);
        for (const AcDbObjectId& id : m_sel.ids()) {
            AcDbDimension* d = nullptr;
            // The open is typed by the pointer, so a selected object that is not a dimension fails
            // here and is skipped.
            if (acdbOpenObject(d, id, AcDb::kForWrite) != Acad::eOk) continue;
            if (m_clear) clearOverrides(d);
            // Overrides run in the order entered, so for a repeated name the last accepted value
            // stays. A refused value is reported for each dimension and does not stop the rest.
            for (const auto& [name, value] : m_overrides)
                if (applyOverride(d, name, value) == 0)
                    invalid(L"Value not taken for " + name + L": " + value);
            // The block is rebuilt after all changes and while the dimension is still open for
            // write, so its graphics follow the new values.
            d->recomputeDimBlock();
            d->close();
        }
        return Step::Done;
    }

    Stage m_stage = Stage::Name;
    bool m_preselected = false;
    bool m_clear = false;
    std::wstring m_name;
    std::vector<std::pair<std::wstring, std::wstring>> m_overrides;
    SelectionCollector m_sel;
};

} // namespace

void registerDimOverrideCommand() {
    registerHostCommand(
        {.name = L"DIMOVERRIDE", .make = factory<DimOverrideCommand>(), .flags = ACRX_CMD_USEPICKSET});
}

} // namespace ed
