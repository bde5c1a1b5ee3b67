// DDATTE and DDEDIT: the host's editing dialogs. The object comes as the
// command's answer (also from acedCommandS); the dialog itself is answered
// by the user's input source like every dialog here: each attribute of the
// block reference, or the text, is asked with its value as the default
// (Enter keeps it, Esc leaves everything unchanged).
#include <vector>

#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbText.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// Whether the command can edit the entity: DDEDIT a text, DDATTE a block
// reference with an attribute that is not constant.
bool editable(const AcDbObjectId& id, bool attributes) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
    bool can = false;
    if (!attributes) {
        can = AcDbText::cast(ent) != nullptr;
    } else if (auto* ref = AcDbBlockReference::cast(ent)) {
        AcDbObjectIterator* it = ref->attributeIterator();
        for (it->start(); !can && !it->done(); it->step()) {
            AcDbAttribute* att = nullptr;
            if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            can = !att->isConstant();
            att->close();
        }
        delete it;
    }
    ent->close();
    return can;
}

// The entity a pick at p takes: of what lies there, the nearest the command
// can edit, so that a text is found where a line runs through it; where
// there is nothing it can edit, the nearest of all (refused then).
AcDbObjectId pickToEdit(const AcGePoint3d& wcs, bool attributes) {
    const AcDbObjectId id =
        pickEntity(wcs, [attributes](const AcDbObjectId& e) { return editable(e, attributes); });
    return id.isNull() ? pickEntity(wcs) : id;
}

// Reads an object: an entity name, an (entity point) list or a pick.
bool objectAnswer(const Token& t, bool attributes, AcDbObjectId& pending, AcDbObjectId& out, bool& consumed) {
    consumed = true;
    if (t.kind == Token::Kind::ListBegin || t.kind == Token::Kind::ListEnd) return false;
    if (t.kind == Token::Kind::EName) {
        ads_name n = {t.name[0], t.name[1]};
        acdbGetObjectId(pending, n);
        // An entity name alone is the answer unless a point follows in a list.
        out = pending;
        return true;
    }
    AcGePoint3d p;
    if (!answerPoint(t, p)) {
        consumed = false;
        return false;
    }
    out = pending.isNull() ? pickToEdit(currentUcs().toWcs(p), attributes) : pending;
    pending = AcDbObjectId();
    return true;
}

class EditTextCommand : public CommandBase {
public:
    explicit EditTextCommand(bool attributes) : m_attributes(attributes) {}
    std::wstring prompt() const override {
        return m_attributes ? L"\nSelect block reference: " : L"\nSelect an annotation object or [Undo]: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (t.kind == Token::Kind::Enter) return Step::Done;
        AcDbObjectId id;
        bool consumed = false;
        if (!objectAnswer(t, m_attributes, m_pending, id, consumed)) {
            if (!consumed) invalid(L"Invalid selection.");
            return Step::More;
        }
        m_ids.clear();
        m_tags.clear();
        m_values.clear();
        if (!collect(id)) {
            invalid(m_attributes ? L"Block has no attributes." : L"Object is not a text.");
            return m_attributes ? Step::Failed : Step::More;
        }
        // A text on a locked layer is not edited: the user is told, and no
        // dialog asks for a value that could not be taken.
        if (refusedLocked()) return m_attributes ? Step::Done : Step::More;
        if (dialog()) apply();
        // DDEDIT goes on with the next object, DDATTE ends.
        return m_attributes ? Step::Done : Step::More;
    }

private:
    bool collect(const AcDbObjectId& id) {
        if (m_attributes) {
            AcDbBlockReference* ref = nullptr;
            if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return false;
            AcDbObjectIterator* it = ref->attributeIterator();
            for (it->start(); !it->done(); it->step()) {
                AcDbAttribute* att = nullptr;
                if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
                if (!att->isConstant()) {
                    m_ids.push_back(it->objectId());
                    m_tags.push_back(att->tagConst());
                    m_values.push_back(att->textStringConst());
                }
                att->close();
            }
            delete it;
            ref->close();
            return !m_ids.empty();
        }
        AcDbText* text = nullptr;
        if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) return false;
        m_ids.push_back(id);
        m_tags.push_back(L"Text");
        m_values.push_back(text->textStringConst());
        text->close();
        return true;
    }
    // Whether something collected lies on a locked layer; then the line
    // "n were on a locked layer." says how many.
    bool refusedLocked() {
        LayerStates layers;
        std::size_t n = 0;
        for (const AcDbObjectId& id : m_ids)
            n += layers.locked(id) ? 1 : 0;
        sayLocked(n);
        return n > 0;
    }
    // The dialog: every value asked from the user's input.
    bool dialog() {
        for (size_t i = 0; i < m_ids.size(); ++i) {
            Token v = session().ask(L"\n" + m_tags[i] + L" <" + m_values[i] + L">: ", true);
            if (v.kind == Token::Kind::Cancel || v.kind == Token::Kind::End) return false;
            if (v.kind != Token::Kind::Enter) m_values[i] = tokenText(v);
        }
        return true;
    }
    void apply() {
        for (size_t i = 0; i < m_ids.size(); ++i) {
            AcDbText* text = nullptr;
            if (acdbOpenObject(text, m_ids[i], AcDb::kForWrite) != Acad::eOk) continue;
            if (text->textStringConst() != m_values[i]) text->setTextString(m_values[i].c_str());
            text->close();
        }
    }
    bool m_attributes;
    AcDbObjectId m_pending;
    std::vector<AcDbObjectId> m_ids;
    std::vector<std::wstring> m_tags, m_values;
};

} // namespace

void registerAttributeCommands() {
    registerHostCommand(L"DDATTE", factory<EditTextCommand>(true));
    registerHostCommand(L"DDEDIT", factory<EditTextCommand>(false));
    registerHostCommand(L"TEXTEDIT", factory<EditTextCommand>(false));
}

} // namespace ed
