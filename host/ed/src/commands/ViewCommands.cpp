// View and coordinate-system commands: ZOOM, UCS, LIMITS, REDRAW, REGEN.
#include <cmath>
#include <map>

#include "db/AcDbArc.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbText.h"
#include "ed/AcEdCommandStack.h"
#include "ed/CommandBase.h"
#include "ed/CoordInput.h"
#include "ed/Display.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SysVars.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"
#include "ed/aced.h"

#include "ge/AcGeTypes.h"

namespace ed {

namespace {

using Step = HostCommand::Step;
// The drawing window is taken as 3:2 (width : height).
constexpr double kAspect = 1.5;

// --- ZOOM -------------------------------------------------------------------------------
class ZoomCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        switch (m_mode) {
        case Mode::Start:
            return L"\nSpecify corner of window, enter a scale factor (nX or nXP), or\n"
                   L"[All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>: ";
        case Mode::Window1:
            return L"\nSpecify first corner: ";
        case Mode::Window2:
            return L"\nSpecify opposite corner: ";
        case Mode::Center:
            return L"\nSpecify center point: ";
        case Mode::Height:
            return L"\nEnter magnification or height <" + formatReal(SysVars::instance().real(L"VIEWSIZE")) +
                   L">: ";
        case Mode::Scale:
            return L"\nEnter a scale factor (nX or nXP): ";
        }
        return L"";
    }
    // Each call reads one answer for m_mode. It either sets the view and ends, or moves to the
    // next question through go; a refused answer leaves m_mode alone, so the same prompt comes
    // again.
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        SysVars& sv = SysVars::instance();
        switch (m_mode) {
        case Mode::Start: {
            if (t.kind == Token::Kind::Enter) return Step::Done; // real time: nothing to do here
            if (isKeyword(w, L"W", L"WINDOW")) return go(Mode::Window1);
            if (isKeyword(w, L"C", L"CENTER")) return go(Mode::Center);
            if (isKeyword(w, L"S", L"SCALE")) return go(Mode::Scale);
            if (isKeyword(w, L"P", L"PREVIOUS")) {
                // A missing earlier view is reported but still ends the command normally.
                if (!previousView()) session().output(L"No previous view saved.\n");
                return Step::Done;
            }
            // The first letter tells the two apart once a keyword has matched: A for ALL takes the
            // limits in, E for EXTENTS does not.
            if (isKeyword(w, L"E", L"EXTENTS") || isKeyword(w, L"A", L"ALL")) return extents(w[0] == L'A');
            if (isKeyword(w, L"D", L"DYNAMIC") || isKeyword(w, L"O", L"OBJECT")) return Step::Done;
            double f;
            // Tried before the point, so a lone number such as 2 is a scale factor and not the
            // start of a coordinate.
            if (scaleFactor(t, f)) return scale(f);
            // A point given at the first prompt is the window's first corner, so the Window1
            // question is skipped.
            if (answerPoint(t, m_first)) return go(Mode::Window2);
            invalid(L"Invalid input.");
            return Step::More;
        }
        case Mode::Window1:
            if (!answerPoint(t, m_first)) return bad();
            return go(Mode::Window2);
        case Mode::Window2: {
            AcGePoint3d p;
            if (!answerPoint(t, p)) return bad();
            // The first corner was kept in UCS coordinates until now; both are converted together,
            // since window works in world coordinates.
            window(currentUcs().toWcs(m_first), currentUcs().toWcs(p));
            return Step::Done;
        }
        case Mode::Center:
            if (t.kind == Token::Kind::Enter) {
                // Enter keeps the present centre. VIEWCTR is already in world coordinates, so it
                // skips the conversion that a typed point needs.
                m_first = sv.point(L"VIEWCTR");
                return go(Mode::Height);
            }
            if (!answerPoint(t, m_first)) return bad();
            m_first = currentUcs().toWcs(m_first); // the view's centre is held in world coordinates
            return go(Mode::Height);
        case Mode::Height: {
            // Starts from the present height, so Enter changes the centre alone. With a height of
            // 30, the answer 2X divides it to 15, while a plain 2 makes the height 2.
            double h = sv.real(L"VIEWSIZE");
            if (t.kind != Token::Kind::Enter) {
                std::wstring txt = t.kind == Token::Kind::Text ? upper(t.text) : L"";
                double f;
                // The test for empty text must come first, as back() on an empty string is
                // undefined. A lone X leaves nothing to parse and falls through to answerReal.
                if (!txt.empty() && txt.back() == L'X' && parseReal(txt.substr(0, txt.size() - 1), f) &&
                    f > 0 && valueInRange(f))
                    h /= f;
                else if (!answerReal(t, h) || !(h > 0))
                    return bad();
            }
            setView(m_first, h);
            return Step::Done;
        }
        case Mode::Scale: {
            double f;
            if (!scaleFactor(t, f)) return bad();
            return scale(f);
        }
        }
        return Step::Failed;
    }

private:
    enum class Mode { Start, Window1, Window2, Center, Height, Scale };
    Step go(Mode m) {
        m_mode = m;
        return Step::More;
    }
    // Reports the answer and leaves m_mode as it is, so the question is repeated.
    Step bad() {
        invalid(L"Invalid point.");
        return Step::More;
    }
    // "2", "2x", "2xp": a factor relative to the current view (plain numbers
    // relative to the limits on the host; taken relative to the view here).
    static bool scaleFactor(const Token& t, double& f) {
        // Number tokens carry no suffix and need just the sign check. Zero and negative factors
        // are refused here because scale divides by the factor.
        if (t.kind == Token::Kind::Real || t.kind == Token::Kind::Int) return answerReal(t, f) && f > 0;
        if (t.kind != Token::Kind::Text) return false;
        std::wstring u = upper(t.text);
        // More than two characters are required so that something remains in front of the suffix:
        // "2xp" becomes "2XP" and then "2". Both suffixes are dropped and give the same result as
        // the bare number.
        if (u.size() > 2 && u.compare(u.size() - 2, 2, L"XP") == 0)
            u.resize(u.size() - 2);
        else if (!u.empty() && u.back() == L'X')
            u.pop_back();
        return parseReal(u, f) && f > 0 && valueInRange(f);
    }
    Step scale(double f) {
        SysVars& sv = SysVars::instance();
        // The height is divided by the factor, so 2 on a height of 30 shows 15 units and things
        // look twice as large; the centre stays put.
        setView(sv.point(L"VIEWCTR"), sv.real(L"VIEWSIZE") / f);
        return Step::Done;
    }
    // The corners in world coordinates: the view shows the world's plan.
    static void window(const AcGePoint3d& a, const AcGePoint3d& b) {
        // Absolute differences let the corners come in any order.
        double w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);
        // The view is set by its height, so the width is turned into the height that would show
        // it. A window 30 wide and 10 high needs 30 / 1.5 = 20, which is larger than 10 and wins.
        double size = std::max(h, w / kAspect);
        // Refuses two equal corners. A window that is flat in one direction still passes, since
        // the other one gives a size; the negated test also catches a NaN.
        if (!(size > 0)) {
            invalid(L"Invalid window.");
            return;
        }
        setView(AcGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, 0), size);
    }
    Step extents(bool withLimits) {
        // The view shows the world's plan, its centre held in world
        // coordinates, as the limits are: the extents are taken there too.
        AcGePoint3d mn, mx;
        bool have = drawingExtents(mn, mx);
        // The limits come in for ALL, and also for EXTENTS when the drawing has no extents, so
        // that an empty drawing still gets a view.
        if (withLimits || !have) {
            SysVars& sv = SysVars::instance();
            AcGePoint3d lmn = sv.point(L"LIMMIN"), lmx = sv.point(L"LIMMAX");
            if (!have) {
                mn = lmn;
                mx = lmx;
            } else {
                // ALL shows the union of extents and limits: the smaller of the two minimums and,
                // below, the larger of the two maximums, for X and Y apart.
                mn.set(std::min(mn.x, lmn.x), std::min(mn.y, lmn.y), 0);
                mx.set(std::max(mx.x, lmx.x), std::max(mx.y, lmx.y), 0);
            }
        }
        double w = mx.x - mn.x, h = mx.y - mn.y;
        double size = std::max(h, w / kAspect);
        // A drawing of one single point has extents of no size; a height of 1 stands in, so that
        // setView does not get zero.
        if (!(size > 0)) size = 1;
        setView(AcGePoint3d((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, 0), size);
        return Step::Done;
    }
    Mode m_mode = Mode::Start;
    AcGePoint3d m_first;
};

// --- UCS --------------------------------------------------------------------------------
// The UCS history belongs to the drawing (its named UCSs too).
std::vector<Ucs>& ucsHistory() {
    // Keyed by the database's address, which serves as a key and is not followed. The first use
    // for a drawing creates its empty list; the newest entry is at the back.
    static std::map<const AcDbDatabase*, std::vector<Ucs>> h;
    return h[workingDb()];
}

// Records the UCS being left and then sets the new one; the order matters, since currentUcs()
// would otherwise already be the new one. UCS options that set a new system go through here, while
// Previous does not.
void changeUcs(const Ucs& u) {
    ucsHistory().push_back(currentUcs());
    // Holds the history to ten entries: the eleventh push drops the oldest, at the front.
    if (ucsHistory().size() > 10) ucsHistory().erase(ucsHistory().begin());
    setCurrentUcs(u);
}

bool wcmatchName(const std::wstring& name, const std::wstring& pattern) {
    // The name alone is raised to upper case here, so the pattern must arrive in upper case; the
    // callers pass upper(...) or "*".
    return acutWcMatch(upper(name).c_str(), pattern.c_str()) == RTNORM;
}

// The UCS an object defines: its plane (its normal as the Z axis) with the
// origin and X axis at its own points (a line's end nearest the pick toward
// the other, a circle's centre toward the pick, an arc's centre toward its
// end nearest the pick, a text's, block's or point's place along its turn).
bool ucsOfObject(const AcDbObjectId& id, const AcGePoint3d& pick, const Ucs& cur, Ucs& out) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
    AcGePoint3d origin;
    // A line has no plane that is used here, so the current Z axis is the starting normal; the
    // other kinds replace it with their own.
    AcGeVector3d normal = cur.zdir(), x;
    bool known = true;
    // Turns an angle measured in the plane of `n` into a world direction. Angle 0 gives that
    // plane's own X axis.
    auto along = [](double angle, const AcGeVector3d& n) {
        return AcGeMatrix3d::planeToWorld(n) * AcGeVector3d(std::cos(angle), std::sin(angle), 0);
    };
    if (auto* line = AcDbLine::cast(ent)) {
        // Compares the pick with both ends; at equal distance the start wins. The X axis then runs
        // from the chosen end to the other.
        const bool nearStart = pick.distanceTo(line->startPoint()) <= pick.distanceTo(line->endPoint());
        origin = nearStart ? line->startPoint() : line->endPoint();
        x = (nearStart ? line->endPoint() : line->startPoint()) - origin;
        // A line along the current Z axis would vanish when projected onto that plane below, so a
        // normal square to the line is taken instead.
        if (x.isParallelTo(normal)) normal = x.perpVector();
    } else if (auto* arc = AcDbArc::cast(ent)) {
        normal = arc->normal();
        origin = arc->center();
        AcGePoint3d start, end;
        arc->getStartPoint(start);
        arc->getEndPoint(end);
        // The same tie rule as for a line: the start point wins at equal distance.
        x = (pick.distanceTo(start) <= pick.distanceTo(end) ? start : end) - origin;
    } else if (auto* circle = AcDbCircle::cast(ent)) {
        normal = circle->normal();
        origin = circle->center();
        x = pick - origin;
        // A pick on the centre, or straight above or below it, gives no direction within the
        // circle's plane, so the plane's own X axis is used.
        if (x.orthoProject(normal).isZeroLength()) x = along(0, normal);
    } else if (auto* text = AcDbText::cast(ent)) {
        normal = text->normal();
        origin = text->position();
        x = along(text->rotation(), normal);
    } else if (auto* mtext = AcDbMText::cast(ent)) {
        normal = mtext->normal();
        origin = mtext->location();
        // The direction is a vector already, so no angle has to be turned into one.
        x = mtext->direction();
    } else if (auto* ref = AcDbBlockReference::cast(ent)) {
        normal = ref->normal();
        origin = ref->position();
        x = along(ref->rotation(), normal);
    } else if (auto* point = AcDbPoint::cast(ent)) {
        normal = point->normal();
        origin = point->position();
        x = along(0, normal);
    } else {
        known = false;
    }
    // Closed here once for all kinds, before the failure returns below, so that none of them
    // leaves the entity open. The values needed later are in locals by now.
    ent->close();
    if (!known || normal.isZeroLength()) return false;
    normal = normal.normal();
    // Takes out the part of X along the normal, so that the two are square. A pick off the
    // circle's plane, for example, would otherwise tilt the X axis out of it.
    x = x.orthoProject(normal);
    // No direction is left when X ran along the normal or had no length, as with a line of zero
    // length. `out` has not been written yet, so a failure leaves it as it was.
    if (x.isZeroLength()) return false;
    out.origin = origin;
    out.xdir = x.normal();
    // Z cross X gives a right-handed system: normal (0,0,1) and X (1,0,0) make Y (0,1,0).
    out.ydir = normal.crossProduct(out.xdir).normal();
    return true;
}

class UcsCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        switch (m_mode) {
        case Mode::Start:
            return L"\nSpecify origin of UCS or [NAmed/OBject/Previous/View/World/X/Y/Z/ZAxis] <World>: ";
        case Mode::Named:
            return L"\nEnter an option [Restore/Save/Delete/?]: ";
        case Mode::Object:
            return L"\nSelect object to align UCS: ";
        case Mode::ListNames:
            return L"\nEnter UCS name(s) to list <*>: ";
        case Mode::Origin:
            return L"\nSpecify new origin point <0,0,0>: ";
        case Mode::XAxisPoint:
            return L"\nSpecify point on X-axis or <Accept>: ";
        case Mode::Three1:
            return L"\nSpecify new origin point <0,0,0>: ";
        case Mode::Three2:
            return L"\nSpecify point on positive portion of X-axis <" + pointText(1, 0) + L">: ";
        case Mode::Three3:
            return L"\nSpecify point on positive-Y portion of the UCS XY plane <" + pointText(0, 1) + L">: ";
        case Mode::Rotate:
            return std::wstring(L"\nSpecify rotation angle about ") + m_axis + L" axis <90>: ";
        case Mode::ZAxis1:
            return L"\nSpecify new origin point or [Object] <0,0,0>: ";
        case Mode::ZAxis2:
            return L"\nSpecify point on positive portion of Z-axis <" + pointText(0, 0, 1) + L">: ";
        case Mode::SaveName:
            return L"\nEnter name to save current UCS or [?]: ";
        case Mode::ReplaceName:
            return L"\nUCS " + m_name + L" already exists.  Replace it? [Yes/No] <N>: ";
        case Mode::RestoreName:
            return L"\nEnter name of UCS to restore or [?]: ";
        case Mode::DeleteName:
            return L"\nEnter UCS name(s) to delete <none>: ";
        }
        return L"";
    }
    // One answer is read for each m_mode. Typed points are in the current UCS and pass through
    // cur.toWcs before they are stored or used, since a Ucs is held in world coordinates. The
    // current UCS changes on the last answer of an option, so a cancel halfway leaves it alone.
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        // A copy, so the steps below can still read the old axes while building the new system.
        Ucs cur = currentUcs();
        switch (m_mode) {
        case Mode::Start: {
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"W", L"WORLD")) {
                changeUcs(Ucs{});
                return Step::Done;
            }
            if (isKeyword(w, L"O", L"ORIGIN")) return go(Mode::Origin);
            // Compared as a whole word and before the point is tried, so a lone 3 picks the
            // three-point option.
            if (w == L"3" || w == L"3POINT") return go(Mode::Three1);
            if (isKeyword(w, L"ZA", L"ZAXIS")) return go(Mode::ZAxis1);
            if (w == L"X" || w == L"Y" || w == L"Z") {
                // Kept for the next answer: the letter words the prompt and picks the axis in
                // Rotate.
                m_axis = w[0];
                return go(Mode::Rotate);
            }
            if (isKeyword(w, L"P", L"PREVIOUS")) {
                // With no history, Previous ends quietly and the UCS stays.
                if (ucsHistory().empty()) return Step::Done;
                // Set directly and not through changeUcs, which would record the UCS being left;
                // repeated Previous would then swap between two systems and not walk back.
                setCurrentUcs(ucsHistory().back());
                ucsHistory().pop_back();
                return Step::Done;
            }
            if (isKeyword(w, L"V", L"VIEW")) {
                // The view looks down the world Z axis: a view UCS is the world
                // axes through the current origin.
                Ucs u;
                u.origin = cur.origin;
                changeUcs(u);
                return Step::Done;
            }
            if (isKeyword(w, L"S", L"SAVE")) return go(Mode::SaveName);
            if (isKeyword(w, L"R", L"RESTORE")) return go(Mode::RestoreName);
            if (isKeyword(w, L"D", L"DEL") || isKeyword(w, L"D", L"DELETE")) return go(Mode::DeleteName);
            if (isKeyword(w, L"NA", L"NAMED")) return go(Mode::Named);
            if (isKeyword(w, L"OB", L"OBJECT")) return go(Mode::Object);
            AcGePoint3d p;
            if (answerPoint(t, p)) {
                // A point typed at the first prompt is the new origin. It is held here and takes
                // effect once the X-axis question is answered.
                m_origin = cur.toWcs(p);
                return go(Mode::XAxisPoint);
            }
            invalid(L"Invalid option keyword.");
            return Step::More;
        }
        case Mode::Origin: {
            // The default is the origin of the current UCS, so Enter leaves the origin in place.
            AcGePoint3d p(0, 0, 0);
            if (t.kind != Token::Kind::Enter && !answerPoint(t, p)) return bad();
            Ucs u = cur;
            u.origin = cur.toWcs(p);
            changeUcs(u);
            return Step::Done;
        }
        case Mode::XAxisPoint: {
            Ucs u = cur;
            u.origin = m_origin;
            // Enter accepts the new origin with the current axes.
            if (t.kind != Token::Kind::Enter) {
                AcGePoint3d p;
                if (!answerPoint(t, p)) return bad();
                AcGeVector3d x = cur.toWcs(p) - m_origin;
                // The point must differ from the origin, since a zero vector has no direction to
                // normalise.
                if (x.isZeroLength()) return bad();
                x = x.normal();
                AcGeVector3d z = cur.zdir();
                // The current Z is kept and Y follows from it. From the world UCS, a point
                // straight along Y makes X (0,1,0) and Y (0,0,1) x (0,1,0) = (-1,0,0), a quarter
                // turn.
                AcGeVector3d y = z.crossProduct(x).normal();
                u.xdir = x;
                u.ydir = y;
            }
            changeUcs(u);
            return Step::Done;
        }
        case Mode::Three1: {
            AcGePoint3d p(0, 0, 0);
            if (t.kind != Token::Kind::Enter && !answerPoint(t, p)) return bad();
            m_origin = cur.toWcs(p);
            return go(Mode::Three2);
        }
        case Mode::Three2: {
            AcGePoint3d p;
            // Enter takes the point one unit along the current X axis from the new origin, the
            // same one the prompt shows as its default.
            if (t.kind == Token::Kind::Enter)
                m_xPoint = m_origin + cur.xdir;
            else if (answerPoint(t, p))
                m_xPoint = cur.toWcs(p);
            else
                return bad();
            // Caught here so that the next step can normalise this vector. The question is asked
            // again, and the new answer overwrites m_xPoint.
            if ((m_xPoint - m_origin).isZeroLength()) return bad();
            return go(Mode::Three3);
        }
        case Mode::Three3: {
            AcGePoint3d p, yPoint;
            if (t.kind == Token::Kind::Enter)
                yPoint = m_origin + cur.ydir;
            else if (answerPoint(t, p))
                yPoint = cur.toWcs(p);
            else
                return bad();
            AcGeVector3d x = (m_xPoint - m_origin).normal();
            AcGeVector3d v = yPoint - m_origin;
            // The third point decides which side Y is on and need not be square to X. With X
            // (1,0,0) and v (3,2,0), Z is (0,0,2), made (0,0,1), and Y comes out as (0,1,0); the 3
            // along X drops out.
            AcGeVector3d z = x.crossProduct(v);
            // Three points on one line fix no plane. This ends the command as failed, and unlike
            // the earlier checks does not ask again.
            if (z.isZeroLength()) {
                invalid(L"Points are colinear.");
                return Step::Failed;
            }
            z = z.normal();
            Ucs u;
            u.origin = m_origin;
            u.xdir = x;
            u.ydir = z.crossProduct(x).normal();
            changeUcs(u);
            return Step::Done;
        }
        case Mode::Rotate: {
            // The answer is in degrees and is turned into radians below; Enter means a quarter
            // turn.
            double deg = 90;
            if (t.kind != Token::Kind::Enter && !answerReal(t, deg)) return bad();
            double a = deg * AcGe::kPi / 180;
            Ucs u = cur;
            // The axis comes from the unrotated system, so both vectors turn about the same line.
            AcGeVector3d axis = m_axis == L'X' ? cur.xdir : m_axis == L'Y' ? cur.ydir : cur.zdir();
            u.xdir = cur.xdir;
            u.ydir = cur.ydir;
            // Turning both by the same angle keeps them square, and the one that is the axis
            // itself stays where it is. About Z by 90 from the world UCS, X becomes (0,1,0) and Y
            // becomes (-1,0,0).
            u.xdir.rotateBy(a, axis);
            u.ydir.rotateBy(a, axis);
            changeUcs(u);
            return Step::Done;
        }
        case Mode::ZAxis1: {
            AcGePoint3d p(0, 0, 0);
            if (t.kind != Token::Kind::Enter && !answerPoint(t, p)) return bad();
            m_origin = cur.toWcs(p);
            return go(Mode::ZAxis2);
        }
        case Mode::ZAxis2: {
            AcGePoint3d p;
            AcGePoint3d zp;
            // Enter keeps the current Z direction at the new origin.
            if (t.kind == Token::Kind::Enter)
                zp = m_origin + cur.zdir();
            else if (answerPoint(t, p))
                zp = cur.toWcs(p);
            else
                return bad();
            AcGeVector3d z = zp - m_origin;
            if (z.isZeroLength()) return bad();
            z = z.normal();
            // The new X axis follows the arbitrary-axis rule of the new Z.
            AcGeVector3d x = (std::fabs(z.x) < 1.0 / 64 && std::fabs(z.y) < 1.0 / 64)
                                 ? AcGeVector3d(0, 1, 0).crossProduct(z).normal()
                                 : AcGeVector3d(0, 0, 1).crossProduct(z).normal();
            // X was taken as world Y x Z when Z lies near the world Z axis, where world Z x Z
            // would shrink to nothing, and as world Z x Z elsewhere. So Z (0,0,1) gives X (1,0,0),
            // while Z (0,1,0) gives X (-1,0,0) and Y (0,0,1).
            Ucs u;
            u.origin = m_origin;
            u.xdir = x;
            u.ydir = z.crossProduct(x).normal();
            changeUcs(u);
            return Step::Done;
        }
        // These options lead to the same modes as Save, Restore and Delete typed at the first
        // prompt; the list of names is reached from here.
        case Mode::Named:
            if (isKeyword(w, L"S", L"SAVE")) return go(Mode::SaveName);
            if (isKeyword(w, L"R", L"RESTORE")) return go(Mode::RestoreName);
            if (isKeyword(w, L"D", L"DELETE")) return go(Mode::DeleteName);
            if (w == L"?") return go(Mode::ListNames);
            invalid(L"Invalid option keyword.");
            return Step::More;
        case Mode::SaveName: {
            if (t.kind == Token::Kind::Enter) return Step::Done;
            // Names are raised to upper case before they are saved or looked up, so the case typed
            // makes no difference.
            const std::wstring name = upper(tokenText(t));
            // Lists the names and stays in this mode, so the name is asked for again.
            if (name == L"?") {
                listNames(L"*");
                return Step::More;
            }
            // An existing name is replaced only when the user agrees; EXPERT
            // 4 and above replaces it without asking, as programs rely on.
            if (namedUcsExists(name) && SysVars::instance().integer(L"EXPERT") < 4) {
                // The next answer is a yes or no, so the name has to be kept beside it.
                m_name = name;
                return go(Mode::ReplaceName);
            }
            if (!saveNamedUcs(name, cur)) {
                invalid(L"Invalid UCS name.");
                return Step::More;
            }
            return Step::Done;
        }
        case Mode::ReplaceName: {
            // Enter counts as No: the stored UCS stays and the command ends.
            if (t.kind == Token::Kind::Enter || isKeyword(w, L"N", L"NO")) return Step::Done;
            if (!isKeyword(w, L"Y", L"YES")) {
                invalid(L"Invalid option keyword.");
                return Step::More;
            }
            if (!saveNamedUcs(m_name, cur)) invalid(L"Invalid UCS name.");
            return Step::Done;
        }
        case Mode::RestoreName: {
            if (t.kind == Token::Kind::Enter) return Step::Done;
            const std::wstring name = upper(tokenText(t));
            if (name == L"?") {
                listNames(L"*");
                return Step::More;
            }
            Ucs u;
            AcDbObjectId id;
            // Fetches both the system and the id of its record; an unknown name ends the command
            // as failed and leaves the UCS alone.
            if (!findNamedUcs(name, u, &id)) {
                invalid(L"Cannot find UCS.");
                return Step::Failed;
            }
            changeUcs(u);
            // changeUcs deals with origin and axes alone, so the restored record's id is put on
            // the drawing separately.
            if (AcDbDatabase* db = workingDb()) db->setUcsname(id);
            return Step::Done;
        }
        case Mode::DeleteName:
            if (t.kind != Token::Kind::Enter) {
                // The answer is a wildcard pattern, so one answer may erase several names; Enter
                // erases none.
                for (const auto& [name, u] : namedUcsList())
                    if (wcmatchName(name, upper(tokenText(t)))) eraseNamedUcs(name);
            }
            return Step::Done;
        case Mode::ListNames:
            listNames(t.kind == Token::Kind::Enter ? L"*" : upper(tokenText(t)));
            return Step::Done;
        case Mode::Object: {
            AcDbObjectId id;
            if (t.kind == Token::Kind::EName) {
                ads_name n = {t.name[0], t.name[1]};
                acdbGetObjectId(id, n);
                // An entity name comes without a pick point, so the current origin stands in for
                // it when ucsOfObject chooses the nearest end or the direction of X.
                m_pick = cur.origin;
            } else if (AcGePoint3d p; answerPoint(t, p)) {
                // Converted because ucsOfObject measures the pick against the entity's own points.
                m_pick = cur.toWcs(p);
                id = pickEntity(m_pick);
            } else if (t.kind == Token::Kind::ListBegin || t.kind == Token::Kind::ListEnd) {
                // An entity may arrive wrapped in a list, as entsel returns it. The bracket is
                // passed over and the mode kept, so the name inside comes next.
                return Step::More;
            } else {
                invalid(L"Invalid selection.");
                return Step::More;
            }
            Ucs u;
            // The null test goes first, so nothing is opened when no entity was found. A kind of
            // object that ucsOfObject does not handle ends up here too, and another object may be
            // chosen.
            if (id.isNull() || !ucsOfObject(id, m_pick, cur, u)) {
                invalid(L"Cannot align the UCS to that object.");
                return Step::More;
            }
            changeUcs(u);
            return Step::Done;
        }
        }
        return Step::Failed;
    }

private:
    enum class Mode {
        Start,
        Origin,
        XAxisPoint,
        Three1,
        Three2,
        Three3,
        Rotate,
        ZAxis1,
        ZAxis2,
        SaveName,
        ReplaceName,
        RestoreName,
        DeleteName,
        Named,
        Object,
        ListNames
    };
    Step go(Mode m) {
        m_mode = m;
        return Step::More;
    }
    Step bad() {
        invalid(L"Invalid point.");
        return Step::More;
    }
    std::wstring pointText(double dx, double dy, double dz = 0) const {
        // Builds the default shown in the prompts: the new origin, brought back from world to
        // current UCS coordinates, plus the given offset. With the new origin at 5,5,0 in the
        // current UCS, pointText(1, 0) shows the point 6,5,0.
        Ucs cur = currentUcs();
        AcGePoint3d p = cur.toUcs(m_origin) + AcGeVector3d(dx, dy, dz);
        return formatReal(p.x) + L"," + formatReal(p.y) + L"," + formatReal(p.z);
    }
    static void listNames(const std::wstring& pattern) {
        const Ucs cur = currentUcs();
        std::wstring name = currentUcsName();
        // A UCS without a name is shown as the world or as having no name, by its actual position
        // and axes.
        if (name.empty()) name = cur.isWorld() ? L"*WORLD*" : L"*NO NAME*";
        session().output(L"\nCurrent ucs name:  " + name);
        auto text = [](const AcGePoint3d& p) {
            return formatReal(p.x) + L"," + formatReal(p.y) + L"," + formatReal(p.z);
        };
        for (const auto& [n, u] : namedUcsList()) {
            if (!wcmatchName(n, pattern)) continue;
            // Axes are vectors while `text` takes points, hence asPoint(). Z is worked out by
            // zdir(), as the UCS stores just X and Y.
            session().output(L"\nSaved coordinate systems:\n" + n + L"\n    Origin = <" + text(u.origin) +
                             L">, X Axis = <" + text(u.xdir.asPoint()) + L">\n    Y Axis = <" +
                             text(u.ydir.asPoint()) + L">, Z Axis = <" + text(u.zdir().asPoint()) + L">");
        }
    }
    Mode m_mode = Mode::Start;
    std::wstring m_name;
    // World coordinates, filled in step by step by the options that need more than one answer.
    // pointText turns m_origin back into UCS coordinates for display.
    AcGePoint3d m_origin, m_xPoint, m_pick;
    wchar_t m_axis = L'Z';
};

// --- LIMITS -------------------------------------------------------------------------------
class LimitsCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        SysVars& sv = SysVars::instance();
        AcGePoint3d a = sv.point(L"LIMMIN"), b = sv.point(L"LIMMAX");
        // m_first is false until the lower left corner has been given, so this picks the first of
        // the two questions.
        if (!m_first)
            return L"\nSpecify lower left corner or [ON/OFF] <" + formatReal(a.x) + L"," + formatReal(a.y) +
                   L">: ";
        return L"\nSpecify upper right corner <" + formatReal(b.x) + L"," + formatReal(b.y) + L">: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        SysVars& sv = SysVars::instance();
        std::wstring w = answerWord(t);
        if (!m_first) {
            // ON and OFF are understood at the first question alone; they set LIMCHECK, leave both
            // corners as they are and end the command.
            if (w == L"ON" || w == L"OFF") {
                sv.setInt(L"LIMCHECK", w == L"ON" ? 1 : 0);
                return Step::Done;
            }
            // Starts from the stored corner, so Enter keeps it.
            AcGePoint3d p = sv.point(L"LIMMIN");
            if (t.kind != Token::Kind::Enter && !answerPoint(t, p)) return bad();
            // Held back and not written yet, so a cancel or a refused second corner leaves the old
            // limits whole.
            m_min = p;
            m_first = true;
            return Step::More;
        }
        AcGePoint3d p = sv.point(L"LIMMAX");
        if (t.kind != Token::Kind::Enter && !answerPoint(t, p)) return bad();
        // The second corner must be greater in both X and Y. From 0,0 a corner at 12,0 is refused,
        // and the command ends without writing anything.
        if (p.x <= m_min.x || p.y <= m_min.y) {
            invalid(L"Invalid limits.");
            return Step::Failed;
        }
        // Both corners are written together after the check, with Z set to 0 whatever was typed.
        sv.setPoint(L"LIMMIN", AcGePoint3d(m_min.x, m_min.y, 0));
        sv.setPoint(L"LIMMAX", AcGePoint3d(p.x, p.y, 0));
        return Step::Done;
    }

private:
    Step bad() {
        invalid(L"Invalid point.");
        return Step::More;
    }
    bool m_first = false;
    AcGePoint3d m_min;
};

// Serves the redraw and the regeneration commands alike, told apart by the flag the factory passes
// in. All the work is in start, so it asks nothing.
class RedrawCommand : public CommandBase {
public:
    explicit RedrawCommand(bool regen = false) : m_regen(regen) {}
    std::wstring prompt() const override { return L""; }
    Step start() override {
        // Redraw wipes the transient vectors drawn with acedGrDraw; a
        // regeneration has every entity draw itself again.
        transientGraphics().clear();
        if (m_regen) regenerate();
        return Step::Done;
    }
    Step feed(const Token&) override { return Step::Done; }

private:
    bool m_regen;
};

} // namespace

void registerViewCommands() {
    // The view is no part of the drawing's undo: ZOOM makes no step of its own.
    registerHostCommand(
        {.name = L"ZOOM", .make = factory<ZoomCommand>(), .transparent = true, .undoStep = false});
    registerHostCommand(L"UCS", factory<UcsCommand>());
    registerHostCommand({.name = L"LIMITS", .make = factory<LimitsCommand>(), .transparent = true});
    // A redraw keeps the pick-first selection, as the host's own does.
    registerHostCommand({.name = L"REDRAW",
                         .make = factory<RedrawCommand>(),
                         .transparent = true,
                         .undoStep = false,
                         .flags = ACRX_CMD_REDRAW});
    registerHostCommand({.name = L"REDRAWALL",
                         .make = factory<RedrawCommand>(),
                         .transparent = true,
                         .undoStep = false,
                         .flags = ACRX_CMD_REDRAW});
    // The `true` reaches the constructor as `regen`, which adds the regeneration to the plain
    // redraw. Unlike the redraws, these two are not registered as transparent.
    registerHostCommand({.name = L"REGEN", .make = factory<RedrawCommand>(true), .undoStep = false});
    registerHostCommand({.name = L"REGENALL", .make = factory<RedrawCommand>(true), .undoStep = false});
}

} // namespace ed
