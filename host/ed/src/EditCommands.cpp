// Editing commands on a selection: MOVE, COPY (a deep clone, so that the
// clone notices reach the reactors) and WBLOCK (objects or a block to a
// drawing file).
#include <filesystem>

#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcEdCommandStack.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"
#include "win/CodePage.h"
#include "win/WinPath.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

void invalid(const std::wstring& msg) { session().noteError(msg + L"\n"); }

// Selection (or the pick-first set), a base point and a second point.
class DisplaceCommand : public HostCommand {
 public:
  explicit DisplaceCommand(bool copy) : copy_(copy) {}
  // A pick-first set replaces the selection prompt: its objects go into sel_ and the command opens
  // at the base point stage. Without one, stage_ stays 0 and feed() hands its tokens to sel_.
  Step start() override {
    auto pf = pickfirst();
    if (!pf.empty()) {
      sel_.add(pf);
      clearPickfirst();
      stage_ = 1;
    }
    return Step::More;
  }
  bool wantsPoint() const override { return stage_ > 0; }
  std::wstring prompt() const override {
    if (stage_ == 0) return sel_.prompt();
    if (stage_ == 1) return L"\nSpecify base point or [Displacement] <Displacement>: ";
    if (copy_ && copies_ > 0) return L"\nSpecify second point or [Exit/Undo] <Exit>: ";
    return L"\nSpecify second point or <use first point as displacement>: ";
  }
  // Takes one token per call and uses stage_ to decide what it means. An answer that cannot be
  // read as a point reports an error and returns More with stage_ unchanged, so the same question
  // is asked again.
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    if (stage_ == 0) {
      switch (sel_.feed(t)) {
        case SelectionCollector::State::More: return Step::More;
        case SelectionCollector::State::Cancelled: return Step::Cancelled;
        case SelectionCollector::State::Done: break;
      }
      if (sel_.ids().empty()) return Step::Done;
      // Only a selection gathered at the prompt is stored as the previous one; this line is not
      // reached when start() took the pick-first set.
      previousSelection() = sel_.ids();
      stage_ = 1;
      return Step::More;
    }
    if (stage_ == 1) {
      if (t.kind == Token::Kind::Enter) {
        // With the origin as base, the point typed next is itself the displacement: 5,0 then moves
        // the objects by 5 along the X axis of the current UCS.
        base_ = AcGePoint3d::kOrigin;
        stage_ = 2;
        return Step::More;
      }
      if (!answerPoint(t, base_)) {
        invalid(L"Point or option keyword required.");
        return Step::More;
      }
      stage_ = 2;
      return Step::More;
    }
    std::wstring w = answerWord(t);
    // This test must come before the Enter case below. Once a copy exists, Enter means exit;
    // before that, it means that the base point is used as the displacement.
    if (copy_ && copies_ > 0 && (t.kind == Token::Kind::Enter || isKeyword(w, L"E", L"EXIT"))) return Step::Done;
    Ucs u = currentUcs();
    AcGeVector3d d;
    if (t.kind == Token::Kind::Enter) {
      // The base point itself is the displacement.
      d = u.toWcs(base_.asVector());
    } else {
      AcGePoint3d to;
      if (!answerPoint(t, to)) {
        invalid(L"Invalid point.");
        return Step::More;
      }
      // Points are entered in the current UCS but entities are transformed in WCS, so both ends
      // are converted before subtracting. With the UCS equal to WCS, base 1,0 and second point 4,2
      // give a displacement of 3,2.
      d = u.toWcs(to) - u.toWcs(base_);
    }
    AcGeMatrix3d m = AcGeMatrix3d::translation(d);
    if (!copy_) {
      for (const auto& id : sel_.ids()) transform(id, m);
      return Step::Done;
    }
    // sel_ and base_ do not change between copies, so each copy is made from the original objects
    // and measured from the same base point; displacements do not add up.
    if (!cloneAndMove(m)) return Step::Failed;
    ++copies_;
    // The copy made with Enter ends the command, while one placed by a point keeps it asking for
    // further second points.
    return t.kind == Token::Kind::Enter ? Step::Done : Step::More;
  }

 private:
  static void transform(const AcDbObjectId& id, const AcGeMatrix3d& m) {
    AcDbEntity* ent = nullptr;
    // An object that does not open for write as an entity is passed over, and the loop in the
    // caller goes on with the rest.
    if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) return;
    ent->transformBy(m);
    ent->close();
  }
  bool cloneAndMove(const AcGeMatrix3d& m) {
    AcDbDatabase* db = workingDb();
    AcDbObjectIdArray ids;
    for (const auto& id : sel_.ids()) ids.append(id);
    AcDbIdMapping map;
    // The clones are created in the current space, on top of their sources, and map records which
    // new id belongs to which source id. They are moved only afterwards, in the loop below.
    Acad::ErrorStatus es = db->deepCloneObjects(ids, db->currentSpaceId(), map);
    if (es != Acad::eOk) {
      invalid(L"Unable to copy: " + std::wstring(acadErrorStatusText(es)));
      return false;
    }
    for (const auto& id : sel_.ids()) {
      // The pair starts with just the source id as key; compute() looks it up in map and fills in
      // the clone's id. The isCloned() test keeps transform() away from ids that were mapped
      // without being cloned.
      AcDbIdPair pair(id, AcDbObjectId(), false);
      if (map.compute(pair) && pair.isCloned()) transform(pair.value(), m);
    }
    return true;
  }
  bool copy_;
  int stage_ = 0;
  int copies_ = 0;
  SelectionCollector sel_;
  AcGePoint3d base_;
};

// WBLOCK: file name, then "=" (the block of the same name), a block name,
// "*" (the whole drawing) or Enter (objects with a base point).
class WblockCommand : public HostCommand {
 public:
  // File names may contain spaces, so a blank must not end the answer while the name is being
  // typed.
  bool blanksAllowed() const override { return stage_ == 0; }
  bool wantsPoint() const override { return stage_ == 2; }
  std::wstring prompt() const override {
    if (stage_ == 0) return L"\nEnter name of output file: ";
    if (stage_ == 1) return L"\nEnter name of existing block or\n[= (block=output file)/* (whole drawing)] <define new drawing>: ";
    if (stage_ == 2) return L"\nSpecify insertion base point: ";
    return sel_.prompt();
  }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    AcDbDatabase* db = workingDb();
    if (stage_ == 0) {
      if (t.kind == Token::Kind::Enter) return Step::Cancelled;
      file_ = tokenText(t);
      // The size test keeps a lone quote from counting as both the opening and the closing one.
      if (file_.size() >= 2 && file_.front() == L'"' && file_.back() == L'"') file_ = file_.substr(1, file_.size() - 2);
      auto slash = file_.find_last_of(L"/\\");
      auto dot = file_.rfind(L'.');
      // A dot before the last slash belongs to a folder, not to an extension: "a.b/part" becomes
      // "a.b/part.dwg", while "part.dxf" is left as it is.
      if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) file_ += L".dwg";
      stage_ = 1;
      return Step::More;
    }
    if (stage_ == 1) {
      // Enter is the only answer that leads on to the base point and selection stages; every other
      // answer is written out, or fails, in this call.
      if (t.kind == Token::Kind::Enter) {
        stage_ = 2;
        return Step::More;
      }
      std::wstring name = tokenText(t);
      AcDbDatabase* out = nullptr;
      Acad::ErrorStatus es;
      if (name == L"*") {
        es = db->wblock(out);
      } else {
        if (name == L"=") {
          std::filesystem::path p(win::MapPath(file_));
          // For "=", the block name is the file name without folder and extension, so
          // "out/door.dwg" looks for the block "door".
          name = win::Utf8ToWide(p.stem().string());
        }
        AcDbBlockTable* bt = nullptr;
        AcDbObjectId block;
        if (acdbOpenObject(bt, db->blockTableId(), AcDb::kForRead) == Acad::eOk) {
          bt->getAt(name.c_str(), block);
          bt->close();
        }
        // The id also stays null when the block table could not be opened, so that case is
        // reported as not found too.
        if (block.isNull()) {
          invalid(L"Block \"" + name + L"\" not found.");
          return Step::Failed;
        }
        es = db->wblock(out, block);
      }
      return write(es, out);
    }
    if (stage_ == 2) {
      // Enter skips the parsing and leaves base_ at its default, the origin of the current UCS; it
      // is converted to WCS when the objects are written.
      if (t.kind != Token::Kind::Enter && !answerPoint(t, base_)) {
        invalid(L"Invalid point.");
        return Step::More;
      }
      stage_ = 3;
      return Step::More;
    }
    switch (sel_.feed(t)) {
      case SelectionCollector::State::More: return Step::More;
      case SelectionCollector::State::Cancelled: return Step::Cancelled;
      case SelectionCollector::State::Done: break;
    }
    AcDbObjectIdArray ids;
    for (const auto& id : sel_.ids()) ids.append(id);
    AcDbDatabase* out = nullptr;
    Acad::ErrorStatus es = db->wblock(out, ids, currentUcs().toWcs(base_));
    return write(es, out);
  }

 private:
  // Takes over ownership of out and deletes it on both the failing and the normal path, so callers
  // must not touch it afterwards. es is the result of the preceding wblock call.
  Step write(Acad::ErrorStatus es, AcDbDatabase* out) {
    if (es != Acad::eOk || !out) {
      delete out;
      invalid(L"Unable to write the block: " + std::wstring(acadErrorStatusText(es)));
      return Step::Failed;
    }
    std::filesystem::path target = win::MapPath(file_);
    std::error_code ec;
    // The error_code overload reports a failure through ec rather than by throwing, which would
    // skip the delete below.
    es = out->saveAs(win::Utf8ToWide(std::filesystem::absolute(target, ec).string()).c_str());
    delete out;
    if (es != Acad::eOk) {
      invalid(L"Unable to write " + file_ + L": " + acadErrorStatusText(es));
      return Step::Failed;
    }
    return Step::Done;
  }
  // 0 asks for the file, 1 for the block, 2 for the base point, 3 for the objects.
  int stage_ = 0;
  std::wstring file_;
  AcGePoint3d base_;
  SelectionCollector sel_;
};

}  // namespace

// Each factory builds a new command object, so stage_ and the selection start out empty. MOVE and
// COPY carry the pick-set flag because DisplaceCommand::start() reads that set; WblockCommand does
// not read it.
void registerEditCommands() {
  registerHostCommand(L"MOVE", [] { return std::make_unique<DisplaceCommand>(false); }, false, ACRX_CMD_USEPICKSET);
  registerHostCommand(L"COPY", [] { return std::make_unique<DisplaceCommand>(true); }, false, ACRX_CMD_USEPICKSET);
  registerHostCommand(L"WBLOCK", [] { return std::make_unique<WblockCommand>(); });
  registerHostCommand(L"-WBLOCK", [] { return std::make_unique<WblockCommand>(); });
}

}  // namespace ed
