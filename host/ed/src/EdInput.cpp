/*
 * Asks the user for one value of a wanted kind and repeats the prompt until the answer fits, is a
 * keyword, is empty or is cancelled. Flags and keywords stored by setInitGet are handed out once
 * by takeInitGet and then passed to requestInput, which checks each token against them. An
 * accepted point goes through an object snap override, then the document's point filter, and then
 * becomes LASTPOINT, the origin for the next relative entry. Points are in UCS coordinates at the
 * interface, while filters and monitors see world coordinates.
 */
#include "ed/EdInput.h"
#include "ed/aced.h"

#include <cmath>

#include "db/resbuf.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEdInputPointManager.h"
#include "ed/CoordInput.h"
#include "ed/Display.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/InputPointImp.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"
#include "ge/AcGeTypes.h"

namespace ed {

namespace {

// The settings between setInitGet and the next takeInitGet. There is one slot for the whole
// process, not one for each document.
struct PendingInitGet {
    bool set = false;
    InitGet ig;
};

PendingInitGet& pending() {
    static PendingInitGet p;
    return p;
}

const wchar_t* const kOutOfRange = L"Value out of range.";

// The message for an answer that does not fit. A string has none, because requestInput accepts
// whatever is typed for it.
const wchar_t* invalidMessage(Want w) {
    switch (w) {
    case Want::Point:
    case Want::Corner:
        return L"Point or option keyword required.";
    case Want::Dist:
        return L"Requires numeric distance or two points.";
    case Want::Angle:
    case Want::Orient:
        return L"Requires valid numeric angle or second point.";
    case Want::Real:
        return L"Requires numeric value.";
    case Want::Int:
        return L"Requires an integer value.";
    case Want::Kword:
        return L"Invalid option keyword.";
    case Want::EntSel:
        return L"Invalid selection.";
    case Want::String:
        return L"";
    }
    return L"";
}

// The tooltip the host shows at an object snap marker.
std::wstring snapTooltip(const std::wstring& mode) {
    static const struct {
        const wchar_t* mode;
        const wchar_t* tip;
    } tips[] = {{L"END", L"Endpoint"},     {L"MID", L"Midpoint"},      {L"CEN", L"Center"},
                {L"INT", L"Intersection"}, {L"PER", L"Perpendicular"}, {L"NEA", L"Nearest"},
                {L"QUA", L"Quadrant"},     {L"NOD", L"Node"}};
    // A mode outside the table gets an empty tooltip; CEN, for example, gives "Center".
    for (const auto& t : tips)
        if (mode == t.mode) return t.tip;
    return {};
}

// Returns 1 if the flags allow v, otherwise 0 with the reason in msg. Zero passes with RSG_NONEG
// alone.
int checkNumber(double v, int flags, std::wstring& msg) {
    bool noZero = flags & RSG_NOZERO, noNeg = flags & RSG_NONEG;
    if ((noZero && v == 0) || (noNeg && v < 0)) {
        // The wording follows the flags that are set, not the test that failed: with both set, -1
        // and 0 give the same message.
        msg = noZero && noNeg ? L"Value must be positive and nonzero."
              : noZero        ? L"Value must be nonzero."
                              : L"Value must be positive.";
        return 0;
    }
    return 1;
}

} // namespace

// Lets the document's point filter see a point and perhaps replace it. It takes and returns UCS
// coordinates and converts for the filter. rawUcsPoint is the cursor position before a snap;
// without it the raw point equals the computed one.
AcGePoint3d filterPoint(const AcGePoint3d& ucsPoint, const std::wstring& snapTooltip,
                        const AcGePoint3d* rawUcsPoint) {
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc) return ucsPoint;
    AcEdInputPointFilter* f = doc->inputPointManager()->currentPointFilter();
    if (!f) return ucsPoint;
    Ucs ucs = currentUcs();
    AcEdImpInputPoint in;
    in.document = doc;
    in.computedPoint = in.osnappedPoint = ucs.toWcs(ucsPoint);
    in.rawPoint = in.cartesianPoint = in.grippedPoint =
        rawUcsPoint ? ucs.toWcs(*rawUcsPoint) : in.computedPoint;
    in.tooltip = snapTooltip;
    in.lastPoint = ucs.toWcs(lastPointUcs());
    // The entity under the cursor's aperture, as the host's object snap sees it.
    const AcDbObjectId picked = pickEntity(in.rawPoint);
    if (!picked.isNull()) in.pickedEntities.append(picked);
    AcGePoint2d ll, ur;
    viewCorners(ll, ur);
    // The filter may draw next to the cursor: what it draws is recorded.
    cvgi::ViewportDraw context(ll, ur);
    // The drawing context lives on the stack for this one call, so a filter must not keep the
    // pointer.
    in.drawContext = &context;
    AcEdImpInputPointFilterResult res;
    // Starts as the computed point, so the result holds a sensible position before the filter
    // writes to it.
    res.newPoint = in.computedPoint;
    AcEdInputPoint view(in);
    AcEdInputPointFilterResult out(res);
    const Acad::ErrorStatus es = f->processInputPoint(view, out);
    // What was drawn is taken over whatever the filter returned, while the tooltip and glyph count
    // only with eOk and are reset otherwise. The callback comes after all three are set, so that
    // it shows one consistent state.
    filterDrawing() = context.primitives();
    filterTooltip() = es == Acad::eOk ? res.newTooltip : std::wstring();
    filterOsnapGlyph() = es == Acad::eOk && res.displayOsnapGlyph;
    if (filterShown()) filterShown()();
    // Only a filter that succeeds and says it changed the point moves it. Otherwise the caller's
    // own point is returned, without the rounding of a trip through world coordinates.
    if (es == Acad::eOk && res.changedPoint) return ucs.toUcs(res.newPoint);
    return ucsPoint;
}

// Tells the point monitors where the cursor is while a point is still being chosen. Nothing comes
// back and LASTPOINT stays, since no point has been accepted. There is no snap here, so all the
// point fields are the same.
void monitorCursor(const std::wstring& ucsText) {
    AcApDocument* doc = acDocManager->curDocument();
    AcGePoint3d p;
    // The monitors are checked before the text is parsed, so cursor moves cost little when nobody
    // listens.
    if (!doc || doc->inputPointManager()->pointMonitors().empty() || !parsePoint(ucsText, lastPointUcs(), p))
        return;
    Ucs ucs = currentUcs();
    AcEdImpInputPoint in;
    in.document = doc;
    in.computedPoint = in.osnappedPoint = in.rawPoint = in.cartesianPoint = in.grippedPoint = ucs.toWcs(p);
    in.lastPoint = ucs.toWcs(lastPointUcs());
    const AcDbObjectId picked = pickEntity(in.rawPoint);
    if (!picked.isNull()) in.pickedEntities.append(picked);
    AcEdInputPoint view(in);
    // A monitor may remove itself while it hears the point.
    const std::vector<AcEdInputPointMonitor*> monitors = doc->inputPointManager()->pointMonitors();
    for (AcEdInputPointMonitor* monitor : monitors) {
        // Each monitor gets a result of its own, so one does not see what another wrote.
        AcEdInputPointMonitorResult out;
        monitor->monitorInputPoint(view, out);
    }
}

InitGet takeInitGet() {
    InitGet ig = pending().set ? pending().ig : InitGet{};
    // Cleared on taking, so the settings hold for one request and a second call gets the defaults.
    pending() = PendingInitGet{};
    return ig;
}

void setInitGet(int flags, const std::wstring& keywords) {
    pending().set = true;
    pending().ig = InitGet{flags, Keywords(keywords)};
}

AcGePoint3d lastPointUcs() {
    return SysVars::instance().point(L"LASTPOINT");
}

void setLastPointUcs(const AcGePoint3d& p) {
    SysValue v;
    v.p = p;
    SysVars::instance().setInternal(L"LASTPOINT", v, false);
}

InputOutcome requestInput(Want want, const std::wstring& prompt, const AcGePoint3d* base, bool blanks,
                          const InitGet& ig) {
    Session& s = session();
    InputOutcome out;
    std::wstring shown = prompt;
    // An object snap override typed before the point.
    std::wstring snapMode;
    while (true) {
        // Each pass reads one token. A continue asks again at once; a break out of the switch
        // below means that the answer did not fit, and leads to the keyword test and the error
        // message.
        Token t = s.ask(shown, blanks);
        if (t.kind == Token::Kind::End || t.kind == Token::Kind::Cancel) {
            // A cancel from the keyboard (or a script's ^C) is shown as at
            // the host's own prompts; the end of the input is not.
            if (t.kind == Token::Kind::Cancel) s.output(L"*Cancel*\n");
            out.rc = RTCAN;
            return out;
        }
        // Tokens from code may be points or numbers; their text form lets them answer a string
        // request or be parsed like typed input.
        std::wstring text = t.kind == Token::Kind::Text ? t.text : tokenText(t);
        if (t.kind == Token::Kind::Enter) {
            // Enter is a valid empty string, so RSG_NONULL does not apply to strings.
            if (want == Want::String) {
                out.rc = RTNORM;
                out.text.clear();
                return out;
            }
            if (ig.flags & RSG_NONULL) {
                s.noteError(std::wstring(invalidMessage(want)) + L"\n");
                continue;
            }
            out.rc = RTNONE;
            return out;
        }
        if (want == Want::String) {
            out.rc = RTNORM;
            out.text = text;
            return out;
        }
        // Keywords come first: a word that is both a keyword and a snap mode counts as the
        // keyword. An override is only remembered, and the same prompt then waits for the point.
        if ((want == Want::Point || want == Want::Corner) && ig.keywords.match(text).empty()) {
            const std::wstring mode = snapOverride(t);
            // A tangent needs the other end, which only a command knows.
            if (!mode.empty() && mode != L"TAN") {
                snapMode = mode;
                continue;
            }
        }
        std::wstring msg = invalidMessage(want);
        switch (want) {
        case Want::Point:
        case Want::Corner:
        case Want::EntSel: {
            AcGePoint3d p;
            if (want == Want::EntSel && (t.kind == Token::Kind::EName || t.kind == Token::Kind::ListBegin)) {
                // An entity by name, alone or as the list (ename point) that
                // (entsel) gives and acedCommandS passes on.
                const bool list = t.kind == Token::Kind::ListBegin;
                // Reads the items up to the closing parenthesis, keeping the name and the point in
                // either order. The limit of 8 stops a list that is never closed.
                for (int guard = 0; list && guard < 8; ++guard) {
                    Token item = s.ask(shown, blanks);
                    if (item.kind == Token::Kind::ListEnd || item.kind == Token::Kind::End ||
                        item.kind == Token::Kind::Cancel)
                        break;
                    if (item.kind == Token::Kind::EName) t = item;
                    if (item.kind == Token::Kind::Point) p = item.point;
                }
                if (t.kind == Token::Kind::EName) {
                    // Without a list the point is the one stored in the name's own token. A named
                    // entity skips the filter and does not change LASTPOINT.
                    if (!list) p = t.point;
                    out.rc = RTNORM;
                    out.named = true;
                    out.name[0] = t.name[0];
                    out.name[1] = t.name[1];
                    out.point = p;
                    return out;
                }
                // The list held no name. Its token is not text, so it cannot count as a keyword
                // and ends in the error message.
                break;
            }
            PointText read = PointText::NotAPoint;
            if (t.kind == Token::Kind::Point) {
                // A point token already has its coordinates and needs only the range check; typed
                // text may refer to the last point.
                p = t.point;
                read = pointInRange(p) ? PointText::Point : PointText::OutOfRange;
            } else {
                read = readPoint(text, lastPointUcs(), p);
            }
            if (read == PointText::OutOfRange) {
                msg = kOutOfRange;
                break;
            }
            if (read == PointText::Point) {
                if (ig.flags & RSG_2D) p.z = 0;
                // Kept before the snap moves p, because the filter gets the cursor position as its
                // raw point.
                const AcGePoint3d cursor = p;
                std::wstring tip;
                // NON turns snapping off for this point, so the point passes unchanged.
                if (!snapMode.empty() && snapMode != L"NON") {
                    ads_point in = {p.x, p.y, p.z}, snapped;
                    if (acedOsnap(in, (L"_" + snapMode).c_str(), snapped) != RTNORM) {
                        s.noteError(L"No " + snapMode + L" found for specified point.\n");
                        // An override serves one point, even when nothing is found; the user has
                        // to type it again for the next try.
                        snapMode.clear();
                        continue;
                    }
                    p.set(snapped[0], snapped[1], snapped[2]);
                    tip = snapTooltip(snapMode);
                }
                snapMode.clear();
                p = filterPoint(p, tip, &cursor);
                // Stored after the filter, so that the next relative entry starts from the point
                // really used.
                setLastPointUcs(p);
                out.rc = RTNORM;
                out.point = p;
                return out;
            }
            break;
        }
        case Want::Dist: {
            double d = 0;
            if (t.kind == Token::Kind::Real || t.kind == Token::Kind::Int) {
                // A plain number is the distance itself; only text that is no number is tried as a
                // point.
                d = t.kind == Token::Kind::Real ? t.real : static_cast<double>(t.ival);
            } else if (parseReal(text, d)) {
            } else {
                AcGePoint3d p;
                const PointText read = readPoint(text, lastPointUcs(), p);
                if (read == PointText::OutOfRange) msg = kOutOfRange;
                if (read != PointText::Point) break;
                AcGePoint3d from = p;
                AcGePoint3d to;
                if (base) {
                    from = *base;
                    to = p;
                } else {
                    // The first point becomes LASTPOINT before the second is asked for, so a
                    // relative second entry is measured from it. From (1, 1) to (4, 5) the
                    // difference is (3, 4) and the distance 5.
                    setLastPointUcs(p);
                    // The second point is asked for with empty settings, so the caller's flags and
                    // keywords do not apply to it.
                    InitGet none;
                    InputOutcome second = requestInput(Want::Point, L"\nSecond point: ", &p, false, none);
                    if (second.rc != RTNORM) {
                        out.rc = second.rc == RTNONE ? RTNONE : second.rc;
                        return out;
                    }
                    to = second.point;
                }
                AcGeVector3d v = to - from;
                // With RSG_2D the difference in Z is left out of the length.
                d = std::sqrt(v.x * v.x + v.y * v.y + ((ig.flags & RSG_2D) ? 0 : v.z * v.z));
            }
            if (!valueInRange(d)) {
                msg = kOutOfRange;
                break;
            }
            if (!checkNumber(d, ig.flags, msg)) break;
            out.rc = RTNORM;
            out.real = d;
            return out;
        }
        case Want::Angle:
        case Want::Orient: {
            double a = 0;
            bool ok = false;
            if (t.kind == Token::Kind::Real || t.kind == Token::Kind::Int) {
                const double degrees = t.kind == Token::Kind::Real ? t.real : static_cast<double>(t.ival);
                if (!valueInRange(degrees)) {
                    msg = kOutOfRange;
                    break;
                }
                // Number tokens are in degrees and become radians here: 90 gives pi/2.
                a = degrees * AcGe::kPi / 180.0;
                ok = true;
            } else if (double degrees = 0; parseReal(text, degrees) && !valueInRange(degrees)) {
                // Tested before the angle is parsed, so a number too large is reported as out of
                // range and not taken as an angle.
                msg = kOutOfRange;
                break;
            } else if (parseAngleDegrees(text, a)) {
                ok = true;
            } else {
                AcGePoint3d p;
                const PointText read = readPoint(text, lastPointUcs(), p);
                if (read == PointText::OutOfRange) msg = kOutOfRange;
                if (read == PointText::Point) {
                    AcGePoint3d from = p, to;
                    if (base) {
                        from = *base;
                        to = p;
                        ok = true;
                    } else {
                        InitGet none;
                        InputOutcome second = requestInput(Want::Point, L"\nSecond point: ", &p, false, none);
                        if (second.rc != RTNORM) {
                            out.rc = second.rc;
                            return out;
                        }
                        to = second.point;
                        ok = true;
                    }
                    // Measured in the XY plane from the first point, or the base, to the second:
                    // from (0, 0) to (0, 5) gives pi/2.
                    a = std::atan2(to.y - from.y, to.x - from.x);
                }
            }
            if (!ok) break;
            // acedGetAngle measures from ANGBASE, acedGetOrient from east.
            if (want == Want::Angle) a -= SysVars::instance().real(L"ANGBASE");
            // Brings the angle back into one turn. With ANGBASE at pi/2, an entry of 0 becomes
            // -pi/2 and is returned as 3*pi/2. The zero test below sees this value, so for
            // acedGetAngle an entry equal to ANGBASE counts as zero.
            a = std::fmod(a, AcGe::kTwoPi);
            if (a < 0) a += AcGe::kTwoPi;
            if (!checkNumber(a, ig.flags, msg)) break;
            out.rc = RTNORM;
            out.real = a;
            return out;
        }
        case Want::Real: {
            double d = 0;
            bool ok = t.kind == Token::Kind::Real || t.kind == Token::Kind::Int;
            if (ok)
                d = t.kind == Token::Kind::Real ? t.real : static_cast<double>(t.ival);
            else
                ok = parseReal(text, d);
            if (!ok) break;
            if (!valueInRange(d)) {
                msg = kOutOfRange;
                break;
            }
            if (!checkNumber(d, ig.flags, msg)) break;
            out.rc = RTNORM;
            out.real = d;
            return out;
        }
        case Want::Int: {
            long n = 0;
            bool ok = t.kind == Token::Kind::Int;
            if (ok)
                n = static_cast<long>(t.ival);
            else
                ok = parseInt(text, n);
            if (!ok) break;
            // The bounds are those of a 16-bit integer: 32767 is accepted, 32768 is refused.
            if (n < -32768 || n > 32767) {
                msg = L"Requires an integer between -32768 and 32767.";
                break;
            }
            if (!checkNumber(static_cast<double>(n), ig.flags, msg)) break;
            out.rc = RTNORM;
            out.ival = n;
            return out;
        }
        case Want::Kword: {
            std::wstring k = ig.keywords.match(text);
            if (!k.empty()) {
                out.rc = RTNORM;
                // The matched keyword is returned, not the text as typed, and is also recorded for
                // acedGetInput.
                out.text = k;
                s.setLastInput(k);
                return out;
            }
            if (ig.flags & RSG_OTHER) {
                out.rc = RTNORM;
                out.text = text;
                return out;
            }
            break;
        }
        case Want::String:
            break;
        }
        // Not a value of the wanted kind: a keyword, arbitrary input or an error
        // (a value out of range is an error, never arbitrary input).
        if (want != Want::Kword && t.kind == Token::Kind::Text && msg != kOutOfRange) {
            std::wstring k = ig.keywords.match(text);
            if (!k.empty()) {
                out.rc = RTKWORD;
                out.text = k;
                s.setLastInput(k);
                return out;
            }
            if (ig.flags & RSG_OTHER) {
                out.rc = RTKWORD;
                out.text = text;
                // Recorded because RTKWORD alone does not carry the text; acedGetInput reads it
                // from the session.
                s.setLastInput(text);
                return out;
            }
        }
        // Reports the reason and goes round again. There is no limit on tries: the loop ends with
        // an accepted answer, an allowed Enter, a cancel or the end of the input.
        s.noteError(msg + L"\n");
    }
}

} // namespace ed
