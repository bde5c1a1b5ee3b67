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
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

void invalid(const std::wstring& msg) { session().noteError(msg + L"\n"); }

// Reads an object: an entity name, an (entity point) list or a pick.
bool objectAnswer(const Token& t, AcDbObjectId& pending, AcDbObjectId& out, bool& consumed) {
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
  out = pending.isNull() ? pickEntity(currentUcs().toWcs(p)) : pending;
  pending = AcDbObjectId();
  return true;
}

class EditTextCommand : public HostCommand {
 public:
  explicit EditTextCommand(bool attributes) : attributes_(attributes) {}
  std::wstring prompt() const override {
    return attributes_ ? L"\nSelect block reference: " : L"\nSelect an annotation object or [Undo]: ";
  }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    if (t.kind == Token::Kind::Enter) return Step::Done;
    AcDbObjectId id;
    bool consumed = false;
    if (!objectAnswer(t, pending_, id, consumed)) {
      if (!consumed) invalid(L"Invalid selection.");
      return Step::More;
    }
    ids_.clear();
    tags_.clear();
    values_.clear();
    if (!collect(id)) {
      invalid(attributes_ ? L"Block has no attributes." : L"Object is not a text.");
      return attributes_ ? Step::Failed : Step::More;
    }
    if (dialog()) apply();
    // DDEDIT goes on with the next object, DDATTE ends.
    return attributes_ ? Step::Done : Step::More;
  }

 private:
  bool collect(const AcDbObjectId& id) {
    if (attributes_) {
      AcDbBlockReference* ref = nullptr;
      if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return false;
      AcDbObjectIterator* it = ref->attributeIterator();
      for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* att = nullptr;
        if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        if (!att->isConstant()) {
          ids_.push_back(it->objectId());
          tags_.push_back(att->tagConst());
          values_.push_back(att->textStringConst());
        }
        att->close();
      }
      delete it;
      ref->close();
      return !ids_.empty();
    }
    AcDbText* text = nullptr;
    if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) return false;
    ids_.push_back(id);
    tags_.push_back(L"Text");
    values_.push_back(text->textStringConst());
    text->close();
    return true;
  }
  // The dialog: every value asked from the user's input.
  bool dialog() {
    for (size_t i = 0; i < ids_.size(); ++i) {
      Token v = session().ask(L"\n" + tags_[i] + L" <" + values_[i] + L">: ", true);
      if (v.kind == Token::Kind::Cancel || v.kind == Token::Kind::End) return false;
      if (v.kind != Token::Kind::Enter) values_[i] = tokenText(v);
    }
    return true;
  }
  void apply() {
    for (size_t i = 0; i < ids_.size(); ++i) {
      AcDbText* text = nullptr;
      if (acdbOpenObject(text, ids_[i], AcDb::kForWrite) != Acad::eOk) continue;
      if (text->textStringConst() != values_[i]) text->setTextString(values_[i].c_str());
      text->close();
    }
  }
  bool attributes_;
  AcDbObjectId pending_;
  std::vector<AcDbObjectId> ids_;
  std::vector<std::wstring> tags_, values_;
};

}  // namespace

void registerAttributeCommands() {
  registerHostCommand(L"DDATTE", [] { return std::make_unique<EditTextCommand>(true); });
  registerHostCommand(L"DDEDIT", [] { return std::make_unique<EditTextCommand>(false); });
  registerHostCommand(L"TEXTEDIT", [] { return std::make_unique<EditTextCommand>(false); });
}

}  // namespace ed
