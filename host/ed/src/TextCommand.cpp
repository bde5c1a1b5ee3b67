// TEXT, -TEXT and DTEXT: single-line texts at a start point (or a
// justification point), with height, rotation and the text lines typed at
// the prompt. DTEXT reads lines until an empty one.
#include <cmath>

#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

using Step = HostCommand::Step;
constexpr double kPi = 3.14159265358979323846;

void invalid(const std::wstring& msg) { session().noteError(msg + L"\n"); }

// One justification keyword with its pair of text modes. The command keeps a pointer to its entry,
// so the entries must live as long as the command does; the static table below ensures that.
struct Justify {
  const wchar_t* key;
  AcDb::TextHorzMode h;
  AcDb::TextVertMode v;
};

const Justify kJustify[] = {
    {L"L", AcDb::kTextLeft, AcDb::kTextBase},      {L"C", AcDb::kTextCenter, AcDb::kTextBase},
    {L"R", AcDb::kTextRight, AcDb::kTextBase},     {L"M", AcDb::kTextMid, AcDb::kTextBase},
    {L"TL", AcDb::kTextLeft, AcDb::kTextTop},      {L"TC", AcDb::kTextCenter, AcDb::kTextTop},
    {L"TR", AcDb::kTextRight, AcDb::kTextTop},     {L"ML", AcDb::kTextLeft, AcDb::kTextVertMid},
    {L"MC", AcDb::kTextCenter, AcDb::kTextVertMid}, {L"MR", AcDb::kTextRight, AcDb::kTextVertMid},
    {L"BL", AcDb::kTextLeft, AcDb::kTextBottom},   {L"BC", AcDb::kTextCenter, AcDb::kTextBottom},
    {L"BR", AcDb::kTextRight, AcDb::kTextBottom},
};

// The fixed height of the current text style (0 = asked for).
double styleHeight() {
  AcDbDatabase* db = workingDb();
  if (!db) return 0;
  AcDbTextStyleTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, db->textstyle(), AcDb::kForRead) != Acad::eOk) return 0;
  double h = rec->textSize();
  rec->close();
  return h;
}

// Takes one token per call to feed and moves stage_ on from Point through Height and Rotation to
// Text, with Justify as a detour that returns to Point. Refused input leaves stage_ as it is, so
// the same question is put again.
class TextCommand : public HostCommand {
 public:
  explicit TextCommand(bool dynamic) : dynamic_(dynamic) {}
  bool wantsPoint() const override { return stage_ == Stage::Point; }
  bool blanksAllowed() const override { return stage_ == Stage::Text; }
  std::wstring prompt() const override {
    switch (stage_) {
      case Stage::Point:
        return justify_ ? L"\nSpecify " + std::wstring(justify_->key) + L" point of text: "
                        : L"\nSpecify start point of text or [Justify/Style]: ";
      case Stage::Justify: return L"\nEnter an option [Left/Center/Right/Align/Middle/Fit/TL/TC/TR/ML/MC/MR/BL/BC/BR]: ";
      case Stage::Height:
        return L"\nSpecify height <" + formatReal(SysVars::instance().real(L"TEXTSIZE")) + L">: ";
      case Stage::Rotation: return L"\nSpecify rotation angle of text <0>: ";
      case Stage::Text: return L"\nEnter text: ";
    }
    return L"";
  }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    std::wstring w = answerWord(t);
    switch (stage_) {
      case Stage::Point: {
        // Once a justification is chosen the keyword is no longer accepted, and the next answer
        // must be its point.
        if (!justify_ && isKeyword(w, L"J", L"JUSTIFY")) {
          stage_ = Stage::Justify;
          return Step::More;
        }
        if (t.kind == Token::Kind::Enter) return Step::Cancelled;
        if (!answerPoint(t, at_)) {
          invalid(L"Point or option keyword required.");
          return Step::More;
        }
        // Read when the point is given and kept for the rest of the run. A style with its own
        // height skips the height question, and TEXTSIZE stays untouched.
        fixedHeight_ = styleHeight();
        stage_ = fixedHeight_ > 0 ? Stage::Rotation : Stage::Height;
        return Step::More;
      }
      case Stage::Justify: {
        if (w == L"LEFT") w = L"L";
        if (w == L"CENTER") w = L"C";
        if (w == L"RIGHT") w = L"R";
        if (w == L"MIDDLE") w = L"M";
        // The loop variable is a reference into the static table, so its address remains valid
        // after the loop.
        for (const Justify& j : kJustify)
          if (w == j.key) justify_ = &j;
        if (!justify_) {
          invalid(L"Invalid option keyword.");
          return Step::More;
        }
        stage_ = Stage::Point;
        return Step::More;
      }
      case Stage::Height: {
        double h = SysVars::instance().real(L"TEXTSIZE");
        // Enter keeps TEXTSIZE. Anything else must be a positive number or, failing that, a point
        // whose distance from the text point becomes the height; a point equal to at_ gives 0 and
        // is refused.
        if (t.kind != Token::Kind::Enter && (!answerReal(t, h) || !(h > 0))) {
          AcGePoint3d p;
          if (!answerPoint(t, p) || !((h = p.distanceTo(at_)) > 0)) {
            invalid(L"Requires numeric distance or second point.");
            return Step::More;
          }
        }
        height_ = h;
        // The height becomes the default offered by the next height prompt.
        SysVars::instance().setReal(L"TEXTSIZE", h);
        stage_ = Stage::Rotation;
        return Step::More;
      }
      case Stage::Rotation: {
        double deg = 0;
        if (t.kind != Token::Kind::Enter && !answerReal(t, deg)) {
          invalid(L"Requires valid numeric angle or second point.");
          return Step::More;
        }
        // Typed in degrees and stored in radians, as the sine and cosine in add need it: 90
        // becomes about 1.5708.
        rotation_ = deg * kPi / 180;
        stage_ = Stage::Text;
        return Step::More;
      }
      case Stage::Text: {
        // For DTEXT this is the normal end after any number of lines; for TEXT it ends the command
        // without a text.
        if (t.kind == Token::Kind::Enter) return Step::Done;
        add(tokenText(t));
        return dynamic_ ? Step::More : Step::Done;
      }
    }
    return Step::Failed;
  }

 private:
  enum class Stage { Point, Justify, Height, Rotation, Text };
  // Creates one text entity at at_ and then moves at_ on to the next line. at_ stays in UCS
  // coordinates throughout, and only the copy given to the entity is converted to world
  // coordinates.
  void add(const std::wstring& text) {
    Ucs u = currentUcs();
    AcGePoint3d w = u.toWcs(at_);
    auto* t = new AcDbText(w, text.c_str());
    t->setHeight(fixedHeight_ > 0 ? fixedHeight_ : height_);
    // The rotation is measured in the UCS; the text lies in its plane.
    double ucsAngle = std::atan2(u.xdir.y, u.xdir.x);
    t->setRotation(rotation_ + ucsAngle);
    // Left on the baseline is placed by its position alone. The other justifications are placed by
    // the alignment point, so the picked point is set there too.
    if (justify_ && (justify_->h != AcDb::kTextLeft || justify_->v != AcDb::kTextBase)) {
      t->setHorizontalMode(justify_->h);
      t->setVerticalMode(justify_->v);
      t->setAlignmentPoint(w);
    }
    appendEntity(t);
    // The next line of DTEXT goes below this one.
    double h = fixedHeight_ > 0 ? fixedHeight_ : height_;
    // The step is 1.5 text heights at right angles to the writing direction. With height 2.5,
    // rotation 0 moves at_ down by 3.75 and a rotation of 90 degrees moves it by 3.75 in x.
    at_ = AcGePoint3d(at_.x + 1.5 * h * std::sin(rotation_), at_.y - 1.5 * h * std::cos(rotation_), at_.z);
  }
  bool dynamic_;
  Stage stage_ = Stage::Point;
  // Null until an option is chosen, which means left on the baseline.
  const Justify* justify_ = nullptr;
  AcGePoint3d at_;
  // height_ counts only while fixedHeight_ is 0.
  double height_ = 2.5, fixedHeight_ = 0, rotation_ = 0;
};

}  // namespace

// Each factory call builds a new command object, so no stage or point carries over from an earlier
// run. TEXT and -TEXT behave alike and end after one line.
void registerTextCommands() {
  registerHostCommand(L"TEXT", [] { return std::make_unique<TextCommand>(false); });
  registerHostCommand(L"-TEXT", [] { return std::make_unique<TextCommand>(false); });
  registerHostCommand(L"DTEXT", [] { return std::make_unique<TextCommand>(true); });
}

}  // namespace ed
