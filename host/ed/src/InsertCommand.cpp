// INSERT / -INSERT: a block reference of a block of the drawing, or of a
// drawing file inserted as a block ("name=file" or a path), with scale,
// rotation and attribute values asked as on the host's command line.
#include <cmath>
#include <filesystem>

#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"
#include "win/CodePage.h"
#include "win/WinPath.h"

namespace ed {

namespace {

using Step = HostCommand::Step;
constexpr double kPi = 3.14159265358979323846;

void invalid(const std::wstring& msg) { session().noteError(msg + L"\n"); }

// A null id stands both for an unknown name and for a table that would not open; feed then goes on
// to look for a file.
AcDbObjectId findBlock(AcDbDatabase* db, const std::wstring& name) {
  AcDbBlockTable* bt = nullptr;
  if (acdbOpenObject(bt, db->blockTableId(), AcDb::kForRead) != Acad::eOk) return {};
  AcDbObjectId id;
  if (bt->getAt(name.c_str(), id) != Acad::eOk) id = AcDbObjectId();
  bt->close();
  return id;
}

// A drawing file as a block of the working drawing (the file's name
// without folder and extension names the block unless given).
AcDbObjectId insertFile(AcDbDatabase* db, const std::wstring& blockName, const std::wstring& file, std::wstring& error) {
  // The path is tried as given, then with ".dwg" added to its end. Nothing is replaced, so
  // "part.v2" becomes "part.v2.dwg". The error_code form of the test reports a bad path as "no
  // file" instead of throwing.
  std::filesystem::path path = win::MapPath(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    std::filesystem::path withExt = path;
    withExt += ".dwg";
    if (std::filesystem::is_regular_file(withExt, ec)) path = withExt;
    else {
      error = L"Can't find file in search path: " + file;
      return {};
    }
  }
  // The file is read into a database of its own, built without default contents because
  // readDwgFile fills it. It lives only until this function returns, so the insert below has to
  // happen here.
  AcDbDatabase source(false, true);
  Acad::ErrorStatus es = source.readDwgFile(win::Utf8ToWide(path.string()).c_str());
  if (es != Acad::eOk) {
    error = L"Invalid drawing file: " + file;
    return {};
  }
  AcDbObjectId id;
  es = db->insert(id, blockName.c_str(), &source);
  if (es != Acad::eOk) {
    error = L"Unable to insert " + file + L": " + acadErrorStatusText(es);
    return {};
  }
  return id;
}

// A dialogue in which mode_ names the open question: prompt words it, and feed takes the answer
// and picks the next mode. The plain path is Name, Point, XScale, YScale, Rotation, then Attribute
// once per definition. PreScale and PreRotation are detours that return to Point and make the
// later question fall away. The reference is made only in create, but a block taken from a file is
// in the drawing as soon as the name is answered.
class InsertCommand : public HostCommand {
 public:
  std::wstring prompt() const override {
    switch (mode_) {
      case Mode::Name: return L"\nEnter block name or [?]: ";
      case Mode::Point: return L"\nSpecify insertion point or [Basepoint/Scale/X/Y/Z/Rotate]: ";
      case Mode::XScale: return L"\nEnter X scale factor, specify opposite corner, or [Corner/XYZ] <1>: ";
      case Mode::YScale: return L"\nEnter Y scale factor <use X scale factor>: ";
      case Mode::Rotation: return L"\nSpecify rotation angle <0>: ";
      case Mode::Attribute: return L"\n" + attPrompts_[attIndex_] + L" <" + attDefaults_[attIndex_] + L">: ";
      case Mode::PreScale: return L"\nSpecify scale factor for XYZ axes <1>: ";
      case Mode::PreRotation: return L"\nSpecify rotation angle <0>: ";
    }
    return L"";
  }
  // Block names, paths and attribute values may contain spaces, so a blank must not end those two
  // answers.
  bool blanksAllowed() const override { return mode_ == Mode::Name || mode_ == Mode::Attribute; }

  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    AcDbDatabase* db = workingDb();
    if (!db) return Step::Failed;
    std::wstring w = answerWord(t);
    switch (mode_) {
      case Mode::Name: {
        if (t.kind == Token::Kind::Enter) return Step::Cancelled;
        std::wstring text = tokenText(t);
        if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
        std::wstring name = text, file;
        auto eq = text.find(L'=');
        // "door=/lib/d1.dwg" gives the name "door" and that file. Without "=", a slash or
        // backslash makes the whole text a path and its stem the name: "/lib/d1.dwg" gives "d1".
        if (eq != std::wstring::npos) {
          name = text.substr(0, eq);
          file = text.substr(eq + 1);
        }
        if (file.empty() && (name.find_first_of(L"/\\") != std::wstring::npos)) file = name;
        if (!file.empty()) {
          std::filesystem::path p(win::MapPath(file));
          if (eq == std::wstring::npos) name = win::Utf8ToWide(p.stem().string());
        }
        // A named file skips the lookup, so insertFile runs even when the drawing has a block of
        // that name. A plain name is looked up first and only then tried as a file.
        block_ = file.empty() ? findBlock(db, name) : AcDbObjectId();
        if (block_.isNull()) {
          std::wstring error;
          block_ = insertFile(db, name, file.empty() ? name : file, error);
          if (block_.isNull()) {
            invalid(error.empty() ? L"Unknown block " + name : error);
            return Step::Failed;
          }
        }
        mode_ = Mode::Point;
        return Step::More;
      }
      case Mode::Point: {
        // Option words are tested before the answer is read as a point, and the detour comes back
        // to this mode.
        if (isKeyword(w, L"S", L"SCALE")) {
          mode_ = Mode::PreScale;
          return Step::More;
        }
        if (isKeyword(w, L"R", L"ROTATE")) {
          mode_ = Mode::PreRotation;
          return Step::More;
        }
        AcGePoint3d p;
        if (!answerPoint(t, p)) {
          // Returning More with mode_ unchanged asks the same question again; the numeric answers
          // below do likewise.
          invalid(L"Point or option keyword required.");
          return Step::More;
        }
        position_ = p;
        // With both values given the point is the last answer. With the scale alone only the
        // rotation is left; with the rotation alone both scale questions follow, and YScale then
        // finishes.
        if (scaleGiven_ && rotationGiven_) return finish();
        mode_ = scaleGiven_ ? Mode::Rotation : Mode::XScale;
        return Step::More;
      }
      case Mode::PreScale:
      case Mode::XScale: {
        double f = 1;
        if (t.kind != Token::Kind::Enter && (!answerReal(t, f) || f == 0)) {
          invalid(L"Requires numeric value.");
          return Step::More;
        }
        // The factor goes to all three axes, and YScale later replaces only sy_: answers 2 and 3
        // give 2, 3, 2. Enter leaves the factor at 1, and 0 is refused.
        sx_ = sy_ = sz_ = f;
        if (mode_ == Mode::PreScale) {
          scaleGiven_ = true;
          mode_ = Mode::Point;
        } else {
          mode_ = Mode::YScale;
        }
        return Step::More;
      }
      case Mode::YScale: {
        double f = sx_;
        if (t.kind != Token::Kind::Enter && (!answerReal(t, f) || f == 0)) {
          invalid(L"Requires numeric value.");
          return Step::More;
        }
        sy_ = f;
        if (rotationGiven_) return finish();
        mode_ = Mode::Rotation;
        return Step::More;
      }
      case Mode::PreRotation:
      case Mode::Rotation: {
        double deg = 0;
        if (t.kind != Token::Kind::Enter && !answerReal(t, deg)) {
          invalid(L"Requires valid numeric angle or second point.");
          return Step::More;
        }
        // Answers are in degrees, the reference takes radians: 90 becomes about 1.5708.
        rotation_ = deg * kPi / 180;
        if (mode_ == Mode::PreRotation) {
          rotationGiven_ = true;
          mode_ = Mode::Point;
          return Step::More;
        }
        return finish();
      }
      case Mode::Attribute: {
        attValues_[attIndex_] = t.kind == Token::Kind::Enter ? attDefaults_[attIndex_] : tokenText(t);
        return nextAttribute();
      }
    }
    return Step::Failed;
  }

 private:
  enum class Mode { Name, Point, XScale, YScale, Rotation, Attribute, PreScale, PreRotation };

  // Reached once, when point, scale and rotation are known. It fills the four attribute lists,
  // then either opens the attribute questions or goes straight to create, where the default texts
  // put into attValues_ serve as the values.
  Step finish() {
    // The block's attribute definitions: asked for when ATTREQ is on.
    AcDbBlockTableRecord* btr = nullptr;
    if (acdbOpenObject(btr, block_, AcDb::kForRead) != Acad::eOk) return Step::Failed;
    for (const AcDbObjectId& id : btr->entityIds()) {
      AcDbAttributeDefinition* def = nullptr;
      // Entities of another class do not open as attribute definitions and are passed over.
      if (acdbOpenObject(def, id, AcDb::kForRead) != Acad::eOk) continue;
      // A constant attribute has the same text in each reference, so there is nothing to ask or
      // attach for it.
      if (!def->isConstant()) {
        defs_.push_back(id);
        // The tag stands in for an empty prompt, so the question is not blank.
        attPrompts_.push_back(def->promptConst().empty() ? def->tagConst() : def->promptConst());
        attDefaults_.push_back(def->textStringConst());
        attValues_.push_back(def->textStringConst());
      }
      def->close();
    }
    btr->close();
    if (!defs_.empty() && SysVars::instance().integer(L"ATTREQ") != 0) {
      session().output(L"\nEnter attribute values");
      mode_ = Mode::Attribute;
      attIndex_ = 0;
      return Step::More;
    }
    return create();
  }

  Step nextAttribute() {
    // Moves on before testing, so attIndex_ is a valid index whenever More is returned and prompt
    // reads the lists.
    if (++attIndex_ < defs_.size()) return Step::More;
    return create();
  }

  Step create() {
    // The point was answered in the user coordinate system; the reference stores world coordinates
    // and takes that system's z direction as its normal.
    Ucs u = currentUcs();
    auto* ref = new AcDbBlockReference(u.toWcs(position_), block_);
    ref->setScaleFactors(AcGeScale3d(sx_, sy_, sz_));
    ref->setNormal(u.zdir());
    ref->setRotation(rotation_);
    AcDbObjectId refId = appendEntity(ref);
    if (refId.isNull()) return Step::Failed;
    if (defs_.empty()) return Step::Done;
    AcDbBlockReference* open = nullptr;
    // appendEntity gives back only an id, so the reference is opened again for writing before
    // attributes are attached.
    if (acdbOpenObject(open, refId, AcDb::kForWrite) != Acad::eOk) return Step::Failed;
    // Taken after scale, normal and rotation are set, so that each attribute lands where its
    // definition lies within the placed block.
    AcGeMatrix3d xf = open->blockTransform();
    for (size_t i = 0; i < defs_.size(); ++i) {
      AcDbAttributeDefinition* def = nullptr;
      if (acdbOpenObject(def, defs_[i], AcDb::kForRead) != Acad::eOk) continue;
      auto* att = new AcDbAttribute;
      att->setAttributeFromBlock(def, xf);
      att->setTextString(attValues_[i].c_str());
      def->close();
      // Once appended, the attribute belongs to the database and is only closed; when that fails
      // it is still ours and must be deleted.
      if (open->appendAttribute(att) == Acad::eOk) att->close();
      else delete att;
    }
    open->close();
    return Step::Done;
  }

  Mode mode_ = Mode::Name;
  AcDbObjectId block_;
  AcGePoint3d position_;
  double sx_ = 1, sy_ = 1, sz_ = 1, rotation_ = 0;
  bool scaleGiven_ = false, rotationGiven_ = false;
  // These four lists run in parallel: index i is the same definition in each, so they have to grow
  // together.
  std::vector<AcDbObjectId> defs_;
  std::vector<std::wstring> attPrompts_, attDefaults_, attValues_;
  size_t attIndex_ = 0;
};

}  // namespace

void registerInsertCommands() {
  // The factory makes a new object for each call, so no mode or answer carries over from an
  // earlier command.
  registerHostCommand(L"-INSERT", [] { return std::make_unique<InsertCommand>(); });
  // The dialog form reads the same answers when dialogs are off.
  registerHostCommand(L"INSERT", [] { return std::make_unique<InsertCommand>(); });
}

}  // namespace ed
