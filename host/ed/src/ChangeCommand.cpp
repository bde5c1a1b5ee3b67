// CHANGE / CHPROP: properties of selected entities: colour, elevation,
// layer, linetype and linetype scale.
#include <cmath>

#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "ed/AcEdCommandStack.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

void invalid(const std::wstring& msg) { session().noteError(msg + L"\n"); }

// Works through stages: Select, then Point for CHANGE only, then Property and Value in turn until
// Enter is given at the property prompt.
class ChangeCommand : public HostCommand {
 public:
  explicit ChangeCommand(bool propertiesOnly) : propsOnly_(propertiesOnly) {}
  // With a selection made beforehand the Select stage is skipped. It is copied into sel_ before
  // clearPickfirst() drops it.
  Step start() override {
    auto pf = pickfirst();
    if (!pf.empty()) {
      sel_.add(pf);
      clearPickfirst();
      stage_ = propsOnly_ ? Stage::Property : Stage::Point;
    }
    return Step::More;
  }
  // Only layer and linetype names may contain blanks; in other answers a blank can end the input.
  bool blanksAllowed() const override { return stage_ == Stage::Value && (prop_ == L"LA" || prop_ == L"LT"); }
  std::wstring prompt() const override {
    switch (stage_) {
      case Stage::Select: return sel_.prompt();
      case Stage::Point: return L"\nSpecify change point or [Properties]: ";
      case Stage::Property:
        return L"\nEnter property to change [Color/Elev/LAyer/LType/ltScale/LWeight/Thickness]: ";
      case Stage::Value:
        if (prop_ == L"C") return L"\nEnter new color [Truecolor/Colorbook] <BYLAYER>: ";
        if (prop_ == L"E") return L"\nSpecify new elevation <0>: ";
        if (prop_ == L"LA") return L"\nEnter new layer name <0>: ";
        if (prop_ == L"LT") return L"\nEnter new linetype name <ByLayer>: ";
        return L"\nSpecify new linetype scale <1>: ";
    }
    return L"";
  }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    std::wstring w = answerWord(t);
    switch (stage_) {
      case Stage::Select:
        switch (sel_.feed(t)) {
          case SelectionCollector::State::More: return Step::More;
          case SelectionCollector::State::Cancelled: return Step::Cancelled;
          case SelectionCollector::State::Done: break;
        }
        if (sel_.ids().empty()) return Step::Done;
        // Stored before any change is made, so the set can be selected again as the previous one
        // however the command ends.
        previousSelection() = sel_.ids();
        stage_ = propsOnly_ ? Stage::Property : Stage::Point;
        return Step::More;
      case Stage::Point:
        if (isKeyword(w, L"P", L"PROPERTIES")) {
          stage_ = Stage::Property;
          return Step::More;
        }
        // Change points (line end points) are not taken here.
        return Step::Done;
      case Stage::Property:
        if (t.kind == Token::Kind::Enter) return Step::Done;
        // prop_ holds a short code that prompt(), blanksAllowed() and apply() compare literally,
        // so a new property needs its code in each place that treats it specially.
        if (isKeyword(w, L"C", L"COLOR")) prop_ = L"C";
        else if (isKeyword(w, L"E", L"ELEV")) prop_ = L"E";
        else if (isKeyword(w, L"LA", L"LAYER")) prop_ = L"LA";
        else if (isKeyword(w, L"LT", L"LTYPE")) prop_ = L"LT";
        else if (isKeyword(w, L"S", L"LTSCALE")) prop_ = L"S";
        else {
          invalid(L"Invalid option keyword.");
          return Step::More;
        }
        stage_ = Stage::Value;
        return Step::More;
      case Stage::Value:
        // A refused value keeps the stage at Value, so the same question is asked again.
        if (t.kind != Token::Kind::Enter && !apply(t)) return Step::More;
        stage_ = Stage::Property;
        return Step::More;
    }
    return Step::Failed;
  }

 private:
  enum class Stage { Select, Point, Property, Value };

  // Sets the current property on each selected entity and stops at the first one that refuses the
  // value; entities handled before it keep the change. Entities that do not open for write are
  // passed over.
  bool apply(const Token& t) {
    std::wstring text = tokenText(t), w = upper(text);
    for (const auto& id : sel_.ids()) {
      AcDbEntity* e = nullptr;
      if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) continue;
      Acad::ErrorStatus es = Acad::eOk;
      if (prop_ == L"C") {
        long n = 0;
        // The two words stand for the ends of the range: BYLAYER is 256 and BYBLOCK is 0. Other
        // answers must be whole numbers from 0 to 256.
        if (w == L"BYLAYER") n = 256;
        else if (w == L"BYBLOCK") n = 0;
        else if (!answerInt(t, n) || n < 0 || n > 256) es = Acad::eInvalidInput;
        if (es == Acad::eOk) es = e->setColorIndex(static_cast<Adesk::UInt16>(n));
      } else if (prop_ == L"E") {
        double z = 0;
        AcDbExtents ext;
        if (!answerReal(t, z)) es = Acad::eInvalidInput;
        else if (e->getGeomExtents(ext) == Acad::eOk && std::fabs(ext.maxPoint().z - ext.minPoint().z) < 1e-9)
          es = e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(0, 0, z - ext.minPoint().z)));
      } else if (prop_ == L"LA") {
        es = e->setLayer(text.c_str());
      } else if (prop_ == L"LT") {
        es = e->setLinetype(text.c_str());
      } else {
        double s = 0;
        // The scale must be greater than zero; the test runs only after the answer has been read
        // as a number.
        es = answerReal(t, s) && s > 0 ? e->setLinetypeScale(s) : Acad::eInvalidInput;
      }
      // Closed before the result is tested, so a refused value does not leave the entity open for
      // write.
      e->close();
      if (es != Acad::eOk) {
        invalid(L"Invalid value: " + text);
        return false;
      }
    }
    return true;
  }

  bool propsOnly_;
  Stage stage_ = Stage::Select;
  std::wstring prop_;
  SelectionCollector sel_;
};

}  // namespace

void registerChangeCommands() {
  // ACRX_CMD_USEPICKSET lets the command see a selection made before it started, which start()
  // relies on.
  registerHostCommand(L"CHANGE", [] { return std::make_unique<ChangeCommand>(false); }, false, ACRX_CMD_USEPICKSET);
  registerHostCommand(L"CHPROP", [] { return std::make_unique<ChangeCommand>(true); }, false, ACRX_CMD_USEPICKSET);
}

}  // namespace ed
