// -LAYER: the command-line form of the layer command with the options
// Make, Set, New, ON, OFF, Freeze, Thaw, LOck and Unlock; the option prompt
// repeats until Enter. Layer
// records are changed through the database, so that database reactors see
// each change of a record (objectModified) and of the current layer
// (headerSysVarChanged "CLAYER").
#include <vector>

#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/CommandBase.h"
#include "ed/EdText.h"
#include "ed/SysVars.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// One answer at a time goes through feed(), which reads it by m_stage and leaves m_stage at the
// question prompt() words next. Layers are changed as soon as an answer is read, not gathered for
// the end, and feed() takes none of these changes back on Cancel.
class LayerCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Option:
            return L"\nCurrent layer:  \"" + SysVars::instance().text(L"CLAYER") +
                   L"\"\nEnter an option [Make/Set/New/ON/OFF/Freeze/Thaw/LOck/Unlock]: ";
        case Stage::Make:
            return L"\nEnter name for new layer (becomes the current layer) <" +
                   SysVars::instance().text(L"CLAYER") + L">: ";
        case Stage::Set:
            return L"\nEnter layer name to make current: ";
        case Stage::New:
            return L"\nEnter name list for new layer(s): ";
        case Stage::On:
            return L"\nEnter name list of layer(s) to turn On: ";
        case Stage::Off:
            return L"\nEnter name list of layer(s) to turn Off: ";
        // Asked only after Off named the current layer. The default is No, so Enter leaves the
        // layer on.
        case Stage::OffCurrent:
            return L"\nReally want layer " + m_pendingOff + L" (the CURRENT layer) off? <N>: ";
        case Stage::Freeze:
            return L"\nEnter name list of layer(s) to freeze: ";
        case Stage::Thaw:
            return L"\nEnter name list of layer(s) to thaw: ";
        case Stage::Lock:
            return L"\nEnter name list of layer(s) to lock: ";
        case Stage::Unlock:
            return L"\nEnter name list of layer(s) to unlock: ";
        }
        return L"";
    }

    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        const bool enter = t.kind == Token::Kind::Enter;
        switch (m_stage) {
        case Stage::Option: {
            if (enter) return Step::Done;
            const std::wstring w = answerWord(t);
            if (isKeyword(w, L"M", L"MAKE"))
                m_stage = Stage::Make;
            else if (isKeyword(w, L"S", L"SET"))
                m_stage = Stage::Set;
            else if (isKeyword(w, L"N", L"NEW"))
                m_stage = Stage::New;
            else if (w == L"ON")
                m_stage = Stage::On;
            else if (isKeyword(w, L"OF", L"OFF"))
                m_stage = Stage::Off;
            else if (isKeyword(w, L"F", L"FREEZE"))
                m_stage = Stage::Freeze;
            else if (isKeyword(w, L"T", L"THAW"))
                m_stage = Stage::Thaw;
            else if (isKeyword(w, L"LO", L"LOCK"))
                m_stage = Stage::Lock;
            else if (isKeyword(w, L"U", L"UNLOCK"))
                m_stage = Stage::Unlock;
            else
                invalid(L"Invalid option keyword.");
            // After an unknown keyword the stage is still Option, so the same question comes
            // again.
            return Step::More;
        }
        case Stage::Make: {
            // Enter takes the name offered in the prompt, the current layer, which then goes
            // through the same checks as a typed one.
            const std::wstring name = enter ? SysVars::instance().text(L"CLAYER") : nameOf(t);
            if (!validName(name)) {
                invalid(L"Invalid layer name.");
                return Step::More;
            }
            // The order matters. A frozen layer is refused first and the command goes on to the
            // option prompt. A name not yet in the table counts as not frozen, so ensureLayer()
            // makes it before makeCurrent() needs it. Failure of either of these two ends the
            // command.
            if (!refuseFrozen(name) && (!ensureLayer(name) || !makeCurrent(name))) return Step::Failed;
            m_stage = Stage::Option;
            return Step::More;
        }
        case Stage::Set: {
            if (!enter) {
                const std::wstring name = nameOf(t);
                // An unknown name leaves the stage at Set, so the name is asked again, while a
                // frozen layer goes back to the option prompt.
                if (!layerExists(name)) {
                    invalid(L"Cannot find layer \"" + name + L"\".");
                    return Step::More;
                }
                if (refuseFrozen(name)) {
                    m_stage = Stage::Option;
                    return Step::More;
                }
                // Being off, unlike being frozen, does not stop a layer from becoming current; it
                // is only reported.
                if (isOff(name)) print(L"\nCurrent layer is turned off.");
                if (!makeCurrent(name)) return Step::Failed;
            }
            m_stage = Stage::Option;
            return Step::More;
        }
        case Stage::New: {
            if (!enter)
                for (const std::wstring& name : splitList(nameOf(t))) {
                    // A bad name is reported and skipped without losing the rest: "A,B*,C" makes A
                    // and C. Names that exist already pass through ensureLayer() unchanged.
                    if (!validName(name)) {
                        invalid(L"Invalid layer name: " + name);
                        continue;
                    }
                    if (!ensureLayer(name)) return Step::Failed;
                }
            m_stage = Stage::Option;
            return Step::More;
        }
        case Stage::On:
        case Stage::Off:
        case Stage::Freeze:
        case Stage::Thaw:
        case Stage::Lock:
        case Stage::Unlock: {
            // The chosen option is kept here because m_stage goes back to Option before the names
            // are read, and the loop may set it to OffCurrent.
            const Stage stage = m_stage;
            m_stage = Stage::Option;
            if (enter) return Step::More;
            const std::wstring current = SysVars::instance().text(L"CLAYER");
            for (const std::wstring& name : splitList(nameOf(t))) {
                if (!layerExists(name)) {
                    print(L"\nNo matching layer names found.");
                    continue;
                }
                // Both sides are put in upper case, so "walls" is recognized when the current
                // layer is "WALLS".
                if (upper(name) == upper(current)) {
                    // The current layer: turning it off asks first, freezing it is refused.
                    if (stage == Stage::Off) {
                        // The question waits until the list is done. With B current, "A,B,C" turns
                        // A and C off in this loop, and only then is the user asked about B.
                        m_pendingOff = name;
                        m_stage = Stage::OffCurrent;
                        continue;
                    }
                    if (stage == Stage::Freeze) {
                        print(L"\nCannot freeze layer \"" + name + L"\".  It is the CURRENT layer.");
                        continue;
                    }
                }
                setLayerState(name, stage);
            }
            return Step::More;
        }
        case Stage::OffCurrent: {
            // Set before the answer is looked at, so that any answer leads back to the option
            // prompt; only Y or Yes turns the layer off.
            m_stage = Stage::Option;
            if (!enter && isKeyword(answerWord(t), L"Y", L"YES")) setLayerState(m_pendingOff, Stage::Off);
            return Step::More;
        }
        }
        return Step::Failed;
    }

private:
    // On to Unlock, OffCurrent aside, also tell setLayerState() which change to make.
    enum class Stage { Option, Make, Set, New, On, Off, OffCurrent, Freeze, Thaw, Lock, Unlock };

    // A name as typed; a name in double quotes loses them.
    static std::wstring nameOf(const Token& t) {
        std::wstring s = tokenText(t);
        // The length check keeps a lone quote, which is both first and last character, from being
        // taken as a pair.
        if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') s = s.substr(1, s.size() - 2);
        return s;
    }
    // Splits at commas and drops empty pieces: "A,,B" gives A and B, and an empty list gives
    // nothing. Blanks around a name are kept.
    static std::vector<std::wstring> splitList(const std::wstring& list) {
        std::vector<std::wstring> out;
        std::size_t pos = 0;
        while (pos <= list.size()) {
            std::size_t comma = list.find(L',', pos);
            // The end of the text stands in for a last comma; pos then becomes size + 1, which
            // ends the loop.
            if (comma == std::wstring::npos) comma = list.size();
            if (comma > pos) out.push_back(list.substr(pos, comma - pos));
            pos = comma + 1;
        }
        return out;
    }
    // Accepts 1 to 255 characters. The comma is among those refused, so Make, which does not split
    // its answer, rejects "A,B".
    static bool validName(const std::wstring& name) {
        if (name.empty() || name.size() >= 256) return false;
        for (wchar_t c : name)
            if (c < 32 || std::wstring_view(L"<>/\\\":;?*|,=`").find(c) != std::wstring_view::npos)
                return false;
        return true;
    }
    // Also false when there is no working database or its layer table can't be opened.
    static bool layerExists(const std::wstring& name) {
        AcDbDatabase* db = workingDb();
        AcDbLayerTable* table = nullptr;
        if (!db || db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
        const bool has = table->has(name.c_str());
        table->close();
        return has;
    }
    static bool isOff(const std::wstring& name) { return hasState(name, &AcDbLayerTableRecord::isOff); }
    static bool isFrozen(const std::wstring& name) { return hasState(name, &AcDbLayerTableRecord::isFrozen); }
    // Takes the record's query as a member pointer, so isOff() and isFrozen() share the opening
    // and closing. A layer that isn't found has no state and gives false, which Make relies on for
    // new names.
    static bool hasState(const std::wstring& name, bool (AcDbLayerTableRecord::*state)() const) {
        AcDbDatabase* db = workingDb();
        AcDbLayerTable* table = nullptr;
        if (!db || db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
        AcDbLayerTableRecord* rec = nullptr;
        bool has = false;
        if (table->getAt(name.c_str(), rec, AcDb::kForRead) == Acad::eOk) {
            has = (rec->*state)();
            rec->close();
        }
        table->close();
        return has;
    }
    // A frozen layer is not made current: what is drawn next would be unseen.
    static bool refuseFrozen(const std::wstring& name) {
        if (!isFrozen(name)) return false;
        invalid(L"Cannot set current layer to a frozen layer.");
        return true;
    }
    // Makes the layer unless it exists.
    static bool ensureLayer(const std::wstring& name) {
        AcDbDatabase* db = workingDb();
        AcDbLayerTable* table = nullptr;
        if (!db || db->getLayerTable(table, AcDb::kForWrite) != Acad::eOk) return false;
        bool ok = true;
        if (!table->has(name.c_str())) {
            auto* rec = new AcDbLayerTableRecord;
            rec->setName(name.c_str());
            // Once added, the record belongs to the table and is only closed. If add() fails it is
            // still owned here and must be deleted.
            if (table->add(rec) == Acad::eOk) {
                rec->close();
            } else {
                delete rec;
                invalid(L"Unable to create layer " + name + L".");
                ok = false;
            }
        }
        table->close();
        return ok;
    }
    static bool makeCurrent(const std::wstring& name) {
        SysVars::instance().setText(L"CLAYER", name);
        // Success is judged by reading CLAYER back, ignoring case, rather than by the call that
        // sets it.
        if (upper(SysVars::instance().text(L"CLAYER")) == upper(name)) return true;
        invalid(L"Cannot set layer \"" + name + L"\" current.");
        return false;
    }
    // Turns the layer on or off, freezes, thaws, locks or unlocks it.
    static void setLayerState(const std::wstring& name, Stage stage) {
        AcDbDatabase* db = workingDb();
        AcDbLayerTable* table = nullptr;
        // Read access to the table is enough, since only the record changes and that is opened for
        // write.
        if (!db || db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return;
        AcDbLayerTableRecord* rec = nullptr;
        if (table->getAt(name.c_str(), rec, AcDb::kForWrite) == Acad::eOk) {
            if (stage == Stage::On || stage == Stage::Off) {
                const bool off = stage == Stage::Off;
                // The setter is called only for a real change, so turning off a layer that is
                // already off leaves the record unmodified. Freeze and lock below do the same.
                if (rec->isOff() != off) rec->setIsOff(off);
            } else if (stage == Stage::Freeze || stage == Stage::Thaw) {
                const bool freeze = stage == Stage::Freeze;
                if (rec->isFrozen() != freeze) rec->setIsFrozen(freeze);
            } else {
                // Only Lock and Unlock get here from feed(); any other stage added to that call
                // would act as Unlock.
                const bool lock = stage == Stage::Lock;
                if (rec->isLocked() != lock) rec->setIsLocked(lock);
            }
            rec->close();
        }
        table->close();
    }

    Stage m_stage = Stage::Option;
    // The current layer's name as typed in the Off list, held for the confirmation prompt and its
    // answer.
    std::wstring m_pendingOff;
};

} // namespace

void registerLayerCommand() {
    registerHostCommand(L"-LAYER", factory<LayerCommand>());
}

} // namespace ed
