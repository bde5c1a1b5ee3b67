// The host's command table and its drawing commands: LINE, CIRCLE, ARC,
// ERASE, U, UNDO, REDO, SETVAR, OPTIONS, ARX, QUIT.
#include "ed/HostCommand.h"

#include <cmath>
#include <map>

#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/DocState.h"
#include "ed/EdInput.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Tangency.h"
#include "ed/Ucs.h"
#include "ed/UndoBridge.h"

namespace ed {

namespace {

// The map is a function-local static, so it is built on first use and is ready whenever the first
// registration arrives. Registering, looking up and listing commands all go through this one map,
// and its ordering by key gives the listing its sorted order.
std::map<std::wstring, HostCommandDef>& table() {
  static std::map<std::wstring, HostCommandDef> t;
  return t;
}

constexpr double kPi = 3.14159265358979323846;

using Step = HostCommand::Step;

// Reports the message through the session and leaves the command's fate to the caller: the
// commands below follow it with Step::More to ask again, or with Step::Failed to give up.
void invalid(const wchar_t* msg) { session().noteError(std::wstring(msg) + L"\n"); }

// --- LINE -------------------------------------------------------------------------------
class LineCommand : public HostCommand {
 public:
  bool wantsPoint() const override { return true; }
  std::wstring prompt() const override {
    if (!started_) return L"\nSpecify first point: ";
    if (made_.size() >= 2) return L"\nSpecify next point or [Close/Undo]: ";
    return L"\nSpecify next point or [Undo]: ";
  }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    if (t.kind == Token::Kind::Enter) return Step::Done;
    std::wstring w = answerWord(t);
    if (started_ && isKeyword(w, L"U", L"UNDO")) {
      // With no segment left, Undo drops the first point itself and the command asks for a first
      // point again. The stale entry in points_ does no harm, because the next first point
      // replaces the whole vector.
      if (made_.empty()) {
        started_ = false;
        return Step::More;
      }
      eraseEntity(made_.back());
      made_.pop_back();
      points_.pop_back();
      // The corner before the removed segment becomes the start of the next one. After points A,
      // B, C, undo erases line BC and drops C, so drawing goes on from B.
      last_ = points_.back();
      setLastPointUcs(last_);
      return Step::More;
    }
    // Close needs two segments, since closing after one would only retrace it. It draws from the
    // last corner back to points_.front().
    if (started_ && made_.size() >= 2 && isKeyword(w, L"C", L"CLOSE")) {
      add(points_.front());
      return Step::Done;
    }
    AcGePoint3d p;
    if (!answerPoint(t, p)) {
      invalid(L"Invalid point.");
      return Step::More;
    }
    bool tan = t.kind == Token::Kind::TanPick;
    if (!started_) {
      started_ = true;
      last_ = p;
      points_ = {p};
      // A tangent first pick fixes no point yet, because the touching point depends on where the
      // line ends. The circle is kept in firstTan_ and resolved when the second point arrives.
      if (tan && !tanTarget(p, firstTan_)) return Step::Failed;
      firstIsTan_ = tan;
      return Step::More;
    }
    if (tan || firstIsTan_) {
      // A segment tangent to one or two circles: both ends follow from the
      // objects and the picks.
      TangentTarget a, b;
      // An end that is a plain point is wrapped as a target that is not a line, with that point
      // and a trailing 0, so the single tangentLine call covers point to circle, circle to point
      // and circle to circle.
      if (firstIsTan_) a = firstTan_;
      else a = TangentTarget{false, {}, last_, {}, 0};
      if (tan) {
        if (!tanTarget(p, b)) return Step::Failed;
      } else {
        b = TangentTarget{false, {}, p, {}, 0};
      }
      auto ends = tangentLine(a, last_, b, p);
      if (!ends) {
        invalid(L"No tangent line exists.");
        return Step::Failed;
      }
      // The tangent start is now settled, so later segments begin from a fixed point. This stays
      // so if the segment is undone.
      firstIsTan_ = false;
      // The stored corner was just the user's pick. It has to be replaced by the real start of the
      // line before add() runs, because add() draws from last_, and because Close and Undo later
      // read the corner from points_.
      points_.back() = ends->first;
      last_ = ends->first;
      add(ends->second);
      return Step::More;
    }
    add(p);
    return Step::More;
  }

 private:
  // Finds the object under a UCS pick and fills out with its tangent data. Nothing there, an
  // object without tangent data, or a straight line counts as failure: the message is given and
  // out is left untouched.
  static bool tanTarget(const AcGePoint3d& pick, TangentTarget& out) {
    AcDbObjectId id = pickEntity(currentUcs().toWcs(pick));
    auto t = id.isNull() ? std::nullopt : tangentTarget(id);
    if (!t || t->isLine) {
      invalid(L"No tangent found for specified point.");
      return false;
    }
    out = *t;
    return true;
  }
  // Appends a line from last_ to p, turning both from UCS to world coordinates with the UCS in
  // force now. The point is recorded even if the append yields a null id, so the chain goes on
  // from p in that case too.
  void add(const AcGePoint3d& p) {
    Ucs u = currentUcs();
    AcDbObjectId id = appendEntity(new AcDbLine(u.toWcs(last_), u.toWcs(p)));
    if (!id.isNull()) made_.push_back(id);
    points_.push_back(p);
    last_ = p;
    setLastPointUcs(p);
  }
  bool started_ = false;
  bool firstIsTan_ = false;
  TangentTarget firstTan_;
  AcGePoint3d last_;
  std::vector<AcGePoint3d> points_;
  std::vector<AcDbObjectId> made_;
};

// --- CIRCLE -----------------------------------------------------------------------------
class CircleCommand : public HostCommand {
 public:
  bool wantsPoint() const override { return mode_ != Mode::Diameter && mode_ != Mode::Ttr && mode_ != Mode::TtrRadius; }
  std::wstring prompt() const override {
    switch (mode_) {
      case Mode::Start: return L"\nSpecify center point for circle or [3P/2P/Ttr (tan tan radius)]: ";
      case Mode::Radius: {
        double r = SysVars::instance().real(L"CIRCLERAD");
        return L"\nSpecify radius of circle or [Diameter]" + (r > 0 ? L" <" + formatReal(r) + L">" : L"") + L": ";
      }
      case Mode::Diameter: return L"\nSpecify diameter of circle: ";
      case Mode::ThreeP:
        return pts_.empty() ? L"\nSpecify first point on circle: "
               : pts_.size() == 1 ? L"\nSpecify second point on circle: "
                                  : L"\nSpecify third point on circle: ";
      case Mode::TwoP:
        return pts_.empty() ? L"\nSpecify first end point of circle's diameter: "
                            : L"\nSpecify second end point of circle's diameter: ";
      case Mode::Ttr:
        return picks_.empty() ? L"\nSpecify point on object for first tangent of circle: "
                              : L"\nSpecify point on object for second tangent of circle: ";
      case Mode::TtrRadius: {
        double r = SysVars::instance().real(L"CIRCLERAD");
        return L"\nSpecify radius of circle" + (r > 0 ? L" <" + formatReal(r) + L">" : L"") + L": ";
      }
    }
    return L"";
  }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    std::wstring w = answerWord(t);
    switch (mode_) {
      case Mode::Start: {
        if (t.kind == Token::Kind::Enter) return Step::Cancelled;
        if (w == L"3P") {
          mode_ = Mode::ThreeP;
          return Step::More;
        }
        if (w == L"2P") {
          mode_ = Mode::TwoP;
          return Step::More;
        }
        if (isKeyword(w, L"T", L"TTR")) {
          mode_ = Mode::Ttr;
          return Step::More;
        }
        if (!answerPoint(t, center_)) {
          invalid(L"Point or option keyword required.");
          return Step::More;
        }
        mode_ = Mode::Radius;
        return Step::More;
      }
      case Mode::Radius: {
        double r = 0;
        if (t.kind == Token::Kind::Enter) {
          r = SysVars::instance().real(L"CIRCLERAD");
          // Enter takes the radius of the last circle as the default, the value the prompt shows
          // in angle brackets. With no positive value stored there is no default, so the question
          // is repeated.
          if (r <= 0) {
            invalid(L"Requires numeric distance or second point.");
            return Step::More;
          }
          return make(r);
        }
        if (isKeyword(w, L"D", L"DIAMETER")) {
          mode_ = Mode::Diameter;
          return Step::More;
        }
        AcGePoint3d p;
        // The number is tried before the point, so a typed 5 is a radius, while a point gives its
        // distance from the centre. A centre of (0,0) and a point (3,4) give radius 5.
        if (answerReal(t, r)) return make(r);
        if (answerPoint(t, p)) return make((p - center_).length());
        invalid(L"Requires numeric distance or second point.");
        return Step::More;
      }
      case Mode::Diameter: {
        double d = 0;
        AcGePoint3d p;
        if (answerReal(t, d)) return make(d / 2);
        // A point here gives the diameter as its distance from the centre, not the radius: 10
        // units away makes a circle of radius 5.
        if (answerPoint(t, p)) return make((p - center_).length() / 2);
        invalid(L"Requires numeric distance or second point.");
        return Step::More;
      }
      case Mode::Ttr: {
        // A pick on the object: a point, or an entity name with the
        // point that follows it in an (entity point) list.
        AcGePoint3d p;
        AcDbObjectId id;
        // The brackets of an (entity point) list carry no information of their own, so they are
        // skipped and the two values inside are handled as they come.
        if (t.kind == Token::Kind::ListBegin || t.kind == Token::Kind::ListEnd) return Step::More;
        if (t.kind == Token::Kind::EName) {
          ads_name n = {t.name[0], t.name[1]};
          acdbGetObjectId(pendingEntity_, n);
          return Step::More;
        }
        if (!answerPoint(t, p)) {
          invalid(L"Invalid point.");
          return Step::More;
        }
        // An entity named just before the point takes precedence over a search at the picked
        // place. It is cleared straight after, so it cannot be applied to the second pick.
        id = pendingEntity_.isNull() ? pickEntity(currentUcs().toWcs(p)) : pendingEntity_;
        pendingEntity_ = AcDbObjectId();
        auto target = id.isNull() ? std::nullopt : tangentTarget(id);
        if (!target) {
          invalid(L"Circle does not exist.");
          return Step::Failed;
        }
        targets_.push_back(*target);
        // targets_ and picks_ grow together, index for index. The picks are kept because
        // tangentCircle takes them along with the objects and the radius.
        picks_.push_back(p);
        if (picks_.size() == 2) mode_ = Mode::TtrRadius;
        return Step::More;
      }
      case Mode::TtrRadius: {
        double r = SysVars::instance().real(L"CIRCLERAD");
        AcGePoint3d p;
        if (t.kind != Token::Kind::Enter && !answerReal(t, r)) {
          invalid(L"Requires numeric distance or second point.");
          return Step::More;
        }
        auto c = tangentCircle(targets_[0], picks_[0], targets_[1], picks_[1], r);
        if (!c) {
          invalid(L"Circle does not exist.");
          return Step::Failed;
        }
        center_ = *c;
        return make(r);
      }
      case Mode::TwoP:
      case Mode::ThreeP: {
        AcGePoint3d p;
        if (!answerPoint(t, p)) {
          invalid(L"Invalid point.");
          return Step::More;
        }
        pts_.push_back(p);
        if (mode_ == Mode::TwoP && pts_.size() == 2) {
          // The centre is the midpoint of the two ends and the radius half their distance: (0,0)
          // and (6,0) give centre (3,0) and radius 3.
          center_ = pts_[0] + (pts_[1] - pts_[0]) * 0.5;
          return make((pts_[1] - pts_[0]).length() / 2);
        }
        if (mode_ == Mode::ThreeP && pts_.size() == 3) {
          if (!threePointCircle(pts_[0], pts_[1], pts_[2], center_)) {
            invalid(L"Circle does not exist.");
            return Step::Failed;
          }
          return make((pts_[0] - center_).length());
        }
        return Step::More;
      }
    }
    return Step::Failed;
  }

  // Centre of the circle through three points (UCS, in their plane).
  static bool threePointCircle(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c, AcGePoint3d& ctr) {
    AcGeVector3d ab = b - a, ac = c - a;
    AcGeVector3d n = ab.crossProduct(ac);
    double n2 = n.dotProduct(n);
    // n is the cross product of two sides, so its length is twice the triangle's area and drops to
    // zero for collinear or repeated points. The test guards the division by n2 below. The limit
    // is absolute: lengths of n under 1e-10 are refused at any drawing scale.
    if (n2 < 1e-20) return false;
    // The offset from a to the circumcentre. For a (0,0), b (2,0), c (0,2): n is (0,0,4) and n2 is
    // 16; the two products are (0,8) and (8,0), each scaled by 4, and their sum (32,32) times
    // 0.5/16 gives (1,1).
    AcGeVector3d v = (n.crossProduct(ab) * ac.dotProduct(ac) + ac.crossProduct(n) * ab.dotProduct(ab)) * (0.5 / n2);
    ctr = a + v;
    return true;
  }

 private:
  enum class Mode { Start, Radius, Diameter, ThreeP, TwoP, Ttr, TtrRadius };
  Step make(double r) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // isfinite then stops infinity. The answer is More, and mode_ does not change.
    if (!(r > 0) || !std::isfinite(r)) {
      invalid(L"Value must be positive and nonzero.");
      return Step::More;
    }
    Ucs u = currentUcs();
    // The accepted radius becomes the default offered by the next CIRCLE. The centre is converted
    // to world coordinates and the UCS z direction serves as the circle's normal.
    SysVars::instance().setReal(L"CIRCLERAD", r);
    appendEntity(new AcDbCircle(u.toWcs(center_), u.zdir(), r));
    return Step::Done;
  }
  Mode mode_ = Mode::Start;
  AcGePoint3d center_;
  std::vector<AcGePoint3d> pts_;
  std::vector<AcGePoint3d> picks_;
  std::vector<TangentTarget> targets_;
  AcDbObjectId pendingEntity_;
};

// --- ARC (three points, or centre start end) -------------------------------------------------
class ArcCommand : public HostCommand {
 public:
  bool wantsPoint() const override { return true; }
  std::wstring prompt() const override {
    if (centerMode_) {
      if (pts_.empty()) return L"\nSpecify center point of arc: ";
      if (pts_.size() == 1) return L"\nSpecify start point of arc: ";
      return L"\nSpecify end point of arc (hold Ctrl to switch direction): ";
    }
    if (pts_.empty()) return L"\nSpecify start point of arc or [Center]: ";
    if (pts_.size() == 1) return L"\nSpecify second point of arc or [Center/End]: ";
    return L"\nSpecify end point of arc: ";
  }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    // Enter before any point ends the command; after that it is ignored and the same question
    // comes again.
    if (t.kind == Token::Kind::Enter) return pts_.empty() ? Step::Cancelled : Step::More;
    std::wstring w = answerWord(t);
    if (!centerMode_ && pts_.empty() && isKeyword(w, L"C", L"CENTER")) {
      centerMode_ = true;
      return Step::More;
    }
    AcGePoint3d p;
    if (!answerPoint(t, p)) {
      invalid(L"Invalid point.");
      return Step::More;
    }
    pts_.push_back(p);
    if (pts_.size() < 3) return Step::More;
    Ucs u = currentUcs();
    AcGePoint3d c;
    double r, a0, a1;
    if (centerMode_) {
      // The radius comes from the start point alone; the end point supplies just a direction. The
      // arc runs counter-clockwise from start to end. Centre (0,0), start (1,0) and end pick (0,5)
      // give a quarter arc of radius 1 that stops at (0,1).
      c = pts_[0];
      r = (pts_[1] - c).length();
      a0 = std::atan2(pts_[1].y - c.y, pts_[1].x - c.x);
      a1 = std::atan2(pts_[2].y - c.y, pts_[2].x - c.x);
    } else {
      if (!CircleCommand::threePointCircle(pts_[0], pts_[1], pts_[2], c)) {
        invalid(L"Arc does not exist.");
        return Step::Failed;
      }
      r = (pts_[0] - c).length();
      double s = std::atan2(pts_[0].y - c.y, pts_[0].x - c.x);
      double m = std::atan2(pts_[1].y - c.y, pts_[1].x - c.x);
      double e = std::atan2(pts_[2].y - c.y, pts_[2].x - c.x);
      // Brings an angle into one positive turn, needed because fmod keeps the sign of its
      // argument: -90 degrees becomes 270.
      auto norm = [](double a) {
        a = std::fmod(a, 2 * kPi);
        return a < 0 ? a + 2 * kPi : a;
      };
      // Counter-clockwise from start to end through the middle point, else
      // the other way round.
      if (norm(m - s) < norm(e - s)) {
        a0 = s;
        a1 = e;
      } else {
        a0 = e;
        a1 = s;
      }
    }
    // Catches a start point placed on the centre, which leaves no radius and no direction to
    // measure from.
    if (!(r > 0)) {
      invalid(L"Arc does not exist.");
      return Step::Failed;
    }
    // Angles are measured in the UCS plane; the arc's reference axis follows
    // from the UCS normal, so convert through world points.
    AcGeVector3d n = u.zdir();
    AcGePoint3d cw = u.toWcs(c);
    AcGePoint3d sw = u.toWcs(AcGePoint3d(c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.z));
    AcGePoint3d ew = u.toWcs(AcGePoint3d(c.x + r * std::cos(a1), c.y + r * std::sin(a1), c.z));
    // The half-circle angles are placeholders. With the start at angle 0, getStartPoint below
    // returns a point on the arc's own reference axis, and the real angles are set once that axis
    // is known.
    auto* arc = new AcDbArc(cw, n, r, 0, kPi);
    // Angles of the arc are measured from its own reference axis (from
    // the normal); take that axis from the arc's start point at angle 0.
    AcGePoint3d ref;
    arc->getStartPoint(ref);
    AcGeVector3d xAxis = (ref - cw).normal();
    AcGeVector3d yAxis = n.crossProduct(xAxis);
    // Angle of a world point about the centre, measured from the arc's reference axis. yAxis is
    // the normal crossed with xAxis, so angles grow counter-clockwise seen against the normal, the
    // same sense as in the UCS plane.
    auto ang = [&](const AcGePoint3d& p) { return std::atan2((p - cw).dotProduct(yAxis), (p - cw).dotProduct(xAxis)); };
    arc->setStartAngle(ang(sw));
    arc->setEndAngle(ang(ew));
    appendEntity(arc);
    // Stores the third point as picked, which in centre mode need not lie on the arc.
    setLastPointUcs(pts_.back());
    return Step::Done;
  }

 private:
  bool centerMode_ = false;
  std::vector<AcGePoint3d> pts_;
};

// --- ERASE ------------------------------------------------------------------------------
class EraseCommand : public HostCommand {
 public:
  Step start() override {
    auto pf = pickfirst();
    if (!pf.empty()) {
      // Noun-verb: the pick-first set is erased at once.
      for (const auto& id : pf) eraseEntity(id);
      clearPickfirst();
      return Step::Done;
    }
    return Step::More;
  }
  std::wstring prompt() const override { return sel_.prompt(); }
  Step feed(const Token& t) override {
    switch (sel_.feed(t)) {
      case SelectionCollector::State::More: return Step::More;
      case SelectionCollector::State::Cancelled: return Step::Cancelled;
      case SelectionCollector::State::Done: break;
    }
    // The ids are stored as the previous selection before the erasing starts.
    previousSelection() = sel_.ids();
    for (const auto& id : sel_.ids()) eraseEntity(id);
    return Step::Done;
  }

 private:
  SelectionCollector sel_;
};

// --- U / UNDO / REDO -------------------------------------------------------------------------
// Takes back one step and names the command it belonged to.
bool undoOne() {
  if (!undoSteps(1)) return false;
  DocState& ds = session().doc();
  if (!ds.undoNames.empty()) {
    session().output(ds.undoNames.back() + L"\n");
    ds.redoNames.push_back(ds.undoNames.back());
    ds.undoNames.pop_back();
  }
  return true;
}

class UCommand : public HostCommand {
 public:
  std::wstring prompt() const override { return L""; }
  Step start() override {
    if (!undoOne()) session().output(L"Everything has been undone\n");
    return Step::Done;
  }
  Step feed(const Token&) override { return Step::Done; }
};

class UndoCommand : public HostCommand {
 public:
  std::wstring prompt() const override {
    return L"\nEnter the number of operations to undo or [Auto/Control/BEgin/End/Mark/Back] <1>: ";
  }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    long n = 1;
    std::wstring w = answerWord(t);
    if (t.kind == Token::Kind::Enter) n = 1;
    else if (isKeyword(w, L"BE", L"BEGIN") || isKeyword(w, L"E", L"END") || isKeyword(w, L"M", L"MARK") ||
             isKeyword(w, L"A", L"AUTO") || isKeyword(w, L"C", L"CONTROL"))
      return Step::Done;
    else if (isKeyword(w, L"B", L"BACK")) n = 1 << 20;
    else if (!answerInt(t, n) || n <= 0) {
      invalid(L"Requires a positive integer.");
      return Step::More;
    }
    // The count is tested before each step, so no more than n are taken. Asking for 5 with 3
    // available undoes those 3, stops at the failed fourth try and then prints the message.
    int done = 0;
    while (done < n && undoOne()) ++done;
    if (done < n) session().output(L"Everything has been undone\n");
    return Step::Done;
  }
};

// The mirror of undoOne: one step is redone and its name moves back to undoNames, so a following U
// reports the same command again.
class RedoCommand : public HostCommand {
 public:
  std::wstring prompt() const override { return L""; }
  Step start() override {
    if (!redoSteps(1)) {
      session().output(L"Nothing to redo\n");
      return Step::Done;
    }
    DocState& ds = session().doc();
    if (!ds.redoNames.empty()) {
      session().output(ds.redoNames.back() + L"\n");
      ds.undoNames.push_back(ds.redoNames.back());
      ds.redoNames.pop_back();
    }
    return Step::Done;
  }
  Step feed(const Token&) override { return Step::Done; }
};

// --- SETVAR -----------------------------------------------------------------------------
class SetvarCommand : public HostCommand {
 public:
  std::wstring prompt() const override {
    if (name_.empty()) return L"\nEnter variable name or [?]: ";
    return L"\nEnter new value for " + name_ + L" <" + current() + L">: ";
  }
  // Blanks belong to the answer only while the value of a string variable is being asked for;
  // elsewhere they keep their usual role.
  bool blanksAllowed() const override { return !name_.empty() && def_ && def_->type == VarType::Str; }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    if (name_.empty()) {
      if (t.kind == Token::Kind::Enter) return Step::Done;
      std::wstring w = answerWord(t);
      def_ = SysVars::instance().find(w);
      if (!def_) {
        invalid(L"Unknown variable name.  Type SETVAR ? for a list of variables.");
        return Step::Failed;
      }
      name_ = def_->name;
      // A read-only variable is shown and the command ends, without asking for a value.
      if (def_->readOnly) {
        session().output(name_ + L" = " + current() + L" (read only)\n");
        return Step::Done;
      }
      return Step::More;
    }
    // Enter keeps the present value.
    if (t.kind == Token::Kind::Enter) return Step::Done;
    resbuf rb{};
    AcGePoint3d p;
    double r;
    long i;
    switch (def_->type) {
      case VarType::Short:
        if (!answerInt(t, i)) return bad();
        rb.restype = RTSHORT;
        rb.resval.rint = static_cast<short>(i);
        // The test looks at the long value, not at the narrowed one, which by then may have
        // wrapped: 40000 would have become -25536. Returning here keeps such a value from reaching
        // set().
        if (i < -32768 || i > 32767) return bad();
        break;
      case VarType::Real:
        if (!answerReal(t, r)) return bad();
        rb.restype = RTREAL;
        rb.resval.rreal = r;
        break;
      case VarType::Str:
        rb.restype = RTSTR;
        text_ = t.kind == Token::Kind::Text ? t.text : tokenText(t);
        // rb points into text_'s own buffer, so text_ must stay alive and unchanged until set()
        // has run.
        rb.resval.rstring = text_.data();
        break;
      case VarType::Point2d:
      case VarType::Point3d:
        if (!answerPoint(t, p)) return bad();
        rb.restype = RT3DPOINT;
        rb.resval.rpoint[0] = p.x, rb.resval.rpoint[1] = p.y, rb.resval.rpoint[2] = p.z;
        break;
    }
    // set() can still refuse a value of the right type. That is treated like a malformed answer,
    // and the value is asked for again.
    if (SysVars::instance().set(name_, &rb) != RTNORM) return bad();
    return Step::Done;
  }

 private:
  Step bad() {
    invalid(L"Invalid value.");
    return Step::More;
  }
  // Formats the value by the variable's type, for the prompt and the read-only display. It needs
  // def_ and name_ to be set already.
  std::wstring current() const {
    SysValue v = SysVars::instance().value(name_);
    switch (def_->type) {
      case VarType::Short: return std::to_wstring(v.i);
      case VarType::Real: return formatReal(v.r);
      case VarType::Str: return L"\"" + v.s + L"\"";
      case VarType::Point2d: return formatReal(v.p.x) + L"," + formatReal(v.p.y);
      case VarType::Point3d: return formatReal(v.p.x) + L"," + formatReal(v.p.y) + L"," + formatReal(v.p.z);
    }
    return L"";
  }
  std::wstring name_;
  std::wstring text_;
  const SysVarDef* def_ = nullptr;
};

// --- ARX ----------------------------------------------------------------------------------
class ArxCommand : public HostCommand {
 public:
  std::wstring prompt() const override {
    if (op_ == 0) return L"\nEnter an option [?/Load/Unload]: ";
    return op_ == 1 ? L"\nEnter ARX/DBX file name to load: " : L"\nEnter ARX/DBX file name to unload: ";
  }
  // File names may contain blanks, so these are let through once an option has been chosen.
  bool blanksAllowed() const override { return op_ != 0; }
  Step feed(const Token& t) override {
    if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
    if (op_ == 0) {
      std::wstring w = answerWord(t);
      if (w == L"?") {
        for (const auto& n : acrxDynamicLinker->loadedAppNames()) session().output(n + L"\n");
        return Step::Done;
      }
      if (isKeyword(w, L"L", L"LOAD")) op_ = 1;
      else if (isKeyword(w, L"U", L"UNLOAD")) op_ = 2;
      else if (t.kind == Token::Kind::Enter) return Step::Done;
      else invalid(L"Invalid option keyword.");
      return Step::More;
    }
    if (t.kind == Token::Kind::Enter) return Step::Done;
    std::wstring name = tokenText(t);
    // Removes one pair of enclosing quotes. The size test matters for a lone quote character,
    // which is both first and last and is left as it is.
    if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"') name = name.substr(1, name.size() - 2);
    if (op_ == 1) {
      if (!acrxDynamicLinker->loadModule(name, true)) {
        session().noteError(L"");
        return Step::Failed;
      }
    } else if (!acrxDynamicLinker->unloadModule(name)) {
      session().output(L"\n" + name + L" cannot be unloaded: " + fromUtf8(acrxDynamicLinker->lastError()) + L"\n");
      return Step::Failed;
    } else {
      session().output(L"\n" + name + L" unloaded.\n");
    }
    return Step::Done;
  }

 private:
  int op_ = 0;
};

// Commands that do their whole job at start.
class ImmediateCommand : public HostCommand {
 public:
  explicit ImmediateCommand(std::function<Step()> f) : f_(std::move(f)) {}
  std::wstring prompt() const override { return L""; }
  Step start() override { return f_(); }
  Step feed(const Token&) override { return Step::Done; }

 private:
  std::function<Step()> f_;
};

// Makes a new T for each call, so a run of the command begins with the members' initial values and
// nothing carries over from an earlier run.
template <typename T>
HostCommandFactory factory() {
  return [] { return std::make_unique<T>(); };
}

HostCommandFactory immediate(std::function<Step()> f) {
  // f is captured by value and copied into each command made, so neither the factory nor the
  // command depends on the caller's object.
  return [f] { return std::make_unique<ImmediateCommand>(f); };
}

}  // namespace

void registerHostCommand(const std::wstring& name, HostCommandFactory make, bool transparent, int flags,
                         bool ownUndo) {
  // The name is stored in upper case both as key and in the entry. Registering a name again
  // replaces the earlier definition, so the last registration wins.
  table()[upper(name)] = HostCommandDef{upper(name), std::move(make), transparent, flags, ownUndo};
}

// Expects a name already in upper case; a lower-case one is not found and gives null. Map entries
// do not move when others are added, so the pointer stays valid, though registering the same name
// again changes what it points to.
const HostCommandDef* findHostCommand(const std::wstring& upperName) {
  auto it = table().find(upperName);
  return it == table().end() ? nullptr : &it->second;
}

std::vector<std::wstring> hostCommandNames() {
  std::vector<std::wstring> out;
  for (const auto& [n, d] : table()) out.push_back(n);
  return out;
}

// Declared outside the unnamed namespace, so that these names can link to definitions in other
// source files.
void registerViewCommands();
void registerFileCommands();
void registerInsertCommands();
void registerEditCommands();
void registerTextCommands();
void registerBlockCommands();
void registerOffsetCommand();
void registerCornerCommands();
void registerDisplayCommands();
void registerAttributeCommands();
void registerChangeCommands();
void registerAttextCommand();
void registerPeditCommand();
void registerShellCommand();

void registerBuiltinHostCommands() {
  registerHostCommand(L"LINE", factory<LineCommand>());
  registerHostCommand(L"CIRCLE", factory<CircleCommand>());
  registerHostCommand(L"ARC", factory<ArcCommand>());
  registerHostCommand(L"ERASE", factory<EraseCommand>(), false, ACRX_CMD_USEPICKSET);
  // U, UNDO and REDO pass true for ownUndo, since they move through the undo history themselves.
  registerHostCommand(L"U", factory<UCommand>(), false, 0, true);
  registerHostCommand(L"UNDO", factory<UndoCommand>(), false, 0, true);
  registerHostCommand(L"REDO", factory<RedoCommand>(), false, 0, true);
  registerHostCommand(L"SETVAR", factory<SetvarCommand>(), true);
  registerHostCommand(L"ARX", factory<ArxCommand>());
  registerHostCommand(L"OPTIONS", immediate([] { return Step::Done; }), true);
  registerHostCommand(L"QUIT", immediate([] {
                        session().requestQuit();
                        return Step::Done;
                      }));
  registerHostCommand(L"EXIT", immediate([] {
                        session().requestQuit();
                        return Step::Done;
                      }));
  // These run after the registrations above, so a name registered again here would replace the
  // entry made above.
  registerViewCommands();
  registerFileCommands();
  registerInsertCommands();
  registerEditCommands();
  registerTextCommands();
  registerBlockCommands();
  registerOffsetCommand();
  registerCornerCommands();
  registerDisplayCommands();
  registerAttributeCommands();
  registerChangeCommands();
  registerAttextCommand();
  registerPeditCommand();
  registerShellCommand();
}

}  // namespace ed
