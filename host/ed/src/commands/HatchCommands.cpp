// BOUNDARY, BHATCH, HATCHEDIT and MASSPROP in their command-line forms:
// boundaries traced around internal points (regions or closed polylines),
// associative hatches over traced or selected boundaries, hatch editing
// (also of the carrier block references that carry the "ACAD" hatch data)
// and the mass properties of regions with their report file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "db/AcDbBlockReference.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHatch.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbRegion.h"
#include "db/Boundary.h"
#include "db/HatchPatternFile.h"
#include "db/resbuf.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"
#include "win/TextCodec.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

// Printed when positiveAnswer refuses a number and when makeHatch finds that the pattern's values
// were not accepted by the hatch.
constexpr const wchar_t* kNotPositive = L"Value must be positive and nonzero.";
// Printed when a hatch cannot be evaluated: makeHatch then drops the new hatch, while HATCHEDIT
// prints it and leaves the edited one in place.
constexpr const wchar_t* kTooDense = L"Hatch spacing too dense, or dash size too small for object's extents.";

// A null id when there is no working database.
AcDbObjectId currentSpace() {
    AcDbDatabase* db = workingDb();
    return db ? db->currentSpaceId() : AcDbObjectId();
}

// A positive, finite real answer; Enter keeps `v`.
bool positiveAnswer(const Token& t, double& v) {
    // Enter succeeds without touching `v`, so the caller moves on to its next stage with the value
    // that the prompt showed as its default.
    if (t.kind == Token::Kind::Enter) return true;
    double x = 0;
    // Written as !(x > 0.0) so that a NaN is refused along with zero and negative numbers;
    // isfinite then stops infinity. `v` is assigned after these tests, so a refused answer leaves
    // the old default to be shown again.
    if (!answerReal(t, x) || !(x > 0.0) || !std::isfinite(x)) {
        print(std::wstring(L"\n") + kNotPositive + L"\n");
        return false;
    }
    v = x;
    return true;
}

// An angle answer in degrees (Enter keeps `radians`).
bool angleAnswer(const Token& t, double& radians) {
    // Unlike positiveAnswer this prints nothing on refusal; the callers give their own message. An
    // answer of 45 is stored as 0.785398 radians.
    if (t.kind == Token::Kind::Enter) return true;
    double d = 0;
    if (!answerReal(t, d) || !std::isfinite(d)) return false;
    radians = d * AcGe::kPi / 180.0;
    return true;
}

// Rounds to six decimals before formatting, so that the trip through radians does not show in a
// prompt: 29.9999999999 comes out as 30.
std::wstring degrees(double radians) {
    return formatReal(std::round(radians * 180.0 / AcGe::kPi * 1e6) / 1e6);
}

// The plane boundaries are traced in: the current UCS's XY plane, in the
// coordinates an entity with the UCS's normal keeps (arbitrary-axis rule).
struct TracingPlane {
    AcGeVector3d normal = AcGeVector3d::kZAxis;
    AcGeMatrix3d toPlane; // world into the plane's coordinates

    static TracingPlane ofUcs() {
        // Takes nothing but the Z direction from the UCS. A UCS that is moved, or turned about its
        // own Z axis, therefore gives the same plane coordinates; the turn and the origin come in
        // later, through ucsAngleIn and makeHatch. Tracing and the created entities must use the
        // same normal, since the 2D points mean nothing without it.
        TracingPlane p;
        p.normal = currentUcs().zdir();
        p.toPlane.setToWorldToPlane(p.normal);
        return p;
    }
    // The z of the result is the height of the point along the plane's normal, which serves as the
    // elevation when the traced curves give none.
    AcGePoint3d of(const AcGePoint3d& wcs) const { return toPlane * wcs; }
};

// The height of a traced boundary's plane: that of the curves its outer
// loop is made of, else that of the point picked.
double boundaryElevation(const cvdb::Boundary& b, double picked) {
    // A loop without a height of its own carries a non-finite elevation, which must not reach
    // setElevation.
    return std::isfinite(b.outer.elevation) ? b.outer.elevation : picked;
}

// Needs one bulge for each point: bulges[i] belongs to the segment that leaves pts[i], and the
// last one to the segment that closes the loop. The points are plane coordinates, so the normal
// and elevation must be those the loop was traced with. The result is the id from appendEntity,
// which trace() tests for null before counting.
AcDbObjectId appendPolyline(const cvdb::BoundaryLoop& loop, const AcGeVector3d& normal, double elevation) {
    auto* pl = new AcDbPolyline(static_cast<unsigned>(loop.pts.size()));
    for (size_t i = 0; i < loop.pts.size(); ++i)
        pl->addVertexAt(static_cast<unsigned>(i), loop.pts[i], loop.bulges[i]);
    pl->setClosed(true);
    pl->setNormal(normal);
    pl->setElevation(elevation);
    return appendEntity(pl);
}

// Builds the region from a temporary polyline that never enters the database. `curves` holds a
// plain pointer to this local object, so it has to stay alive until createFromCurves has returned.
AcDbObjectId appendRegion(const cvdb::BoundaryLoop& loop, const AcGeVector3d& normal, double elevation) {
    AcDbPolyline pl(static_cast<unsigned>(loop.pts.size()));
    for (size_t i = 0; i < loop.pts.size(); ++i)
        pl.addVertexAt(static_cast<unsigned>(i), loop.pts[i], loop.bulges[i]);
    pl.setClosed(true);
    pl.setNormal(normal);
    pl.setElevation(elevation);
    AcDbVoidPtrArray curves, regions;
    curves.append(&pl);
    // No region means a null id, which BoundaryCommand::trace leaves out of its count.
    if (AcDbRegion::createFromCurves(curves, regions) != Acad::eOk || regions.isEmpty())
        return AcDbObjectId();
    // The caller owns the regions that createFromCurves returns. One loop is wanted as one region,
    // so the first is kept and the others are deleted here, or they would leak.
    for (int i = 1; i < regions.length(); ++i)
        delete static_cast<AcDbRegion*>(regions[i]);
    auto* region = static_cast<AcDbRegion*>(regions[0]);
    // Elliptical edges exactly (those of a loop in the world's plane).
    if (normal == AcGeVector3d::kZAxis && elevation == 0.0) cvdb::setRegionEdges(region, loop);
    return appendEntity(region);
}

// The boundary around a point (in the plane's coordinates): among the
// visible curves of the current space, or among the boundary set the user chose.
bool traceAround(const AcGePoint3d& at, const TracingPlane& plane, bool islands,
                 const std::vector<AcDbObjectId>* set, cvdb::Boundary& b) {
    // The trace is purely two-dimensional: the height of the point is dropped here, and callers
    // that need it keep `at` for boundaryElevation.
    const AcGePoint2d pt(at.x, at.y);
    const cvdb::BoundaryStatus s =
        set ? cvdb::traceBoundaryAmong(*set, pt, islands, b, plane.normal)
            : cvdb::traceBoundary(currentSpace(), pt, islands, b, nullptr, plane.normal);
    // Every status other than kFound is treated alike, and the callers print one message for it.
    // `b` is to be used only after true.
    return s == cvdb::BoundaryStatus::kFound;
}

// The ray-casting answers (the stand-in finds the smallest loop around the
// point, which is what every ray finds where the loop is closed).
bool isHatch(const AcDbObjectId& id) {
    // An id that cannot be opened counts as no hatch. The entity is closed again before returning,
    // because HATCHEDIT uses this as a pick filter and opens the chosen entity itself afterwards.
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
    const bool hatch = AcDbHatch::cast(ent) != nullptr;
    ent->close();
    return hatch;
}

// The four signed axes have to match as whole words, while Nearest and Angle also go through
// isKeyword with their one-letter forms.
bool isRayKeyword(const std::wstring& w) {
    return isKeyword(w, L"N", L"NEAREST") || w == L"+X" || w == L"-X" || w == L"+Y" || w == L"-Y" ||
           isKeyword(w, L"A", L"ANGLE");
}

// A Yes/No answer; Enter keeps `flag`. False for any other answer.
bool yesNoAnswer(const Token& t, const std::wstring& w, bool& flag) {
    // `flag` changes on a recognised word alone, so after a refusal the repeated prompt still
    // shows the former default.
    if (isKeyword(w, L"Y", L"YES"))
        flag = true;
    else if (isKeyword(w, L"N", L"NO"))
        flag = false;
    else if (t.kind != Token::Kind::Enter)
        return false;
    return true;
}

// The hatching styles' prompt of BHATCH and HATCHEDIT.
constexpr const wchar_t* kStylePrompt = L"\nEnter hatching style [Ignore/Outer/Normal] <Normal>: ";

// An answer to kStylePrompt (Enter is Normal); false for any other answer.
bool styleAnswer(const Token& t, const std::wstring& w, AcDbHatch::HatchStyle& style) {
    // Enter sets Normal whatever the style was before, unlike yesNoAnswer, where Enter keeps the
    // value. On a false return `style` is untouched, and HATCHEDIT relies on that to keep the
    // hatch's style after an unknown word.
    if (isKeyword(w, L"I", L"IGNORE"))
        style = AcDbHatch::kIgnore;
    else if (isKeyword(w, L"O", L"OUTER"))
        style = AcDbHatch::kOuter;
    else if (isKeyword(w, L"N", L"NORMAL") || t.kind == Token::Kind::Enter)
        style = AcDbHatch::kNormal;
    else
        return false;
    return true;
}

// What BOUNDARY and BHATCH share: their advanced options, a menu from which
// each answer leads to an option and back. Two options are the same in both,
// the candidate set (everything visible in the current space, or a new
// selection) and the island detection, which the tracing around a point
// uses; the command's own options have stages of the command, from which it
// comes back to the menu with toMenu(). Enter at the menu leaves it. While
// the options are asked, the command's own stages wait.
class TracingCommand : public CommandBase {
public:
    // This method, prompt() and feed() are final so that a derived command cannot bypass the
    // switch between options and stages. The test of inOptions() matters here because the
    // command's stage is usually still Point while the menu is open, and the menu wants a word,
    // not a point.
    bool wantsPoint() const final { return !inOptions() && atPoint(); }
    std::wstring prompt() const final { return inOptions() ? optionsPrompt() : stagePrompt(); }
    // Cancel is handled once for both sides, so neither feedOptions nor feedStage has to expect
    // it.
    Step feed(const Token& t) final {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        return inOptions() ? feedOptions(t, w) : feedStage(t, w);
    }

protected:
    // Keeps the pointer, not a copy of the text: pass a string literal or something else that
    // outlives the command.
    explicit TracingCommand(const wchar_t* menuPrompt) : m_menuPrompt(menuPrompt) {}

    // The command's own stages: whether it asks for a point, its prompt and
    // an answer (`w` the answer's word).
    virtual bool atPoint() const = 0;
    virtual std::wstring stagePrompt() const = 0;
    virtual Step feedStage(const Token& t, const std::wstring& w) = 0;
    // A word at the menu that names neither shared option: true when it is
    // one of the command's own (the command has gone to its stage).
    virtual bool ownOption(const std::wstring& w) = 0;
    // After the island answer: back to the menu, unless the command asks more.
    virtual void islandsAnswered() { toMenu(); }

    // Passes the chosen set when m_useSet is on, else null, which traceAround takes as the whole
    // current space. The flag decides, not the contents of m_set, which may still hold an earlier
    // choice.
    bool traceAt(const AcGePoint3d& at, const TracingPlane& plane, cvdb::Boundary& b) const {
        return traceAround(at, plane, m_islands, m_useSet ? &m_set : nullptr, b);
    }
    void toMenu() { m_options = Options::Menu; }

    // Shared by the candidate set option and by BHATCH's own object selection. Whoever finishes a
    // selection must replace it with a fresh collector, or the next one would begin with the old
    // objects.
    SelectionCollector m_sel;
    // Read by traceAt for each point. BOUNDARY asks for ray casting when it is off, and BHATCH
    // overwrites it whenever a hatching style is answered.
    bool m_islands = true;

private:
    // Off means that answers go to the command's own stages; with any other value they go to
    // feedOptions.
    enum class Options { Off, Menu, BoundarySet, SelectSet, Islands };

    // Whether the answer goes to the shared options (the menu, or one of the
    // two shared options).
    bool inOptions() const { return m_options != Options::Off; }

    std::wstring optionsPrompt() const {
        switch (m_options) {
        case Options::Menu:
            return m_menuPrompt;
        case Options::BoundarySet:
            return L"\nSpecify candidate set for boundary [New/Everything] <Everything>: ";
        case Options::SelectSet:
            return m_sel.prompt();
        case Options::Islands:
            return std::wstring(L"\nDo you want island detection? [Yes/No] <") + (m_islands ? L"Y" : L"N") +
                   L">: ";
        case Options::Off:
            break;
        }
        return L"";
    }

    Step feedOptions(const Token& t, const std::wstring& w) {
        switch (m_options) {
        // The two shared options are tried before the command's own, so a derived command cannot
        // reuse B or I. When ownOption accepts a word it has already set the command's stage, and
        // switching the options off lets the next answer reach feedStage. An unknown word leaves
        // the menu open.
        case Options::Menu:
            if (t.kind == Token::Kind::Enter)
                m_options = Options::Off;
            else if (isKeyword(w, L"B", L"BOUNDARY"))
                m_options = Options::BoundarySet;
            else if (isKeyword(w, L"I", L"ISLAND"))
                m_options = Options::Islands;
            else if (ownOption(w))
                m_options = Options::Off;
            else
                invalid(L"Invalid option keyword.");
            return Step::More;
        case Options::BoundarySet:
            // Starts from an empty collector. m_useSet and m_set stay as they are until the
            // selection is finished and holds something.
            if (isKeyword(w, L"N", L"NEW")) {
                m_sel = SelectionCollector();
                m_options = Options::SelectSet;
            } else if (t.kind != Token::Kind::Enter && !isKeyword(w, L"E", L"EVERYTHING")) {
                invalid(L"Invalid option keyword.");
            } else {
                m_useSet = false; // everything visible in the current space
                m_options = Options::Menu;
            }
            return Step::More;
        // Until the selection is complete, selectionDone returns false and its step is passed on,
        // so the same stage gets the next answer.
        case Options::SelectSet: {
            // An empty selection keeps the set there was.
            if (Step s; !selectionDone(m_sel, t, s)) return s;
            if (!m_sel.ids().empty()) {
                m_set = m_sel.ids();
                m_useSet = true;
            }
            m_sel = SelectionCollector();
            m_options = Options::Menu;
            return Step::More;
        }
        case Options::Islands:
            if (!yesNoAnswer(t, w, m_islands)) {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            // Off has to be set before the hook runs: islandsAnswered may call toMenu(), and
            // setting Off afterwards would undo that.
            m_options = Options::Off;
            islandsAnswered();
            return Step::More;
        case Options::Off:
            break;
        }
        // Reached only for Off, which feed() does not send here.
        return Step::Failed;
    }

    const wchar_t* m_menuPrompt;
    Options m_options = Options::Off;
    std::vector<AcDbObjectId> m_set; // the candidate set chosen, when m_useSet
    bool m_useSet = false;
};

// ------------------------------------------------------------------ BOUNDARY

class BoundaryCommand : public TracingCommand {
public:
    BoundaryCommand() : TracingCommand(L"\nEnter an option [Boundary set/Island detection/Object type]: ") {}

protected:
    bool atPoint() const override { return m_stage == Stage::Point; }
    std::wstring stagePrompt() const override {
        switch (m_stage) {
        case Stage::Point:
            return L"\nSpecify internal point or [Advanced options]: ";
        case Stage::RayCasting:
            return L"\nEnter type of ray casting [Nearest/+X/-X/+Y/-Y/Angle] <Nearest>: ";
        case Stage::RayAngle:
            return L"\nSpecify ray casting angle <0>: ";
        case Stage::ObjectType:
            return std::wstring(L"\nEnter type of boundary object [Region/Polyline] <") +
                   (m_regions ? L"Region" : L"Polyline") + L">: ";
        }
        return L"";
    }
    // Each point is traced and its objects are made at once, so Enter has nothing left to create:
    // it reports the total and ends the command. The word for Advanced is tested before the answer
    // is read as a point.
    Step feedStage(const Token& t, const std::wstring& w) override {
        switch (m_stage) {
        case Stage::Point: {
            if (t.kind == Token::Kind::Enter) {
                if (m_made > 0)
                    print(L"\nBOUNDARY created " + std::to_wstring(m_made) +
                          (m_regions ? (m_made == 1 ? L" region" : L" regions")
                                     : (m_made == 1 ? L" polyline" : L" polylines")) +
                          L"\n");
                return Step::Done;
            }
            if (isKeyword(w, L"A", L"ADVANCED")) {
                toMenu();
                return Step::More;
            }
            AcGePoint3d p;
            // The point comes in UCS coordinates; trace() expects world coordinates, hence the
            // conversion below.
            if (!answerPoint(t, p)) {
                invalid(L"Point or option keyword required.");
                return Step::More;
            }
            trace(currentUcs().toWcs(p));
            return Step::More;
        }
        case Stage::RayCasting:
            if (t.kind != Token::Kind::Enter && !isRayKeyword(w)) {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            if (isKeyword(w, L"A", L"ANGLE"))
                m_stage = Stage::RayAngle;
            else
                backToMenu();
            return Step::More;
        case Stage::RayAngle: {
            double a = 0;
            if (t.kind != Token::Kind::Enter && !angleAnswer(t, a)) {
                invalid(L"Requires a valid angle.");
                return Step::More;
            }
            backToMenu();
            return Step::More;
        }
        // Enter takes the empty branch and keeps the current type. Objects already made are not
        // converted; the type applies to the points picked from here on.
        case Stage::ObjectType:
            if (t.kind == Token::Kind::Enter) {
            } else if (isKeyword(w, L"R", L"REGION")) {
                m_regions = true;
            } else if (isKeyword(w, L"P", L"POLYLINE")) {
                m_regions = false;
            } else {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            backToMenu();
            return Step::More;
        }
        return Step::Failed;
    }
    // Sets the stage only. feedOptions switches the options off when this returns true, and
    // backToMenu() opens the menu again after the answer.
    bool ownOption(const std::wstring& w) override {
        if (!isKeyword(w, L"O", L"OBJECT")) return false;
        m_stage = Stage::ObjectType;
        return true;
    }
    // Without island detection the ray casting is asked for.
    void islandsAnswered() override {
        // feedOptions has already switched the options off, so with detection off the next answer
        // goes straight to the RayCasting stage; with it on, the menu has to be opened again.
        if (m_islands)
            toMenu();
        else
            m_stage = Stage::RayCasting;
    }

private:
    enum class Stage { Point, RayCasting, RayAngle, ObjectType };

    // The stage goes back to Point before the menu opens, so that Enter at the menu lands at the
    // point prompt and not in the option just answered.
    void backToMenu() {
        m_stage = Stage::Point;
        toMenu();
    }

    // Makes the objects for one picked point. The plane is taken from the UCS at the time of this
    // pick, and the outer loop and its islands are all placed at one elevation.
    void trace(const AcGePoint3d& wcs) {
        const TracingPlane plane = TracingPlane::ofUcs();
        const AcGePoint3d at = plane.of(wcs);
        cvdb::Boundary b;
        if (!traceAt(at, plane, b)) {
            print(L"\nBoundary definition error: no boundary found around the point.\n");
            return;
        }
        // Texts are kept clear of hatches only: a boundary does not go round them.
        std::vector<const cvdb::BoundaryLoop*> loops{&b.outer};
        // The list holds pointers into `b`, which must therefore stay alive and unchanged until
        // the objects are made. The outer loop comes first.
        for (const cvdb::BoundaryLoop& l : b.islands)
            if (!l.textBox) loops.push_back(&l);
        const double elevation = boundaryElevation(b, at.z);
        for (const cvdb::BoundaryLoop* l : loops)
            if (!(m_regions ? appendRegion(*l, plane.normal, elevation)
                            : appendPolyline(*l, plane.normal, elevation))
                     .isNull())
                ++m_made;
        // Counts the loops found, while m_made counts objects that were really appended. With an
        // outer loop, one island and one text box this prints "2 loops extracted", and m_made
        // grows by 2 if both appends succeed.
        print(L"\n" + std::to_wstring(loops.size()) + (loops.size() == 1 ? L" loop" : L" loops") +
              L" extracted.\n");
    }

    Stage m_stage = Stage::Point;
    bool m_regions = false;
    // Runs over all points of the command, not just the last one.
    int m_made = 0;
};

// ------------------------------------------------------------------ hatch settings

// The pattern of a new hatch: from HPNAME, HPSCALE, HPANG, HPSPACE, HPDOUBLE.
struct Pattern {
    std::wstring name; // upper case without "_": "U", "SOLID", "ANSI31" ...
    // The angle is in radians. Scale is used by named patterns and space by user-defined lines;
    // applyTo picks the one that fits.
    double scale = 1.0, space = 1.0, angle = 0.0;
    bool isDouble = false;

    // Brings the stored name into the form that user() and solid() compare with: "_u" becomes "U".
    // An empty name falls back to ANSI31, so a pattern made here always has a name.
    static Pattern current() {
        SysVars& v = SysVars::instance();
        Pattern p;
        p.name = upper(v.text(L"HPNAME"));
        if (!p.name.empty() && p.name[0] == L'_') p.name.erase(0, 1);
        if (p.name.empty()) p.name = L"ANSI31";
        p.scale = v.real(L"HPSCALE");
        p.space = v.real(L"HPSPACE");
        p.angle = v.real(L"HPANG");
        p.isDouble = v.integer(L"HPDOUBLE") != 0;
        return p;
    }
    // Writes all five values, including those that the dialog did not ask for, so current() gives
    // back the same pattern for the next hatch. BHATCH calls it as soon as its pattern dialog is
    // done, before any hatch is made.
    void remember() const {
        SysVars& v = SysVars::instance();
        v.setText(L"HPNAME", name);
        v.setReal(L"HPSCALE", scale);
        v.setReal(L"HPSPACE", space);
        v.setReal(L"HPANG", angle);
        v.setInt(L"HPDOUBLE", isDouble ? 1 : 0);
    }
    // An exact comparison, as is the one in solid(): the name must already be upper case and
    // without the underscore.
    bool user() const { return name == L"U"; }
    bool solid() const { return name == L"SOLID"; }
    // Sets the pattern type and name first, then spacing and crossing or the scale, and last the
    // angle; a solid fill takes none of these values. The first failure stops the chain and is
    // returned, by which time the hatch may already hold some of the new values. makeHatch deletes
    // its hatch in that case.
    Acad::ErrorStatus applyTo(AcDbHatch* h) const {
        Acad::ErrorStatus es = Acad::eOk;
        if (user()) {
            es = h->setPattern(AcDbHatch::kUserDefined, L"_U");
            if (es == Acad::eOk) es = h->setPatternSpace(space);
            if (es == Acad::eOk) es = h->setPatternDouble(isDouble);
        } else {
            // A pattern of its own file NAME.pat is custom; the host's patterns are predefined.
            std::wstring found;
            const bool custom =
                !solid() && !cvdb::isHatchPatternName(name) &&
                acdbHostApplicationServices()->findFile(found, (name + L".pat").c_str()) == Acad::eOk;
            es = h->setPattern(custom ? AcDbHatch::kCustomDefined : AcDbHatch::kPreDefined, name.c_str());
            if (es == Acad::eOk && !solid()) es = h->setPatternScale(scale);
        }
        if (es == Acad::eOk && !solid()) es = h->setPatternAngle(angle);
        return es;
    }
};

// Whether a pattern name answer is one the host knows.
bool knownPattern(const std::wstring& upperName) {
    // These two are accepted without going through HPNAME.
    if (upperName == L"U" || upperName == L"SOLID") return true;
    resbuf rb{};
    rb.restype = RTSTR;
    // resval.rstring is a pointer to non-const text, so it needs a writable copy that lives until
    // v.set has returned.
    std::wstring copy = upperName;
    rb.resval.rstring = copy.data();
    // HPNAME accepts exactly the names the hatch commands accept: try it and put the old value back.
    SysVars& v = SysVars::instance();
    // Read before the trial, since an accepted name overwrites it. After a refusal the function
    // returns without writing anything back.
    const std::wstring old = v.text(L"HPNAME");
    if (v.set(L"HPNAME", &rb) != RTNORM) return false;
    v.setText(L"HPNAME", old);
    return true;
}

// The pattern prompts shared by BHATCH and HATCHEDIT: name, then scale and
// angle, or for user-defined lines angle, spacing and crossing.
class PatternDialog {
public:
    // There are three paths. A solid fill goes from Name to Done; a named pattern goes Name,
    // Scale, Angle, Done; user-defined lines go Name, UserAngle, Spacing, Double, Done.
    enum class Stage { Name, Scale, Angle, UserAngle, Spacing, Double, Done };
    // Works on its own copy. Answers change that copy alone, and the command takes the result
    // through pattern() once the stage is Done.
    explicit PatternDialog(Pattern p) : m_p(std::move(p)) {}
    Stage stage() const { return m_stage; }
    const Pattern& pattern() const { return m_p; }
    std::wstring prompt() const {
        switch (m_stage) {
        case Stage::Name:
            return L"\nEnter a pattern name or [?/Solid/User defined] <" + m_p.name + L">: ";
        case Stage::Scale:
            return L"\nSpecify a scale for the pattern <" + formatReal(m_p.scale) + L">: ";
        case Stage::Angle:
            return L"\nSpecify an angle for the pattern <" + degrees(m_p.angle) + L">: ";
        case Stage::UserAngle:
            return L"\nSpecify angle for crosshatch lines <" + degrees(m_p.angle) + L">: ";
        case Stage::Spacing:
            return L"\nSpecify spacing between the lines <" + formatReal(m_p.space) + L">: ";
        case Stage::Double:
            return std::wstring(L"\nDouble hatch area? [Yes/No] <") + (m_p.isDouble ? L"Y" : L"N") + L">: ";
        case Stage::Done:
            break;
        }
        return L"";
    }
    // Feeds one answer; false when it was refused (asked again).
    bool feed(const Token& t) {
        // Both commands ignore the returned flag and look at stage() instead: a refused answer
        // leaves the stage as it was, so the same prompt comes again.
        const std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::Name: {
            if (t.kind != Token::Kind::Enter) {
                // Normalises the typed name as Pattern::current() does the stored one: "_solid"
                // and "s" both become SOLID, and "u" becomes U.
                std::wstring n = upper(tokenText(t));
                if (!n.empty() && n[0] == L'_') n.erase(0, 1);
                if (n == L"S") n = L"SOLID";
                // Listing the names is no choice: the stage stays at Name and the question is
                // asked again.
                if (n == L"?") {
                    std::wstring list;
                    for (const std::wstring& name : cvdb::hatchPatternNames())
                        list += L"\n" + name;
                    print(list + L"\n");
                    return true;
                }
                if (!knownPattern(n)) {
                    print(L"\nUnknown pattern name.\n");
                    return false;
                }
                m_p.name = n;
            }
            // Runs after Enter too, so a kept name leads to the prompts that belong to it.
            m_stage = m_p.solid() ? Stage::Done : (m_p.user() ? Stage::UserAngle : Stage::Scale);
            return true;
        }
        case Stage::Scale:
            if (!positiveAnswer(t, m_p.scale)) return false;
            m_stage = Stage::Angle;
            return true;
        case Stage::Angle:
        case Stage::UserAngle:
            if (!angleAnswer(t, m_p.angle)) {
                print(L"\nRequires a valid angle.\n");
                return false;
            }
            // The right side reads the old stage before it is overwritten: a named pattern is
            // finished after its angle, and user-defined lines go on to the spacing.
            m_stage = m_stage == Stage::Angle ? Stage::Done : Stage::Spacing;
            return true;
        case Stage::Spacing:
            if (!positiveAnswer(t, m_p.space)) return false;
            m_stage = Stage::Double;
            return true;
        case Stage::Double:
            if (!yesNoAnswer(t, w, m_p.isDouble)) return false;
            m_stage = Stage::Done;
            return true;
        case Stage::Done:
            break;
        }
        return true;
    }

private:
    Pattern m_p;
    Stage m_stage = Stage::Name;
};

// Loops of selected objects: a closed curve is a loop of its own, open
// curves are chained end to end (in the order they join).
std::vector<AcDbObjectIdArray> loopsOfObjects(const std::vector<AcDbObjectId>& ids) {
    struct Open {
        AcDbObjectId id;
        AcGePoint3d s, e;
    };
    std::vector<AcDbObjectIdArray> loops;
    std::vector<Open> open;
    // An object that does not open as a curve, or an open curve whose end points cannot be had, is
    // skipped without a message.
    for (const AcDbObjectId& id : ids) {
        AcDbCurve* c = nullptr;
        if (acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) continue;
        AcGePoint3d s, e;
        const bool ends = c->getStartPoint(s) == Acad::eOk && c->getEndPoint(e) == Acad::eOk;
        // Some curves are closed by their ends meeting and not by their flag, such as a line chain
        // drawn back to its start. The 1e-9 here is tighter than the 1e-6 used for joining
        // separate curves.
        const bool closed = c->isClosed() || (ends && s.distanceTo(e) <= 1e-9);
        c->close();
        if (closed) {
            AcDbObjectIdArray one;
            one.append(id);
            loops.push_back(one);
        } else if (ends) {
            open.push_back({id, s, e});
        }
    }
    constexpr double kMatch = 1e-6;
    // Follows one chain at a time from the first curve left over. `start` stays fixed while `end`
    // moves from curve to curve, until it comes back to `start` or no remaining curve touches it.
    // Each curve leaves the list when it is used, so it belongs to one loop at most and the loop
    // must end.
    while (!open.empty()) {
        AcDbObjectIdArray loop;
        loop.append(open.front().id);
        const AcGePoint3d start = open.front().s;
        AcGePoint3d end = open.front().e;
        open.erase(open.begin());
        bool grown = true;
        while (grown && end.distanceTo(start) > kMatch) {
            grown = false;
            for (size_t i = 0; i < open.size(); ++i) {
                if (open[i].s.distanceTo(end) <= kMatch || open[i].e.distanceTo(end) <= kMatch) {
                    // A curve may run either way, so the end that did not match becomes the new
                    // end. With lines (0,0)-(1,0), (1,1)-(1,0) and (1,1)-(0,0), `end` goes from
                    // (1,0) to (1,1) and then to (0,0), which closes the loop with three ids.
                    end = open[i].s.distanceTo(end) <= kMatch ? open[i].e : open[i].s;
                    loop.append(open[i].id);
                    // Erasing shifts the indices, so the scan is left at once and begins again
                    // from the front for the new end.
                    open.erase(open.begin() + static_cast<long>(i));
                    grown = true;
                    break;
                }
            }
        }
        // A chain that never came back to its start is dropped, together with the curves it has
        // used up.
        if (end.distanceTo(start) <= kMatch) loops.push_back(loop);
    }
    return loops;
}

// What a new hatch is made of: loops traced around points (with their seed
// points) and loops of objects, in the plane of the first of them (its
// normal and height).
struct HatchBoundaries {
    std::vector<std::pair<AcGePoint2d, cvdb::Boundary>> traced;
    std::vector<AcDbObjectIdArray> objectLoops;
    // Normal and elevation are set by the first loop that is added and then stay, as one hatch
    // lies in one plane.
    AcGeVector3d normal = AcGeVector3d::kZAxis;
    double elevation = 0.0;
    bool empty() const { return traced.empty() && objectLoops.empty(); }
    // A boundary traced around the point `at` (plane coordinates). A point
    // in an area already picked adds nothing: the area is one loop.
    void addTraced(const AcGePoint3d& at, const TracingPlane& plane, cvdb::Boundary&& b) {
        // Only the outer loops are compared. On a match `b` is left unmoved and the new seed point
        // is not kept.
        for (const auto& [seed, known] : traced)
            if (sameLoop(known.outer, b.outer)) return;
        // Has to be tested before the boundary is stored, since empty() is false from then on.
        if (empty()) {
            normal = plane.normal;
            elevation = boundaryElevation(b, at.z);
        }
        traced.emplace_back(AcGePoint2d(at.x, at.y), std::move(b));
    }
    // Loops of selected objects, in the plane of the first object when
    // nothing was traced before.
    void addObjectLoops(std::vector<AcDbObjectIdArray>&& loops, const TracingPlane& plane) {
        // The elevation is the height of the first curve's start point along the plane's normal.
        // If that curve cannot be opened, or has no start point, the elevation stays 0. An empty
        // list changes nothing.
        if (empty() && !loops.empty()) {
            normal = plane.normal;
            AcDbCurve* c = nullptr;
            if (acdbOpenObject(c, loops.front()[0], AcDb::kForRead) == Acad::eOk) {
                AcGePoint3d start;
                if (c->getStartPoint(start) == Acad::eOk) elevation = plane.of(start).z;
                c->close();
            }
        }
        for (AcDbObjectIdArray& l : loops)
            objectLoops.push_back(std::move(l));
    }
    // The same loop, whichever vertex its trace started from.
    static bool sameLoop(const cvdb::BoundaryLoop& a, const cvdb::BoundaryLoop& b) {
        // The quick tests come first. The area tolerance is relative for large loops and absolute
        // for small ones: 1e-9 for areas up to 1, and 0.001 for an area of 1,000,000.
        if (a.pts.size() != b.pts.size() ||
            std::fabs(a.area - b.area) > 1e-9 * std::max(1.0, std::fabs(a.area)))
            return false;
        // The order of the sources depends on where the trace began, so copies are sorted before
        // they are compared. The points are then looked up in any order, for the same reason.
        std::vector<AcDbObjectId> sa = a.sources, sb = b.sources;
        std::sort(sa.begin(), sa.end());
        std::sort(sb.begin(), sb.end());
        if (sa != sb) return false;
        for (const AcGePoint2d& p : a.pts)
            if (std::none_of(b.pts.begin(), b.pts.end(),
                             [&](const AcGePoint2d& q) { return q.isEqualTo(p); }))
                return false;
        return true;
    }
};

// The angle of the current UCS's X axis in the plane of `normal` (in the
// plane's own coordinates): a pattern's angle is typed and shown from the
// UCS's X axis, as every angle is.
double ucsAngleIn(const AcGeVector3d& normal) {
    // With the world's Z as normal and a UCS turned 30 degrees about it, the X axis is (0.866,
    // 0.5) and the result is 30 degrees in radians. If the UCS's X axis runs along the normal, its
    // projection has no direction and 0 is returned.
    const AcGeVector3d x = AcGeMatrix3d::worldToPlane(normal) * currentUcs().xdir;
    return std::hypot(x.x, x.y) > 1e-12 ? std::atan2(x.y, x.x) : 0.0;
}

// Makes the hatch in the current space; associative hatches become
// persistent reactors of their boundary objects. Null id when refused. The
// pattern is laid out in the current UCS (its angle from the UCS's X axis,
// its origin at the UCS's origin), so that a hatch made in a UCS is the one
// made in the world carried there; `inUcs` false keeps the plane's own.
AcDbObjectId makeHatch(const Pattern& pattern, const HatchBoundaries& bounds, AcDbHatch::HatchStyle style,
                       bool associative, bool inUcs = true) {
    // The hatch belongs to this function until appendEntity takes it, so each refusal before that
    // point deletes it. The steps have an order: plane, style and pattern first, then the loops,
    // then the evaluation that needs both, and the database last.
    auto* h = new AcDbHatch();
    h->setNormal(bounds.normal);
    h->setElevation(bounds.elevation);
    h->setHatchStyle(style);
    h->setAssociative(associative);
    if (pattern.applyTo(h) != Acad::eOk) {
        delete h;
        print(std::wstring(L"\n") + kNotPositive + L"\n");
        return AcDbObjectId();
    }
    if (inUcs) {
        // Replaces the angle that applyTo has set. A pattern angle of 45 degrees in a UCS turned
        // by 30 is stored as 75 in the plane's coordinates.
        if (!pattern.solid()) h->setPatternAngle(pattern.angle + ucsAngleIn(bounds.normal));
        const AcGePoint3d o = AcGeMatrix3d::worldToPlane(bounds.normal) * currentUcs().origin;
        h->setOriginPoint(AcGePoint2d(o.x, o.y));
    }
    // Adds one traced loop and, for an associative hatch, ties it to the objects it was traced
    // from. A loop that the hatch refuses is left out. numLoops() - 1 is the loop just appended,
    // so the ids must be set before another loop is added.
    auto addLoop = [&](const cvdb::BoundaryLoop& l, Adesk::Int32 type) {
        if (cvdb::appendTracedLoop(h, type, l) != Acad::eOk) return;
        if (!associative) return;
        AcDbObjectIdArray ids;
        for (const AcDbObjectId& id : l.sources)
            ids.append(id);
        h->setAssocObjIdsAt(h->numLoops() - 1, ids);
    };
    for (const auto& [seed, b] : bounds.traced) {
        addLoop(b.outer, AcDbHatch::kExternal | AcDbHatch::kDerived);
        // The outer style hatches only up to the outermost islands.
        for (const cvdb::BoundaryLoop& isl : b.islands)
            if (style != AcDbHatch::kOuter || isl.depth == 1)
                addLoop(isl, AcDbHatch::kDerived | (isl.textBox ? AcDbHatch::kTextbox : 0));
        // One seed point for each traced area, in the same plane coordinates as its loops. Loops
        // of selected objects get none.
        h->appendSeedPoint(seed);
    }
    for (const AcDbObjectIdArray& ids : bounds.objectLoops)
        h->appendLoop(AcDbHatch::kExternal, ids);
    // The object loops were appended by their ids, whatever `associative` says, so the ties are
    // removed here for a hatch that is to stand alone.
    if (!associative) h->removeAssocObjIds();
    // Refused loops are not reported one by one; they show here, when none is left.
    if (h->numLoops() == 0) {
        delete h;
        print(L"\nValid hatch boundary not found.\n");
        return AcDbObjectId();
    }
    // Evaluated before it is appended, so a hatch that cannot be drawn never enters the database.
    if (h->evaluateHatch() != Acad::eOk) {
        delete h;
        print(std::wstring(L"\n") + kTooDense + L"\n");
        return AcDbObjectId();
    }
    // The ids are collected while the hatch is still in hand; after appendEntity the code works
    // with its id alone.
    AcDbObjectIdArray assoc;
    h->getAssocObjIds(assoc);
    const AcDbObjectId id = appendEntity(h);
    if (id.isNull() || !associative) return id;
    // The reactors can be set only now, because they need the hatch's id. The check for an
    // existing reactor keeps an object that is listed twice from getting a second one. An object
    // that cannot be opened for writing is passed over, and the hatch stays.
    for (const AcDbObjectId& b : assoc) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, b, AcDb::kForWrite) != Acad::eOk) continue;
        if (!obj->hasPersistentReactor(id)) obj->addPersistentReactor(id);
        obj->close();
    }
    return id;
}

// ------------------------------------------------------------------ BHATCH

class BhatchCommand : public TracingCommand {
public:
    BhatchCommand()
        : TracingCommand(L"\nEnter an option [Boundary set/Island detection/Style/Associativity]: ") {}

protected:
    bool atPoint() const override { return m_stage == Stage::Point; }
    std::wstring stagePrompt() const override {
        switch (m_stage) {
        case Stage::Point:
            return L"\nSpecify internal point or [Properties/Select objects/Advanced]: ";
        case Stage::Pattern:
            return m_dialog.prompt();
        case Stage::Select:
            return m_sel.prompt();
        case Stage::Style:
            return kStylePrompt;
        case Stage::Assoc:
            return std::wstring(L"\nDo you want associativity? [Yes/No] <") + (m_assoc ? L"Y" : L"N") +
                   L">: ";
        }
        return L"";
    }
    Step feedStage(const Token& t, const std::wstring& w) override {
        switch (m_stage) {
        case Stage::Point: {
            // Points and selections only collect loops; the one hatch over all of them is made
            // here. With nothing collected the command ends without a message.
            if (t.kind == Token::Kind::Enter) {
                if (!m_bounds.empty()) makeHatch(m_dialog.pattern(), m_bounds, m_style, m_assoc);
                return Step::Done;
            }
            if (isKeyword(w, L"P", L"PROPERTIES")) {
                // A new dialog begins at the name again, with the answers of the last one as its
                // defaults.
                m_dialog = PatternDialog(m_dialog.pattern());
                m_stage = Stage::Pattern;
            } else if (isKeyword(w, L"S", L"SELECT")) {
                m_stage = Stage::Select;
            } else if (isKeyword(w, L"A", L"ADVANCED")) {
                toMenu();
            } else {
                AcGePoint3d p;
                if (!answerPoint(t, p)) {
                    invalid(L"Point or option keyword required.");
                    return Step::More;
                }
                // The UCS is read for each pick, but the hatch keeps the plane of the first loop
                // added to m_bounds.
                const TracingPlane plane = TracingPlane::ofUcs();
                const AcGePoint3d at = plane.of(currentUcs().toWcs(p));
                cvdb::Boundary b;
                if (!traceAt(at, plane, b))
                    print(L"\nValid hatch boundary not found.\n");
                else
                    m_bounds.addTraced(at, plane, std::move(b));
            }
            return Step::More;
        }
        case Stage::Pattern:
            // The dialog handles refusals itself. The command returns to the point prompt when the
            // dialog reports Done, and then stores the answers as the new defaults.
            m_dialog.feed(t);
            if (m_dialog.stage() == PatternDialog::Stage::Done) {
                m_dialog.pattern().remember();
                m_stage = Stage::Point;
            }
            return Step::More;
        case Stage::Select: {
            if (Step s; !selectionDone(m_sel, t, s)) return s;
            // Selected curves that form no closed loop add nothing, and the command goes back to
            // the point prompt either way.
            m_bounds.addObjectLoops(loopsOfObjects(m_sel.ids()), TracingPlane::ofUcs());
            m_sel = SelectionCollector();
            m_stage = Stage::Point;
            return Step::More;
        }
        case Stage::Assoc:
            if (!yesNoAnswer(t, w, m_assoc)) {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            backToMenu();
            return Step::More;
        case Stage::Style:
            if (!styleAnswer(t, w, m_style)) {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            // The style decides about islands too: Ignore turns detection off, Outer and Normal
            // turn it on. An earlier answer to the island question is overwritten, and a later one
            // overrides this in turn. Areas already traced keep their islands.
            m_islands = m_style != AcDbHatch::kIgnore;
            backToMenu();
            return Step::More;
        }
        return Step::Failed;
    }
    // At this menu A means Associativity, while at the point prompt it means Advanced. The two do
    // not clash, because an answer reaches either the menu or the stage.
    bool ownOption(const std::wstring& w) override {
        if (isKeyword(w, L"S", L"STYLE"))
            m_stage = Stage::Style;
        else if (isKeyword(w, L"A", L"ASSOCIATIVITY"))
            m_stage = Stage::Assoc;
        else
            return false;
        return true;
    }

private:
    enum class Stage { Point, Pattern, Select, Style, Assoc };

    void backToMenu() {
        m_stage = Stage::Point;
        toMenu();
    }

    Stage m_stage = Stage::Point;
    // Read from the system variables when the command is created, so a hatch can be made without
    // opening the properties.
    PatternDialog m_dialog{Pattern::current()};
    HatchBoundaries m_bounds;
    AcDbHatch::HatchStyle m_style = AcDbHatch::kNormal;
    bool m_assoc = true;
};

// ------------------------------------------------------------------ HATCHEDIT

// The associative-hatch data of the application "ACAD" on a carrier
// reference: pattern, the two reals (scale or spacing, angle), the crossing
// flag of user-defined lines, the boundary handles and the seed points.
struct CarrierData {
    Pattern pattern;
    std::vector<AcDbObjectId> bounds;
    std::vector<AcGePoint3d> seeds;
};

// Walks the extended data in its fixed order: the text HATCH, an opening 1002, an optional
// version, the pattern name, up to two reals, a flag, then handles and points up to the next 1002.
// False when the beginning or the name does not fit. `ent` must be open; it is only read.
bool readCarrier(const AcDbEntity* ent, CarrierData& out) {
    resbuf* xd = ent->xData(L"ACAD");
    if (xd == nullptr) return false;
    bool ok = false;
    const resbuf* rb = xd->rbnext; // after 1001 "ACAD"
    // Extended data group 1000 is a string. The pointer is tested as well, because it is about to
    // be read.
    auto isText = [](const resbuf* r, const wchar_t* s) {
        return r && r->restype == 1000 && r->resval.rstring && std::wstring(r->resval.rstring) == s;
    };
    if (isText(rb, L"HATCH") && rb->rbnext && rb->rbnext->restype == 1002) {
        rb = rb->rbnext->rbnext;
        if (rb && rb->restype == 1070) rb = rb->rbnext; // version
        if (rb && rb->restype == 1000 && rb->resval.rstring) {
            std::wstring name = upper(rb->resval.rstring);
            if (!name.empty() && name[0] == L'_') name.erase(0, 1);
            // The current settings fill in first, so a value missing from the data keeps its
            // system variable's value. The name must be set before the reals are read, since
            // user() decides whether the first one is a spacing or a scale.
            out.pattern = Pattern::current();
            out.pattern.name = name.empty() ? out.pattern.name : name;
            rb = rb->rbnext;
            if (rb && rb->restype == 1040) {
                (out.pattern.user() ? out.pattern.space : out.pattern.scale) = rb->resval.rreal;
                rb = rb->rbnext;
            }
            if (rb && rb->restype == 1040) {
                out.pattern.angle = rb->resval.rreal;
                rb = rb->rbnext;
            }
            if (rb && rb->restype == 1070) {
                out.pattern.isDouble = rb->resval.rint != 0;
                rb = rb->rbnext;
            }
            AcDbDatabase* db = ent->database();
            // Group 1005 is a handle and 1011 a world point; other groups are skipped. A handle
            // that no longer leads to an object is left out, so `bounds` may end up shorter than
            // the data, or empty.
            for (; rb && rb->restype != 1002; rb = rb->rbnext) {
                if (rb->restype == 1005 && rb->resval.rstring && db) {
                    AcDbObjectId id;
                    if (db->getAcDbObjectId(id, false, AcDbHandle(rb->resval.rstring)) == Acad::eOk)
                        out.bounds.push_back(id);
                } else if (rb->restype == 1011) {
                    out.seeds.emplace_back(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
                }
            }
            ok = true;
        }
    }
    // The list from xData belongs to the caller, and this single exit past the null test frees it
    // for good and bad data alike.
    acutRelRb(xd);
    return ok;
}

class HatcheditCommand : public CommandBase {
public:
    bool wantsPoint() const override { return m_stage == Stage::Select; }
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Select:
            return L"\nSelect hatch object: ";
        case Stage::Option:
            return L"\nEnter hatch option [Disassociate/Style/Properties] <Properties>: ";
        case Stage::Style:
            return kStylePrompt;
        case Stage::Pattern:
            return m_dialog.prompt();
        }
        return L"";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::Select: {
            AcDbObjectId id;
            // An entity name is taken as it is; a point has to be turned into an entity by
            // picking.
            if (t.kind == Token::Kind::EName) {
                ads_name n = {t.name[0], t.name[1]};
                acdbGetObjectId(id, n);
            } else if (AcGePoint3d p; answerPoint(t, p)) {
                // Of what lies at the pick, a hatch: picked on its edge it is
                // taken, not the boundary drawn there.
                const AcGePoint3d wcs = currentUcs().toWcs(p);
                // The second pick, without the filter, is what lets a carrier block reference be
                // chosen, since isHatch is false for it.
                id = pickEntity(wcs, [](const AcDbObjectId& e) { return isHatch(e); });
                if (id.isNull()) id = pickEntity(wcs);
            }
            // `id` is still null for Enter, so this must come before take(), which would refuse it
            // as a wrong selection.
            if (t.kind == Token::Kind::Enter) return Step::Done;
            if (!take(id)) {
                invalid(L"Invalid selection: select a hatch.");
                return Step::More;
            }
            m_stage = Stage::Option;
            return Step::More;
        }
        case Stage::Option:
            // Offered for real hatches only: a carrier leaves m_hatch null, and the word then
            // falls through to the invalid option message.
            if (isKeyword(w, L"DI", L"DISASSOCIATE") && !m_hatch.isNull()) {
                disassociate();
                return Step::Done;
            }
            if (isKeyword(w, L"S", L"STYLE")) {
                m_stage = Stage::Style;
                return Step::More;
            }
            if (t.kind != Token::Kind::Enter && !isKeyword(w, L"P", L"PROPERTIES")) {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            m_stage = Stage::Pattern;
            return Step::More;
        case Stage::Style:
            styleAnswer(t, w, m_style); // any other answer keeps the style
            return finish(false);
        case Stage::Pattern:
            m_dialog.feed(t);
            if (m_dialog.stage() == PatternDialog::Stage::Done) return finish(true);
            return Step::More;
        }
        return Step::Failed;
    }

private:
    enum class Stage { Select, Option, Style, Pattern };

    // Loads the dialog with the present values of the entity, so that Enter at each prompt keeps
    // them. It accepts a hatch or a carrier reference and notes which one it was; m_hatch and
    // m_isCarrier steer the later stages.
    bool take(const AcDbObjectId& id) {
        AcDbEntity* ent = nullptr;
        if (id.isNull() || acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
        bool ok = false;
        if (auto* h = AcDbHatch::cast(ent)) {
            // The angle below is folded into one turn; the two turns added keep the argument of
            // fmod positive. A stored 10 degrees in a UCS turned by 30 gives -20 + 720 = 700,
            // shown as 340.
            Pattern p;
            p.name = h->patternNameConst();
            // The dialog recognises user-defined lines by the name "U", so the stored name is
            // replaced.
            if (h->patternType() == AcDbHatch::kUserDefined) p.name = L"U";
            p.scale = h->patternScale();
            p.space = h->patternSpace();
            // Shown from the UCS's X axis, as it is typed.
            p.angle =
                std::fmod(h->patternAngle() - ucsAngleIn(h->normal()) + 2.0 * AcGe::kTwoPi, AcGe::kTwoPi);
            p.isDouble = h->patternDouble();
            m_style = h->hatchStyle();
            m_dialog = PatternDialog(p);
            m_hatch = id;
            ok = true;
        } else if (AcDbBlockReference::cast(ent) && readCarrier(ent, m_carrier)) {
            m_dialog = PatternDialog(m_carrier.pattern);
            m_isCarrier = true;
            ok = true;
        }
        // Closed on both paths before returning, because finish() and disassociate() open the
        // hatch again for writing.
        ent->close();
        return ok;
    }

    void disassociate() {
        AcDbHatch* h = nullptr;
        if (acdbOpenObject(h, m_hatch, AcDb::kForWrite) != Acad::eOk) return;
        AcDbObjectIdArray ids;
        // The ids have to be read before they are removed, as they tell which objects still hold a
        // reactor to this hatch. The hatch is closed before those objects are opened. One that
        // cannot be opened for writing keeps its reactor.
        h->getAssocObjIds(ids);
        h->removeAssocObjIds();
        h->setAssociative(false);
        h->close();
        for (const AcDbObjectId& b : ids) {
            AcDbObject* o = nullptr;
            if (acdbOpenObject(o, b, AcDb::kForWrite) != Acad::eOk) continue;
            o->removePersistentReactor(m_hatch);
            o->close();
        }
    }

    Step finish(bool patternChanged) {
        const Pattern& p = m_dialog.pattern();
        if (m_isCarrier) {
            // The carrier names the boundaries: the associative hatch over them.
            // A seed point away from the origin names the area among them;
            // else the boundaries close by themselves.
            HatchBoundaries bounds;
            for (const AcGePoint3d& seed : m_carrier.seeds) {
                if (seed.isEqualTo(AcGePoint3d::kOrigin)) continue;
                cvdb::Boundary b;
                if (cvdb::traceBoundaryAmong(m_carrier.bounds, AcGePoint2d(seed.x, seed.y),
                                             m_style != AcDbHatch::kIgnore,
                                             b) == cvdb::BoundaryStatus::kFound)
                    bounds.traced.emplace_back(AcGePoint2d(seed.x, seed.y), std::move(b));
            }
            // Used when no seed point led to an area. Without a single loop from either way the
            // command says so and ends.
            if (bounds.traced.empty()) bounds.objectLoops = loopsOfObjects(m_carrier.bounds);
            if (bounds.empty()) {
                print(L"\nValid hatch boundary not found.\n");
                return Step::Done;
            }
            // The carrier's angle is the world's, as its boundaries' plane.
            makeHatch(p, bounds, m_style, true, false);
            return Step::Done;
        }
        AcDbHatch* h = nullptr;
        if (acdbOpenObject(h, m_hatch, AcDb::kForWrite) != Acad::eOk) return Step::Failed;
        h->setHatchStyle(m_style);
        // Turns the angle back from the UCS's X axis to the plane's, the reverse of take(): 340
        // shown in a UCS turned by 30 becomes 370, the same direction as the stored 10. The copy
        // leaves the dialog's own pattern as it was typed.
        Pattern inPlane = p;
        inPlane.angle = p.angle + ucsAngleIn(h->normal());
        if (patternChanged && (inPlane.applyTo(h) != Acad::eOk || h->evaluateHatch() != Acad::eOk))
            print(std::wstring(L"\n") + kTooDense + L"\n");
        h->close();
        return Step::Done;
    }

    Stage m_stage = Stage::Select;
    PatternDialog m_dialog{Pattern::current()};
    AcDbObjectId m_hatch;
    CarrierData m_carrier;
    bool m_isCarrier = false;
    AcDbHatch::HatchStyle m_style = AcDbHatch::kNormal;
};

// ------------------------------------------------------------------ MASSPROP

// The mass properties of the selected regions, summed, in the layout of the
// host's report.
std::vector<std::wstring> massPropLines(const std::vector<AcDbObjectId>& ids, int& regions) {
    double area = 0, perimeter = 0, sx = 0, sy = 0, ixx = 0, iyy = 0, ixy = 0;
    AcGePoint2d lo, hi;
    regions = 0;
    for (const AcDbObjectId& id : ids) {
        AcDbRegion* r = nullptr;
        if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) continue;
        double per = 0, a = 0, mom[2], prod = 0, prin[2], gyr[2];
        AcGePoint2d c, l, h;
        AcGeVector2d axes[2];
        const Acad::ErrorStatus es =
            r->getAreaProp(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, per, a, c, mom,
                           prod, prin, axes, gyr, l, h);
        r->close();
        if (es != Acad::eOk) continue;
        // The first region that counts sets the box. Starting from the default points would draw
        // the origin into it.
        if (regions == 0) {
            lo = l;
            hi = h;
        } else {
            lo = AcGePoint2d(std::min(lo.x, l.x), std::min(lo.y, l.y));
            hi = AcGePoint2d(std::max(hi.x, h.x), std::max(hi.y, h.y));
        }
        ++regions;
        area += a;
        perimeter += per;
        // The first moments, from which the common centroid follows weighted by area: areas 4 and
        // 12 with centroids at x = 1 and x = 5 give (4 + 60) / 16 = 4.
        sx += a * c.x;
        sy += a * c.y;
        ixx += mom[0];
        iyy += mom[1];
        ixy += prod;
    }
    std::vector<std::wstring> out;
    // !(area > 0) also catches a NaN, and it protects the divisions by the area below.
    if (regions == 0 || !(area > 0)) return out;
    const int prec = static_cast<int>(std::clamp(SysVars::instance().integer(L"LUPREC"), 0L, 8L));
    auto num = [&](double v) {
        // With four decimals, anything smaller than 0.00005 in size is printed as plain zero.
        if (std::fabs(v) < 0.5 * std::pow(10.0, -prec)) v = 0.0; // no "-0.0000"
        wchar_t buf[64];
        std::swprintf(buf, 64, L"%.*f", prec, v);
        return std::wstring(buf);
    };
    const double cx = sx / area, cy = sy / area;
    // Moves the moments from the origin to the centroid by the parallel axis theorem. A 2 by 2
    // square with a corner at the origin has ixx = 5.3333, area 4 and cy = 1, so ixc = 1.3333.
    const double ixc = ixx - area * cy * cy, iyc = iyy - area * cx * cx, pc = ixy - area * cx * cy;
    // The principal moments lie at the mean of the two centroidal moments, minus and plus this
    // radius. The loop below takes the smaller one first, as I, and the larger as J.
    const double mean = (ixc + iyc) / 2.0, rr = std::hypot((ixc - iyc) / 2.0, pc);
    double prin[2];
    AcGeVector2d dir[2];
    for (int k = 0; k < 2; ++k) {
        const double lambda = k == 0 ? mean - rr : mean + rr;
        prin[k] = lambda;
        // Both vectors solve the same eigenvector equation, one from each row of the inertia
        // matrix. Either can shrink to zero, for instance `a` when pc is 0 and lambda equals ixc,
        // so the longer one is used.
        AcGeVector2d a(pc, ixc - lambda), b(iyc - lambda, pc);
        AcGeVector2d v = a.length() >= b.length() ? a : b;
        // Both vanish when the moments are equal and the product is zero, as for a square. Any
        // direction is then principal, and X and Y are reported; without this the division by the
        // length would fail.
        if (v.length() <= 1e-12 * std::max(std::fabs(ixc) + std::fabs(iyc), 1e-300))
            v = k == 0 ? AcGeVector2d(1.0, 0.0) : AcGeVector2d(0.0, 1.0);
        v = v / v.length();
        // An axis has no sign of its own. This picks the one that points to positive X, or to
        // positive Y when it is vertical, so that equal shapes report equal directions.
        if (v.x < -1e-12 || (std::fabs(v.x) <= 1e-12 && v.y < 0.0)) v = -v;
        dir[k] = v;
    }
    // As wide as the text before "X:" in the lines above it, so that the Y values stand under the
    // X values.
    const std::wstring pad(22, L' ');
    out.push_back(L"----------------   REGIONS   ----------------");
    out.push_back(L"");
    out.push_back(L"Area:                    " + num(area));
    out.push_back(L"Perimeter:               " + num(perimeter));
    out.push_back(L"Bounding box:         X: " + num(lo.x) + L"  --  " + num(hi.x));
    out.push_back(pad + L"Y: " + num(lo.y) + L"  --  " + num(hi.y));
    out.push_back(L"Centroid:             X: " + num(cx));
    out.push_back(pad + L"Y: " + num(cy));
    out.push_back(L"Moments of inertia:   X: " + num(ixx));
    out.push_back(pad + L"Y: " + num(iyy));
    out.push_back(L"Product of inertia:  XY: " + num(ixy));
    out.push_back(L"Radii of gyration:    X: " + num(std::sqrt(std::max(ixx, 0.0) / area)));
    out.push_back(pad + L"Y: " + num(std::sqrt(std::max(iyy, 0.0) / area)));
    out.push_back(L"Principal moments and X-Y directions about centroid:");
    out.push_back(pad + L"I: " + num(prin[0]) + L" along [" + num(dir[0].x) + L" " + num(dir[0].y) + L"]");
    out.push_back(pad + L"J: " + num(prin[1]) + L" along [" + num(dir[1].x) + L" " + num(dir[1].y) + L"]");
    return out;
}

class MasspropCommand : public CommandBase {
public:
    // File names may hold blanks, so a blank must not end the answer at that stage.
    bool blanksAllowed() const override { return m_stage == Stage::File; }
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::Select:
            return m_sel.prompt();
        case Stage::Write:
            return L"\nWrite analysis to a file? [Yes/No] <N>: ";
        case Stage::File:
            return L"\nEnter a file name <" + defaultName() + L">: ";
        }
        return L"";
    }
    Step start() override {
        // With objects selected beforehand the report comes at once, and the selection prompt is
        // not shown.
        if (takePickfirst(m_sel)) return report();
        return Step::More;
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::Select:
            if (Step s; !selectionDone(m_sel, t, s)) return s;
            return report();
        case Stage::Write:
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"N", L"NO")) return Step::Done;
            if (!isKeyword(w, L"Y", L"YES")) {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            m_stage = Stage::File;
            return Step::More;
        case Stage::File: {
            std::wstring name = t.kind == Token::Kind::Enter ? defaultName() : tokenText(t);
            if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"')
                name = name.substr(1, name.size() - 2);
            // The dot counts as an extension only when it comes after the last slash: "report.txt"
            // stays as it is, while "C:\a.b\report" becomes "C:\a.b\report.mpr".
            const size_t slash = name.find_last_of(L"/\\"), dot = name.rfind(L'.');
            if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) name += L".mpr";
            return write(name) ? Step::Done : Step::Failed;
        }
        }
        return Step::Failed;
    }

private:
    enum class Stage { Select, Write, File };

    Step report() {
        int regions = 0;
        // The lines are kept in m_lines because write() puts the same text in the file later,
        // without computing it again.
        m_lines = massPropLines(m_sel.ids(), regions);
        if (m_lines.empty()) {
            print(L"\nNo solids, regions, or bodies selected.\n");
            return Step::Done;
        }
        std::wstring text;
        for (const std::wstring& l : m_lines)
            text += L"\n" + l;
        print(text + L"\n");
        m_stage = Stage::Write;
        return Step::More;
    }

    // An unsaved drawing has an empty file name, so its title is used: "Plan.dwg" gives
    // "Plan.mpr", and without a document the answer is "Drawing1.mpr".
    static std::wstring defaultName() {
        AcApDocument* d = acDocManager->curDocument();
        std::wstring n = d ? (*d->fileName() ? d->fileName() : d->docTitle()) : L"Drawing1";
        const size_t dot = n.rfind(L'.');
        if (dot != std::wstring::npos) n.resize(dot);
        return n + L".mpr";
    }

    // The report file: the same lines, in the Windows code page with CR LF.
    bool write(const std::wstring& name) {
        const std::filesystem::path p = win::MapPath(name);
        std::error_code ec;
        if (const std::wstring why = win::RefusalOf(p); !why.empty()) {
            invalid(L"Cannot write " + name + L": " + why);
            return false;
        }
        // A bare file name has no parent path and passes. The folder is never created here; a
        // missing one is reported with its own message before any writing is tried.
        if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec)) {
            invalid(L"Cannot write " + name + L": the folder does not exist");
            return false;
        }
        std::wstring text;
        for (const std::wstring& l : m_lines)
            text += l + L"\r\n";
        const std::string bytes = win::WideToCp1252(text);
        // The error code converts to true on failure, so the body is the failure path.
        if (const std::error_code failed = win::WriteFileAtomic(p, bytes)) {
            invalid(L"Cannot write " + name + L": " + win::WriteFailureText(failed, p));
            return false;
        }
        return true;
    }

    Stage m_stage = Stage::Select;
    SelectionCollector m_sel;
    std::vector<std::wstring> m_lines;
};

} // namespace

// The names with and without the dash share one class, as both ask on the command line. MASSPROP
// is registered with the pick set flag, which goes with its start() taking over objects selected
// beforehand.
void registerHatchCommands() {
    registerHostCommand(L"BOUNDARY", factory<BoundaryCommand>());
    registerHostCommand(L"-BOUNDARY", factory<BoundaryCommand>());
    registerHostCommand(L"BHATCH", factory<BhatchCommand>());
    registerHostCommand(L"-BHATCH", factory<BhatchCommand>());
    registerHostCommand(L"HATCH", factory<BhatchCommand>());
    registerHostCommand(L"-HATCH", factory<BhatchCommand>());
    registerHostCommand(L"HATCHEDIT", factory<HatcheditCommand>());
    registerHostCommand(L"-HATCHEDIT", factory<HatcheditCommand>());
    registerHostCommand(
        {.name = L"MASSPROP", .make = factory<MasspropCommand>(), .flags = ACRX_CMD_USEPICKSET});
}

} // namespace ed
