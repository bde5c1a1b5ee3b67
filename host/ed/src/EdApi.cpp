// The ads-level editor functions: input, variables, messages, LISP,
// applications and commands from code.
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbObjectId.h"
#include "db/AcDbSymbolTable.h"
#include "ed/SupportPath.h"
#include "ed/AcEdInputPointManager.h"
#include "ed/CoordInput.h"
#include "ed/DocState.h"
#include "ed/EdInput.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/Lisp.h"
#include "ed/ProgressMeter.h"
#include "ed/RbUtil.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ed/Ucs.h"
#include "ed/aced.h"
#include "ge/AcGeTypes.h"
#include "win/TextCodec.h"

using ed::InputOutcome;
using ed::Want;

namespace {

// Null becomes the empty string, since building a std::wstring from a null pointer is undefined.
// That lets the functions below pass an optional prompt through without testing it first.
std::wstring str(const ACHAR* s) {
    return s ? s : L"";
}

void toAds(const AcGePoint3d& p, ads_point out) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

AcGePoint3d fromAds(const ads_point p) {
    return {p[0], p[1], p[2]};
}

// Point requests tell the input context reactors of the current document.
template <typename F> void contextReactors(F&& f) {
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc) return;
    // The list is copied before the loop, so a reactor that adds or removes reactors in its
    // callback does not disturb the iteration. Without a current document nobody is told.
    auto copy = doc->inputPointManager()->contextReactors();
    for (AcEdInputContextReactor* r : copy)
        f(r);
}

// Shared body of acedGetPoint and acedGetCorner. The pending acedInitGet settings are taken first,
// so they serve this one request even if it ends in a cancel. Points go in and out in UCS
// coordinates. The result is written only on RTNORM: after a keyword the caller still has its old
// value and reads the word with acedGetInput.
int getPointLike(Want want, const ads_point base, const ACHAR* prompt, ads_point result) {
    ed::InitGet ig = ed::takeInitGet();
    AcGePoint3d b;
    if (base) b = fromAds(base);
    std::wstring kw = ig.keywords.text();
    contextReactors([&](AcEdInputContextReactor* r) {
        r->beginGetPoint(base ? &b : nullptr, str(prompt).c_str(), ig.flags, kw.c_str());
    });
    InputOutcome o = ed::requestInput(want, str(prompt), base ? &b : nullptr, false, ig);
    if (o.rc == RTNORM && result) toAds(o.point, result);
    // The end notice goes out whatever the outcome, so it pairs with the begin notice. It carries
    // the point in world coordinates, while the caller's result stays in the UCS. After a keyword,
    // Enter or a cancel o.point holds no answer, so a reactor has to look at rc first.
    AcGePoint3d wcs = ed::currentUcs().toWcs(o.point);
    contextReactors([&](AcEdInputContextReactor* r) { r->endGetPoint(o.rc, wcs, o.text.c_str()); });
    return o.rc;
}

// bufLen counts wide characters including the terminating zero. Text that is too long is cut but
// still terminated: "LINE" into a buffer of 4 gives n = 3, stores "LIN" and returns
// RTINPUTTRUNCATED, while a buffer of 5 takes it whole with RTNORM. A null or zero-length buffer
// gives RTERROR.
int copyOut(const std::wstring& text, ACHAR* buf, size_t bufLen) {
    if (!buf || bufLen == 0) return RTERROR;
    size_t n = std::min(text.size(), bufLen - 1);
    std::wmemcpy(buf, text.data(), n);
    buf[n] = 0;
    return n < text.size() ? RTINPUTTRUNCATED : RTNORM;
}

} // namespace

// Only stores the settings; the next input request takes and clears them. A second call before
// that replaces the flags and keywords of the first instead of adding to them.
int acedInitGet(int val, const ACHAR* kwl) {
    ed::setInitGet(val, str(kwl));
    return RTNORM;
}

int acedGetPoint(const ads_point pt, const ACHAR* prompt, ads_point result) {
    return getPointLike(Want::Point, pt, prompt, result);
}

int acedGetCorner(const ads_point pt, const ACHAR* prompt, ads_point result) {
    if (!pt) return RTERROR; // a corner needs its base point
    return getPointLike(Want::Corner, pt, prompt, result);
}

// Shared body of the requests that yield a real number; angles come back in radians. The base may
// be null: a distance or angle shown by points then asks for a second point instead of measuring
// from the base.
static int getNumber(Want want, const ads_point base, const ACHAR* prompt, ads_real* result) {
    ed::InitGet ig = ed::takeInitGet();
    AcGePoint3d b;
    if (base) b = fromAds(base);
    InputOutcome o = ed::requestInput(want, str(prompt), base ? &b : nullptr, false, ig);
    if (o.rc == RTNORM && result) *result = o.real;
    return o.rc;
}

int acedGetDist(const ads_point pt, const ACHAR* prompt, ads_real* result) {
    return getNumber(Want::Dist, pt, prompt, result);
}
int acedGetAngle(const ads_point pt, const ACHAR* prompt, ads_real* result) {
    return getNumber(Want::Angle, pt, prompt, result);
}
int acedGetOrient(const ads_point pt, const ACHAR* prompt, ads_real* result) {
    return getNumber(Want::Orient, pt, prompt, result);
}
int acedGetReal(const ACHAR* prompt, ads_real* result) {
    return getNumber(Want::Real, nullptr, prompt, result);
}

int acedGetInt(const ACHAR* prompt, int* result) {
    ed::InitGet ig = ed::takeInitGet();
    InputOutcome o = ed::requestInput(Want::Int, str(prompt), nullptr, false, ig);
    // requestInput lets only -32768 to 32767 through for integers, so narrowing to int loses
    // nothing.
    if (o.rc == RTNORM && result) *result = static_cast<int>(o.ival);
    return o.rc;
}

int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen) {
    ed::InitGet ig = ed::takeInitGet();
    InputOutcome o = ed::requestInput(Want::String, str(prompt), nullptr, cronly != 0, ig);
    // The buffer is touched only on RTNORM. Enter alone counts as RTNORM too and gives an empty
    // string.
    if (o.rc != RTNORM) return o.rc;
    return copyOut(o.text, result, bufLen);
}

// With RSG_OTHER set, text that matches no keyword also comes back with RTNORM, so the caller must
// not assume that the result is one of its keywords.
int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufLen) {
    ed::InitGet ig = ed::takeInitGet();
    InputOutcome o = ed::requestInput(Want::Kword, str(prompt), nullptr, false, ig);
    if (o.rc != RTNORM) return o.rc;
    return copyOut(o.text, result, bufLen);
}

// Fetches the keyword or free text that requestInput recorded when a request ended with RTKWORD.
int acedGetInput(ACHAR* str, size_t bufLen) {
    return copyOut(ed::session().lastInput(), str, bufLen);
}

// Asks for an entity and gives its name, with the pick point in UCS coordinates if ptres is given.
// entres has to be valid, as it is written on success; ptres may be null. A point that hits
// nothing ends the call with RTERROR and is not asked for again here.
int acedEntSel(const ACHAR* prompt, ads_name entres, ads_point ptres) {
    ed::InitGet ig = ed::takeInitGet();
    std::wstring p = prompt ? str(prompt) : L"\nSelect object: ";
    std::wstring kw = ig.keywords.text();
    contextReactors([&](AcEdInputContextReactor* r) { r->beginEntsel(p.c_str(), ig.flags, kw.c_str()); });
    InputOutcome o = ed::requestInput(Want::EntSel, p, nullptr, false, ig);
    int rc = o.rc;
    if (rc == RTNORM) {
        AcDbObjectId id;
        if (o.named) {
            // An entity given by name needs no pick. A name that does not resolve leaves a null
            // id, which turns into RTERROR below just as a missed pick does.
            const ads_name given = {o.name[0], o.name[1]};
            if (acdbGetObjectId(id, given) != Acad::eOk) id = AcDbObjectId();
        } else {
            // pickEntity takes world coordinates, while the answer's point is in the UCS.
            id = ed::pickEntity(ed::currentUcs().toWcs(o.point));
        }
        if (id.isNull()) {
            rc = RTERROR;
        } else {
            acdbGetAdsName(*reinterpret_cast<ads_name*>(entres), id);
            if (ptres) toAds(o.point, ptres);
        }
    }
    // Sent after the lookup, so reactors hear RTERROR for a missed pick although the input itself
    // was a good point.
    contextReactors([&](AcEdInputContextReactor* r) { r->endEntsel(rc); });
    return rc;
}

int acedNEntSelP(const ACHAR* prompt, ads_name entres, ads_point ptres, int, ads_matrix xformres,
                 resbuf** refstkres) {
    // The reference stack and the matrix are set before the request, to null and the 4x4 identity,
    // so both hold defined values even if the request fails or is cancelled.
    if (refstkres) *refstkres = nullptr;
    if (xformres)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                xformres[i][j] = i == j ? 1.0 : 0.0;
    // Entities of the current space only: no nesting to report.
    return acedEntSel(prompt, entres, ptres);
}

int acedNEntSel(const ACHAR* prompt, ads_name entres, ads_point ptres, ads_point xformres[4],
                resbuf** refstkres) {
    if (refstkres) *refstkres = nullptr;
    // Four rows of three: the first three rows become the unit axes. The fourth, the translation,
    // stays (0, 0, 0) because j never reaches 3.
    if (xformres)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                xformres[i][j] = i == j ? 1.0 : 0.0;
    return acedEntSel(prompt, entres, ptres);
}

// --- coordinates -------------------------------------------------------------

bool acdbUcs2Wcs(const ads_point p, ads_point q, bool vec) {
    // A displacement is turned by the axes but not shifted by the origin, hence the two paths.
    // With the UCS origin at (10, 0, 0) and world axes, the point (1, 0, 0) becomes (11, 0, 0),
    // while the displacement (1, 0, 0) stays as it is. p is read in full before q is written, so
    // both may be the same array.
    ed::Ucs u = ed::currentUcs();
    if (vec) {
        AcGeVector3d v = u.toWcs(AcGeVector3d(p[0], p[1], p[2]));
        q[0] = v.x, q[1] = v.y, q[2] = v.z;
    } else {
        toAds(u.toWcs(fromAds(p)), q);
    }
    return true;
}

bool acdbWcs2Ucs(const ads_point p, ads_point q, bool vec) {
    // Undoes acdbUcs2Wcs with the same split: in the example there, the point (11, 0, 0) comes
    // back as (1, 0, 0).
    ed::Ucs u = ed::currentUcs();
    if (vec) {
        AcGeVector3d v = u.toUcs(AcGeVector3d(p[0], p[1], p[2]));
        q[0] = v.x, q[1] = v.y, q[2] = v.z;
    } else {
        toAds(u.toUcs(fromAds(p)), q);
    }
    return true;
}

namespace {
// A coordinate system code of acedTrans: 0 WCS, 1 UCS, 2 DCS (the view's
// frame: Z along VIEWDIR, X and Y by the arbitrary-axis rule, the target at
// the origin, no twist), 3 PSDCS (paper space is plan: as WCS).
bool csCode(const resbuf* rb, int& code) {
    // Takes the code from either integer width. A null buffer, another type or a number outside 0
    // to 3 gives false, which acedTrans turns into RTERROR.
    if (!rb) return false;
    if (rb->restype == RTSHORT)
        code = rb->resval.rint;
    else if (rb->restype == RTLONG)
        code = rb->resval.rlong;
    else if (rb->restype == RTENAME || rb->restype == RT3DPOINT)
        code = 0; // entity / extrusion: treated as WCS
    else
        return false;
    return code >= 0 && code <= 3;
}

// The display frame of the current view; translations are not in it, so it
// serves points and displacements alike.
struct ViewFrame {
    AcGeMatrix3d toWorld;
    AcGeMatrix3d toView;
};
ViewFrame viewFrame() {
    // The world Z axis serves when VIEWDIR cannot be read as a 3D point, so the frame falls back
    // to a plan view.
    AcGeVector3d dir = AcGeVector3d::kZAxis;
    resbuf rb{};
    if (acedGetVar(L"VIEWDIR", &rb) == RTNORM && rb.restype == RT3DPOINT)
        dir = AcGeVector3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
    // Both matrices come from the same direction, so that one undoes the other.
    return ViewFrame{AcGeMatrix3d::planeToWorld(dir), AcGeMatrix3d::worldToPlane(dir)};
}
} // namespace

// Each conversion goes through world coordinates: pt is first brought into w, then w into the
// target system. From UCS to DCS is thus UCS to WCS, then WCS to DCS. As w is separate, pt and
// result may be the same array. disp matters only for the UCS, the one system here with an origin
// to leave out.
int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int disp, ads_point result) {
    int f = 0, t = 0;
    if (!pt || !result || !csCode(from, f) || !csCode(to, t)) return RTERROR;
    ads_point w;
    if (f == AC_UCS) {
        acdbUcs2Wcs(pt, w, disp != 0);
    } else if (f == AC_DCS) {
        toAds(viewFrame().toWorld * fromAds(pt), w);
    } else {
        w[0] = pt[0], w[1] = pt[1], w[2] = pt[2];
    }
    if (t == AC_UCS)
        acdbWcs2Ucs(w, result, disp != 0);
    else if (t == AC_DCS)
        toAds(viewFrame().toView * fromAds(w), result);
    else
        result[0] = w[0], result[1] = w[1], result[2] = w[2];
    return RTNORM;
}

// Angle from a to b in the XY plane, Z ignored. atan2 answers between -pi and pi, so negative
// angles are raised by a full turn: from (0, 0) to (0, -1) it gives -pi/2, returned as 3*pi/2.
// Equal points give 0.
ads_real acutAngle(const ads_point a, const ads_point b) {
    double ang = std::atan2(b[1] - a[1], b[0] - a[0]);
    return ang < 0 ? ang + AcGe::kTwoPi : ang;
}

ads_real acutDistance(const ads_point a, const ads_point b) {
    return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                     (b[2] - a[2]) * (b[2] - a[2]));
}

// The angle is in radians in the XY plane, and Z is copied. From (1, 2, 3) with angle 0 and
// distance 5 the result is (6, 2, 3). Each component is computed from the same component of pt, so
// r may be pt itself.
void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point r) {
    r[0] = pt[0] + dist * std::cos(angle);
    r[1] = pt[1] + dist * std::sin(angle);
    r[2] = pt[2];
}

// --- system variables ------------------------------------------------------------

// A variable may be named by its global name, with a leading underscore
// ("_filedia"), as commands are.
static const ACHAR* sysVarName(const ACHAR* sym) {
    // Skips one underscore at most. The result points into the caller's string, so it lives no
    // longer than that.
    return sym[0] == L'_' ? sym + 1 : sym;
}

int acedGetVar(const ACHAR* sym, resbuf* result) {
    if (!sym) return RTERROR;
    return ed::SysVars::instance().get(sysVarName(sym), result);
}

int acedSetVar(const ACHAR* sym, const resbuf* val) {
    if (!sym) return RTERROR;
    return ed::SysVars::instance().set(sysVarName(sym), val);
}

// --- messages ----------------------------------------------------------------------

int acutVPrintf(const ACHAR* format, va_list args) {
    if (!format) return 0;
    // vswprintf reports a buffer that is too small by a negative value, not by the size it needs.
    // The buffer therefore grows fourfold from 1024 up to 1048576 characters until the text fits.
    // A failure at that last size returns -1 and prints nothing.
    std::vector<wchar_t> buf(1024);
    while (true) {
        // Formatting uses up a va_list, so each try works on a copy and args stays good for the
        // next one.
        va_list copy;
        va_copy(copy, args);
        int n = std::vswprintf(buf.data(), buf.size(), format, copy);
        va_end(copy);
        if (n >= 0) {
            ed::print(std::wstring(buf.data(), static_cast<size_t>(n)));
            return n;
        }
        if (buf.size() >= (1u << 20)) return -1; // a format that never fits
        buf.resize(buf.size() * 4);
    }
}

int acutPrintf(const ACHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int n = acutVPrintf(format, args);
    va_end(args);
    return n;
}

int acedPrompt(const ACHAR* s) {
    ed::print(str(s));
    return RTNORM;
}

int acedAlert(const ACHAR* s) {
    // A modal message box: shown on the command line and acknowledged by the
    // input source (any answer; the end of the input acknowledges too).
    ed::Session& ses = ed::session();
    ses.output(L"\n** " + str(s) + L" **\n");
    // Nothing is read when the input is not interactive, so waiting input is not used up as the
    // acknowledgement.
    if (ses.inputInteractive()) ses.readToken(L"Press Enter to continue: ", true);
    return RTNORM;
}

int acedAlert(const char* s) {
    // Narrow text is decoded as code page 1252 and goes to the wide overload, which does the
    // showing. Null gives an empty message.
    const std::wstring text = s ? win::Cp1252ToWide(s) : std::wstring();
    return acedAlert(text.c_str());
}

// Like acedUpdateDisplay and ads_regen below, it does nothing and reports success, so application
// code that tests the result carries on.
int acedRedraw(const ads_name, int) {
    return RTNORM;
}
int acedUpdateDisplay() {
    return RTNORM;
}
int ads_regen() {
    return RTNORM;
}

// --- commands from code ---------------------------------------------------------

namespace {

// Turns a result buffer chain into command tokens, one for each node. RTNONE ends it early and the
// nodes behind it are ignored. An unknown type returns false with out partly filled, so the caller
// has to discard out then.
bool tokensFromResbuf(const resbuf* rb, std::vector<ed::Token>& out) {
    for (; rb; rb = rb->rbnext) {
        ed::Token t;
        switch (rb->restype) {
        case RTNONE:
            return true;
        case RTSTR:
            t = ed::Token::ofText(rb->resval.rstring ? rb->resval.rstring : L"");
            break;
        case RTPOINT:
        case RT3DPOINT:
            t.kind = ed::Token::Kind::Point;
            // An RTPOINT node is two-dimensional, so its third number is not read and Z becomes 0.
            t.point.set(rb->resval.rpoint[0], rb->resval.rpoint[1],
                        rb->restype == RT3DPOINT ? rb->resval.rpoint[2] : 0.0);
            break;
        case RTREAL:
        case RTANG:
        case RTORINT:
            t.kind = ed::Token::Kind::Real;
            t.real = rb->resval.rreal;
            break;
        case RTSHORT:
            t.kind = ed::Token::Kind::Int;
            t.ival = rb->resval.rint;
            break;
        case RTLONG:
            t.kind = ed::Token::Kind::Int;
            t.ival = rb->resval.rlong;
            break;
        case RTENAME:
        case RTPICKS:
            t.kind = rb->restype == RTENAME ? ed::Token::Kind::EName : ed::Token::Kind::SelSet;
            t.name[0] = rb->resval.rlname[0];
            t.name[1] = rb->resval.rlname[1];
            break;
        case RTLB:
            t.kind = ed::Token::Kind::ListBegin;
            break;
        case RTLE:
            t.kind = ed::Token::Kind::ListEnd;
            break;
        case RTNIL:
            // nil stands for an empty answer, as if Enter were pressed at the prompt.
            t = ed::Token::of(ed::Token::Kind::Enter);
            break;
        default:
            return false;
        }
        out.push_back(t);
    }
    return true;
}

} // namespace

int acedCmdS(const resbuf* rb) {
    std::vector<ed::Token> tokens;
    // The whole chain is converted before the session sees any of it, so an unknown type at the
    // end keeps the first part from running too.
    if (!tokensFromResbuf(rb, tokens)) return RTERROR;
    return ed::session().commandTokens(tokens);
}

// Arguments come as a type code followed by its value, up to RTNONE or 0; RTLB and RTLE have no
// value. The arguments RTSTR, L"LINE", RT3DPOINT, p, RTNONE build a chain of two nodes. The
// closing code is required, as nothing else tells where the arguments end.
int acedCommandS(int rtype, ...) {
    // The arguments become the chain that acedCmdS takes.
    resbuf* head = nullptr;
    // Points at the link to fill next: head at first, then rbnext of the last node. Appending so
    // needs no special case for an empty chain.
    resbuf** next = &head;
    va_list ap;
    va_start(ap, rtype);
    int type = rtype;
    bool bad = false;
    while (type != RTNONE && type != 0) {
        resbuf* rb = nullptr;
        switch (type) {
        case RTSTR: {
            const ACHAR* s = va_arg(ap, const ACHAR*);
            rb = acutNewRb(RTSTR);
            rb->resval.rstring = ed::newRbString(s ? s : L"");
            break;
        }
        case RTPOINT:
        case RT3DPOINT: {
            const ads_real* p = va_arg(ap, const ads_real*);
            rb = acutNewRb(type);
            rb->resval.rpoint[0] = p[0];
            rb->resval.rpoint[1] = p[1];
            rb->resval.rpoint[2] = type == RT3DPOINT ? p[2] : 0.0;
            break;
        }
        case RTREAL:
        case RTANG:
        case RTORINT:
            rb = acutNewRb(type);
            rb->resval.rreal = va_arg(ap, double);
            break;
        case RTSHORT:
        case RTLONG:
            // Both are passed as int; the long form keeps every value.
            rb = acutNewRb(RTLONG);
            rb->resval.rlong = va_arg(ap, int);
            break;
        case RTENAME:
        case RTPICKS: {
            const std::int64_t* n = va_arg(ap, const std::int64_t*);
            rb = acutNewRb(type);
            rb->resval.rlname[0] = n[0];
            rb->resval.rlname[1] = n[1];
            break;
        }
        case RTLB:
        case RTLE:
            rb = acutNewRb(type);
            break;
        default:
            // The value behind an unknown code has an unknown type, so the arguments cannot be
            // read any further. No command runs, and the nodes built so far are released below.
            bad = true;
            break;
        }
        if (bad) break;
        *next = rb;
        next = &rb->rbnext;
        type = va_arg(ap, int);
    }
    va_end(ap);
    int rc = bad ? RTERROR : acedCmdS(head);
    // The chain belongs to this function and is released after an error as well as after the
    // command.
    acutRelRb(head);
    return rc;
}

// Puts the expression at the end of the pending input, with a newline as its Enter. It is not
// evaluated here but waits for that input to be read.
int ads_queueexpr(const ACHAR* expr) {
    if (!expr) return RTERROR;
    ed::DocState& ds = ed::session().doc();
    // queuedExprs is a bounded record: once it holds kQueuedRecord entries the oldest goes. The
    // pending input is not trimmed with it, so dropping a record does not drop the expression
    // itself.
    if (ds.queuedExprs.size() >= ed::kQueuedRecord) ds.queuedExprs.erase(ds.queuedExprs.begin());
    ds.queuedExprs.push_back(ed::recordedText(expr));
    ds.pendingInput += std::wstring(expr) + L"\n";
    // pendingEcho has one flag for each character of pendingInput and must keep the same length.
    // The resize marks just the new characters true and leaves the earlier flags alone.
    ds.pendingEcho.resize(ds.pendingInput.size(), true);
    return RTNORM;
}

bool acedPostCommand(const ACHAR* cmd) {
    AcApDocument* doc = acDocManager->curDocument();
    if (!cmd || !doc) return false;
    // CANCELCMD, in upper or lower case, becomes two escape characters. Other text is queued as
    // given, without the newline that ads_queueexpr adds, so the caller has to supply the Enter
    // that ends its command.
    std::wstring text = ed::upper(cmd) == L"CANCELCMD" ? std::wstring(L"\x1b\x1b") : std::wstring(cmd);
    ed::DocState& ds = ed::docState(doc);
    ds.pendingInput += text;
    ds.pendingEcho.resize(ds.pendingInput.size(), true);
    return true;
}

// Looks only at the next unread character, so a cancel behind other waiting text is not noticed
// yet. A cancel that is found is used up, and the next call returns 0 unless another follows.
int acedUsrBrk() {
    ed::DocState& ds = ed::session().doc();
    if (ds.pendingInput.empty() || !ed::isCancelChar(ds.pendingInput[ds.pendingRead])) return 0;
    ++ds.pendingRead;
    ds.dropReadInput();
    return 1;
}

namespace {
// The handle that holds the lock, or -1 while it is free.
int gOleLock = -1;
}

// The holder may lock again, but there is no count: one acedClearOLELock with its handle frees the
// lock. Until then other handles are refused.
bool acedSetOLELock(int handle, int) {
    if (gOleLock != -1 && gOleLock != handle) return false;
    gOleLock = handle;
    return true;
}

bool acedClearOLELock(int handle) {
    if (gOleLock != handle) return false;
    gOleLock = -1;
    return true;
}

// --- LISP ----------------------------------------------------------------------------

int acedDefun(const ACHAR* name, int funcNumber) {
    // Defines the name for the current document only, in upper case, the form in which acedUndef
    // looks it up. Defining it again puts a fresh entry in place of the old one, so a handler from
    // acedRegFunc has to be registered again.
    if (!name || !*name || funcNumber < 0) return RTERROR;
    ed::LispFunction f;
    f.code = funcNumber;
    // Two applications may use the same number, so the owner is kept with it; acedRegFunc compares
    // both.
    f.app = acrxCurrentAppId();
    ed::session().doc().lispFunctions[ed::upper(name)] = f;
    return RTNORM;
}

int acedUndef(const ACHAR* name, int funcNumber) {
    if (!name) return RTERROR;
    auto& fns = ed::session().doc().lispFunctions;
    auto it = fns.find(ed::upper(name));
    // The number has to match as well as the name, so a name since redefined under another number
    // stays.
    if (it == fns.end() || it->second.code != funcNumber) return RTERROR;
    fns.erase(it);
    return RTNORM;
}

// Attaches a handler to names that acedDefun has already defined, so it must be called after it;
// without a match it returns RTERROR. If the application gave several names the same number, they
// all get the handler.
int acedRegFunc(int (*fhdl)(), int fcode) {
    bool found = false;
    for (auto& [n, f] : ed::session().doc().lispFunctions)
        if (f.code == fcode && f.app == acrxCurrentAppId()) {
            f.direct = fhdl;
            found = true;
        }
    return found ? RTNORM : RTERROR;
}

int acedGetFunCode() {
    return ed::lispCurrentFunCode();
}

resbuf* acedGetArgs() {
    // The host keeps the argument list of the running call; it is freed when
    // the call returns.
    static resbuf* args = nullptr;
    // The earlier chain is released here, so a caller must neither free what it got nor keep it
    // across another acedGetArgs. The one static pointer serves all applications.
    if (args) acutRelRb(args);
    args = ed::toResbufChain(ed::lispCurrentArgs());
    return args;
}

int acedRetStr(const ACHAR* s) {
    ed::lispSetResult(ed::LispValue::str(str(s)));
    return RTNORM;
}
int acedRetReal(ads_real x) {
    ed::lispSetResult(ed::LispValue::real(x));
    return RTNORM;
}
int acedRetInt(int x) {
    ed::lispSetResult(ed::LispValue::integer(x));
    return RTNORM;
}
int acedRetPoint(const ads_point pt) {
    ed::lispSetResult(ed::LispValue::point(fromAds(pt), true));
    return RTNORM;
}
int acedRetName(const ads_name aname, int type) {
    // RTPICKS makes the pair a selection set; any other type makes it an entity name.
    ed::lispSetResult(ed::LispValue::ename(aname[0], aname[1], type == RTPICKS));
    return RTNORM;
}
int acedRetNil() {
    ed::lispSetResult(ed::LispValue::nil());
    return RTNORM;
}
int acedRetT() {
    ed::lispSetResult(ed::LispValue::t());
    return RTNORM;
}
int acedRetVoid() {
    ed::lispSetResult(ed::LispValue::voidValue());
    return RTNORM;
}
int acedRetList(const resbuf* rb) {
    // The nodes are always wrapped in a list, even a single one; acedRetVal is the way to return
    // one plain value.
    std::vector<ed::LispValue> items;
    ed::appendFromResbuf(rb, items);
    ed::lispSetResult(ed::LispValue::of(std::move(items)));
    return RTNORM;
}
int acedRetVal(const resbuf* rb) {
    // A null chain is refused and sets no result; acedRetNil is the call that returns nil.
    if (!rb) return RTERROR;
    ed::lispSetResult(ed::fromResbuf(rb));
    return RTNORM;
}

// Calls a LISP function from code: the first node holds its name as a string and the rest are the
// arguments. *result is cleared first, so it is null after a failure. On success the caller owns
// the chain; with a null result pointer the value is dropped.
int acedInvoke(const resbuf* args, resbuf** result) {
    if (result) *result = nullptr;
    if (!args || args->restype != RTSTR || !args->resval.rstring) return RTERROR;
    std::vector<ed::LispValue> a;
    ed::appendFromResbuf(args->rbnext, a);
    ed::LispValue r;
    if (!ed::lispCall(args->resval.rstring, a, r)) return RTERROR;
    if (result) *result = ed::toResbufElements(r);
    return RTNORM;
}

int acedGetSym(const ACHAR* sname, resbuf** value) {
    if (!sname || !value) return RTERROR;
    auto& syms = ed::session().doc().lispSymbols;
    auto it = syms.find(ed::upper(sname));
    // An unknown symbol and one set to nil look alike to the caller: both give RTNORM and a single
    // RTNIL node. As in the other case, the caller owns the node.
    if (it == syms.end() || it->second.isNil()) {
        *value = acutNewRb(RTNIL);
        return RTNORM;
    }
    *value = ed::toResbufElements(it->second);
    return RTNORM;
}

int acedPutSym(const ACHAR* sname, resbuf* value) {
    if (!sname || !*sname) return RTERROR;
    // One value stays itself, several make a list.
    ed::session().doc().lispSymbols[ed::upper(sname)] = ed::fromResbuf(value);
    return RTNORM;
}

// --- applications -----------------------------------------------------------------

resbuf* acedArxLoaded() {
    std::vector<ed::LispValue> names;
    for (const std::wstring& n : acrxDynamicLinker->loadedAppNames())
        names.push_back(ed::LispValue::str(n));
    return ed::toResbufChain(names);
}

int acedArxLoad(const ACHAR* app) {
    if (!app) return RTERROR;
    return acrxDynamicLinker->loadModule(app, false) ? RTNORM : RTERROR;
}

int acedArxUnload(const ACHAR* app) {
    if (!app) return RTERROR;
    return acrxDynamicLinker->unloadModule(app) ? RTNORM : RTERROR;
}

const ACHAR* acedGetAppName() {
    // The static string keeps the returned pointer valid until the next call overwrites it, so a
    // caller that needs the path longer has to copy it.
    static std::wstring name;
    name = acrxDynamicLinker->appPath(acrxCurrentAppId());
    return name.c_str();
}

// --- progress meter ------------------------------------------------------------------

int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos) {
    // The two status bar setters answer 0 or -1, not RTNORM or RTERROR, so callers have to compare
    // with 0.
    return ed::ProgressMeter::instance().start(str(label), minPos, maxPos) ? 0 : -1;
}

int acedSetStatusBarProgressMeterPos(int pos) {
    return ed::ProgressMeter::instance().setPos(pos) ? 0 : -1;
}

void acedRestoreStatusBar() {
    ed::ProgressMeter::instance().restore();
}

AcDbObjectId acedGetCurViewportObjectId() {
    // Model space is shown in the drawing's active viewport record.
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // A missing database, a table that does not open and a missing record all end in a null id,
    // which the caller has to test for.
    if (!db) return AcDbObjectId::kNull;
    AcDbViewportTable* table = nullptr;
    if (acdbOpenObject(table, db->viewportTableId(), AcDb::kForRead) != Acad::eOk) return AcDbObjectId::kNull;
    AcDbObjectId id;
    if (table->getAt(L"*Active", id) != Acad::eOk) id = AcDbObjectId::kNull;
    // Closed whether or not the record was found; a table left open for read would block a later
    // open for write.
    table->close();
    return id;
}

int acedFindFile(const ACHAR* fname, ACHAR* result, size_t len) {
    if (!fname || !*fname || !result || len == 0) return RTERROR;
    std::wstring found;
    if (!ed::findSupportFile(fname, found)) return RTERROR;
    // A path that does not fit is an error and is not cut, since part of a path would name
    // something else. len counts the terminator: a path of 10 characters needs 11. On failure
    // result stays untouched.
    if (found.size() + 1 > len) return RTERROR;
    std::wmemcpy(result, found.c_str(), found.size() + 1);
    return RTNORM;
}

bool acgsGetViewportInfo(int vpNum, int& left, int& bottom, int& right, int& top) {
    // The same fixed area of 1200 by 800 from the origin is reported for each number from 1 up.
    // Below 1 the outputs stay as they were.
    if (vpNum < 1) return false;
    left = 0;
    bottom = 0;
    right = 1200;
    top = 800;
    return true;
}

int acedVports(resbuf** vlist) {
    if (!vlist) return RTERROR;
    ed::SysVars& sv = ed::SysVars::instance();
    AcGePoint3d c = sv.point(L"VIEWCTR");
    double h = sv.real(L"VIEWSIZE");
    // The answer describes one viewport as three linked nodes: its number, 2, then its corners (0,
    // 0) and (1, 1). The caller owns the chain.
    resbuf* id = acutNewRb(RTSHORT);
    id->resval.rint = 2;
    resbuf* ll = acutNewRb(RTPOINT);
    ll->resval.rpoint[0] = 0, ll->resval.rpoint[1] = 0;
    resbuf* ur = acutNewRb(RTPOINT);
    ur->resval.rpoint[0] = 1, ur->resval.rpoint[1] = 1;
    id->rbnext = ll;
    ll->rbnext = ur;
    (void)c, (void)h;
    *vlist = id;
    return RTNORM;
}
