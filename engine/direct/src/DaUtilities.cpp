/*
 * Runs small drawing services, chosen by a numeric code, by sending host commands, showing
 * dialogs, queueing LISP calls or writing out mass properties. Execute clears the preselection,
 * handles short codes itself and passes longer ones to a method. World points go through ToUcs
 * before a command reads them, and values of the mass-property record come back through ToWcs. The
 * settings object is fetched anew around its closing getters and setters. The record is shared
 * between calls: code 19 resets it, and codes 20 and 21 print it and draw what is still pending.
 */
#include "DaUtilities.h"

#include <cmath>
#include <cwchar>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "CDinDialog.h"
#include "CFormatDialog.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/ChartAction.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/direct/ChartHooks.h"
#include "engine/core/EngineUtilities.h"
#include "engine/input/GetLogicalPoint.h"
#include "engine/core/InputData.h"
#include "engine/core/MassPropRecord.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbMText.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/aced.h"

namespace {

using AcGe::kPi;
// ORed into OSMODE, this bit turns running snaps off and leaves the chosen modes in the lower
// bits: 37 becomes 16421. The largest result, 16383 + 16384 = 32767, still fits the sysvar's
// short.
constexpr int kOsmodeSuppress = 16384;

AcDbDatabase* CurrentDb() {
    return acdbHostApplicationServices()->workingDatabase();
}

// Host commands read points in the current UCS, so a world point passed on unconverted would land
// elsewhere once the UCS is moved or turned. With `vector` set the value is a direction, and the
// UCS origin is left out.
void ToUcs(const AcGePoint3d& wcs, ads_point ucs, bool vector = false) {
    const ads_point in = {wcs.x, wcs.y, wcs.z};
    acdbWcs2Ucs(in, ucs, vector);
}

AcGePoint3d ToWcs(const AcGePoint3d& ucs, bool vector = false) {
    const ads_point in = {ucs.x, ucs.y, ucs.z};
    ads_point out = {0, 0, 0};
    acdbUcs2Wcs(in, out, vector);
    return {out[0], out[1], out[2]};
}

void HighlightWorkList() {
    if (AcadDb* db = TheAcadDb()) db->HighlightWorkList(true);
}

// Formats with a printf-style format into a growable text.
template <typename... Args> std::wstring Format(const wchar_t* format, Args... args) {
    // A text that does not fit is reported by a negative count, not by the size it needs, so the
    // buffer grows fourfold and formatting starts again: 256, 1024, 4096 characters. Pointers
    // among the arguments must stay valid through the repeats.
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const int n = std::swprintf(buffer.data(), buffer.size(), format, args...);
        if (n >= 0 && static_cast<std::size_t>(n) < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 4);
    }
}

// The unit shown after lengths for the drawing's DIMLFAC.
const wchar_t* UnitOf(double dimlfac) {
    // The comparison is exact, so a DIMLFAC of 0.0010001 gets no unit. The inch factor is 1/25.4.
    // Callers insert the result unconditionally, which is why the fallback is an empty text and
    // not null.
    if (dimlfac == 1.0) return L"mm";
    if (dimlfac == 0.001) return L"m";
    if (dimlfac == 0.000001) return L"km";
    if (dimlfac == 0.03937007874015748) return L"\"";
    return L"";
}

} // namespace

int DaUtilities::Execute(int code, const wchar_t* args) {
    acedSSSetFirst(nullptr, nullptr);
    // From here on args[0] can be read without a test; for an empty text it is the terminator,
    // which matches no digit.
    if (!args) args = L"";
    switch (code) {
    case 0:
        DinFormat();
        HighlightWorkList();
        return 0;
    case 1:
        FreeFormat();
        HighlightWorkList();
        return 0;
    case 2: {
        AcGePoint2d lo, hi;
        if (AcadDb* db = TheAcadDb()) db->GetLimits(lo, hi);
        ads_point a, b;
        ToUcs(AcGePoint3d(lo.x, lo.y, 0.0), a);
        ToUcs(AcGePoint3d(hi.x, hi.y, 0.0), b);
        acedCommandS(RTSTR, L"_zoom", RTSTR, L"_w", RTPOINT, a, RTPOINT, b, RTNONE);
        HighlightWorkList();
        return 0;
    }
    case 3:
        acedCommandS(RTSTR, L"_zoom", RTSTR, L"_e", RTNONE);
        HighlightWorkList();
        return 0;
    case 4:
        // Reads just the first character: "3" gives 3, "12" gives 1, and an empty text or another
        // character gives 9.
        EnterSnapMode = args[0] >= L'0' && args[0] <= L'8' ? args[0] - L'0' : 9;
        return 0;
    case 5:
        acedCommandS(RTSTR, L"_shell", RTSTR, args, RTNONE);
        return 0;
    case 6:
        return QueueLispCall(L"cv_insert_doc", args);
    case 7:
        return QueueLispCall(L"cv_insert_contour", args);
    case 8:
    case 9:
    case 10:
    case 11:
        UcsByZAxis(code);
        return 0;
    case 12:
        acedCommandS(RTSTR, L"_ucs", RTSTR, L"_v", RTNONE);
        return 0;
    case 13:
        if (args[0] == L'0') {
            UcsToStandardX();
        } else if (ChartAction* chart = NewUcsRotateChart()) {
            // The UCS turns by a line the user picks. The chart resumes the
            // remembered chart when it ends: the request resumes nothing.
            if (m_dispatcher)
                m_dispatcher->RunChart(chart);
            else
                delete chart;
            return 1;
        } else {
            NoChart();
        }
        return 0;
    case 14:
    case 15:
    case 16:
    case 17: {
        // _VPOINT takes the direction from the target to the viewer, so (0, 0, 1) looks straight
        // down. Code 17 begins with (-1, -1, 1) and replaces it by the stored axonometric
        // direction when the settings can be opened.
        AcGeVector3d dir = code == 14   ? AcGeVector3d(0, -1, 0)
                           : code == 15 ? AcGeVector3d(-1, 0, 0)
                           : code == 16 ? AcGeVector3d(0, 0, 1)
                                        : AcGeVector3d(-1, -1, 1);
        if (code == 17) {
            if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead)) dir = vars->GetAxometricView(true);
        }
        const ads_point p = {dir.x, dir.y, dir.z};
        acedCommandS(RTSTR, L"_VPOINT", RTSTR, L"_NON", RT3DPOINT, p, RTNONE);
        return 0;
    }
    case 18:
        if (args[0] == L'0') {
            acedCommandS(RTSTR, L"_VPORTS", RTSTR, L"_SINGLE", RTNONE);
        } else if (AcadDb* db = TheAcadDb(); db && db->CreateViewportConfiguration(args) == Acad::eOk) {
            acedCommandS(RTSTR, L"_VPORTS", RTSTR, L"_R", RTSTR, args, RTNONE);
        }
        return 0;
    case 19:
        if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite)) vars->SetMassPropStatus(false, true);
        MassPropRecord::Instance()->Reset();
        return 0;
    case 20: {
        std::wstring text = L"Berechnungsmodul:\n\n";
        if (FormatMassProps(text, false)) acedAlert(text.c_str());
        return 0;
    }
    case 21:
        return PlaceMassPropText();
    default:
        return kNoSuchCode;
    }
}

void DaUtilities::DinFormat() {
    CDinDialog dlg(nullptr);
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead)) dlg.format = vars->GetDINFormat(true);
    if (dlg.DoModal() != IDOK) return;
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite))
        vars->SetDINFormat(static_cast<Adesk::Int16>(dlg.format), true);
}

void DaUtilities::FreeFormat() {
    AcadDb* db = TheAcadDb();
    if (!db) return;
    AcGePoint2d lo, hi;
    db->GetLimits(lo, hi);
    CFormatDialog dlg(nullptr);
    dlg.width = hi.x;
    dlg.height = hi.y;
    if (dlg.DoModal() != IDOK) return;
    // A sheet without area changes nothing.
    if (!(dlg.width > 0.0 && dlg.height > 0.0)) return;
    db->SetLimits(AcGePoint2d(0.0, 0.0), AcGePoint2d(dlg.width, dlg.height));
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite)) vars->SetDINFormat(7, true);
}

// Sets the UCS from an origin and a point on its new Z axis. Codes 8 and 9 look along world Y and
// X, code 10 keeps the initial world Z, and these three stay at the current UCS origin. Code 11
// keeps the current normal but moves to the world origin. Both points are built in world
// coordinates and converted before _ucs changes the system they refer to.
void DaUtilities::UcsByZAxis(int code) {
    AcDbDatabase* db = CurrentDb();
    AcadDb* adb = TheAcadDb();
    if (!db || !adb) return;
    AcGePoint3d p0 = db->ucsorg();
    AcGeVector3d d(0, 0, 1);
    if (code == 8)
        d = AcGeVector3d(0, -1, 0);
    else if (code == 9)
        d = AcGeVector3d(-1, 0, 0);
    else if (code == 11) {
        p0 = AcGePoint3d(0, 0, 0);
        d = adb->GetUcsNormal();
    }
    ads_point a, b;
    ToUcs(p0, a);
    ToUcs(p0 + d, b);
    // Running snaps must not move the two points; the user's own OSMODE,
    // suppress bit included, comes back whole.
    resbuf saved{};
    const bool haveOsmode = acedGetVar(L"OSMODE", &saved) == RTNORM && saved.restype == RTSHORT;
    if (haveOsmode) {
        // The suppressed value goes into a copy, because `saved` has to survive unchanged for the
        // write-back after the command.
        resbuf off = saved;
        off.resval.rint = static_cast<short>(saved.resval.rint | kOsmodeSuppress);
        acedSetVar(L"OSMODE", &off);
    }
    acedCommandS(RTSTR, L"_ucs", RTSTR, L"_za", RT3DPOINT, a, RT3DPOINT, b, RTNONE);
    if (haveOsmode) acedSetVar(L"OSMODE", &saved);
}

// Turns the UCS about its own normal until its X axis lies on the vector perpVector derives from
// that normal. The angle is measured about n, so it has a sense of rotation: from X = (0, 1, 0) to
// x0 = (1, 0, 0) with n = (0, 0, 1) it is 270 degrees, not 90.
void DaUtilities::UcsToStandardX() {
    AcDbDatabase* db = CurrentDb();
    AcadDb* adb = TheAcadDb();
    if (!db || !adb) return;
    const AcGeVector3d n = adb->GetUcsNormal();
    const AcGeVector3d x0 = n.perpVector();
    const double angle = db->ucsxdir().angleTo(x0, n) * 180.0 / kPi;
    acedCommandS(RTSTR, L"_ucs", RTSTR, L"_z", RTREAL, angle, RTNONE);
}

// Builds the call text without running it. Backslash and quote get a backslash in front, so the
// path C:\a becomes "C:\\a" and the LISP reader gets the single backslash back. Null args count as
// empty and give ("function" aside) a pair of quotes. `expr` is cleared first, so a refusal leaves
// no older call in it.
bool DaUtilities::LispStringCall(const wchar_t* function, const wchar_t* args, std::wstring& expr) {
    expr.clear();
    std::wstring quoted;
    for (const wchar_t* c = args ? args : L""; *c; ++c) {
        if (*c < 0x20 || *c == 0x7F) return false;
        if (*c == L'\\' || *c == L'"') quoted += L'\\';
        quoted += *c;
    }
    expr = std::wstring(L"(") + function + L" \"" + quoted + L"\")";
    return true;
}

int DaUtilities::QueueLispCall(const wchar_t* function, const wchar_t* args) {
    std::wstring expr;
    if (!LispStringCall(function, args, expr)) {
        // A control character would change what the LISP reader sees.
        acedAlert(L"Der Dateiname enthält ein Steuerzeichen und wird nicht übergeben.");
        return 1;
    }
    ads_queueexpr(expr.c_str());
    return 1;
}

void DaUtilities::NoChart() {
    acedAlert(L"Not implemented yet");
}

// Builds the text from the mode bits: mode 5 (1 + 4) writes area and centroid. Drawing is tied to
// the bits as well, so a pending marker waits until bit 4 is set and pending axes until bit 16 is.
// `text` is appended to, and what the caller put there stays in front.
bool DaUtilities::FormatMassProps(std::wstring& text, bool multilineText) {
    AcDbDatabase* db = CurrentDb();
    AcadDb* adb = TheAcadDb();
    // Each getter closes the settings object again, so each read opens it.
    auto vars = [] { return TheCorvaneVars(AcDb::kForRead); };
    if (!db || !adb || !vars()) return false;
    const wchar_t* sep = multilineText ? L"\\P" : L"\n";
    const int d = db->dimdec();
    const double dimlfac = db->dimlfac();
    const wchar_t* u = UnitOf(dimlfac);
    // Lengths scale by k, areas by its square and moments by its fourth power. With scale 2 and
    // DIMLFAC 0.001, k is 0.002 and k2 is 0.000004, so an area of 5000000 prints as 20 m^2.
    const double k = vars()->GetScale(true) * dimlfac;
    const double k2 = k * k;
    const double k4 = k2 * k2;
    const int mode = vars()->GetMassPropMode(true);
    MassPropRecord* rec = MassPropRecord::Instance();
    CvAcadDbConfig* cfg = TheConfigMgr();
    const int pen1 = cfg ? cfg->GetPenColor(1) : 7;
    bool any = false;
    if (mode & 1) {
        // Formatting takes two passes: the first sets decimals, unit and separator, the second the
        // values. With d = 2 and mm the first yields "%s: %.2f mm^2" plus the separator.
        const std::wstring f = Format(L"%%s: %%.%df %s^2%s", d, u, sep);
        text += Format(f.c_str(), DrafterText(302).c_str(), rec->area * k2);
        any = true;
    }
    if (mode & 2) {
        const std::wstring f = Format(L"%%s: %%.%df %s%s", d, u, sep);
        text += Format(f.c_str(), DrafterText(303).c_str(), rec->perimeter * k);
        any = true;
    }
    if (mode & 4) {
        const std::wstring f = Format(L"%%s: X: %%.%df Y: %%.%df %s", d, d, sep);
        text += Format(f.c_str(), DrafterText(304).c_str(), rec->centroid.x * k, rec->centroid.y * k);
        any = true;
        // The pending flag is cleared after drawing, so showing the alert and then placing the
        // text does not draw the marker twice. The marker takes the unscaled centroid, since k
        // concerns the printed figures alone.
        if (rec->markerPending && vars()->GetCreateMarkerMode(true) != 0) {
            adb->CreateMarker(ToWcs(rec->centroid), adb->GetUcsNormal(), pen1);
            rec->markerPending = false;
        }
    }
    if (mode & 8) {
        const std::wstring f = Format(L"%%s: X: %%.%df %s^4%s    Y: %%.%df %s^4%s", d, u, sep, d, u, sep);
        text += Format(f.c_str(), DrafterText(305).c_str(), rec->momentX * k4, rec->momentY * k4);
        any = true;
    }
    if (mode & 16) {
        const std::wstring f = Format(L"%%s: I: %%.%df %s^4%s    J: %%.%df %s^4%s", d, u, sep, d, u, sep);
        text += Format(f.c_str(), DrafterText(306).c_str(), rec->principalI * k4, rec->principalJ * k4);
        any = true;
        if (rec->axesPending && vars()->GetCreateAxisMode(true) != 0) {
            const AcGePoint3d c = ToWcs(rec->centroid);
            // The axis is a direction, hence the vector conversion; adding the UCS origin would
            // tilt it. The centroid above is a position and needs the full one.
            const AcGePoint3d tip = ToWcs(AcGePoint3d::kOrigin + rec->principalAxis, true);
            AcGeVector3d a(tip.x, tip.y, tip.z);
            const AcGeVector3d normal = adb->GetUcsNormal();
            const int pct = cfg ? cfg->GetCenterAxisPct() : 0;
            AcGeVector3d first = a;
            adb->CreateCircleAxis(c, 30.0, first, pen1, pct, true);
            AcGeVector3d second = a.rotateBy(kPi / 2.0, normal);
            adb->CreateCircleAxis(c, 30.0, second, pen1, pct, true);
            rec->axesPending = false;
        }
    }
    return any;
}

// Collects style codes and result lines, makes one multiline text at the origin and passes its id
// to a placing chart. The text is already in the drawing by then, so without a chart or dispatcher
// it stays at the origin and the result is still 1.
int DaUtilities::PlaceMassPropText() {
    AcDbDatabase* db = CurrentDb();
    AcadDb* adb = TheAcadDb();
    if (!db || !adb) return 0;
    // Growable: style codes and five lines of any length fit.
    std::wstring text;
    double height = 0.0;
    AcDbTextStyleTableRecord* style = nullptr;
    if (acdbOpenObject(style, db->textstyle(), AcDb::kForRead) == Acad::eOk && style) {
        height = style->textSize();
        if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead)) {
            const double oblique = vars->GetTextOblique(true);
            // The getter above was told to close the settings, so the pointer is fetched again
            // before the width is read.
            vars = TheCorvaneVars(AcDb::kForRead);
            if (oblique != style->obliquingAngle())
                text += AcDbMText::obliqueChange() + Format(L"%.2f;", oblique * 180.0 / kPi);
            const double width = vars ? vars->GetTextWidth(true) : style->xScale();
            if (width != style->xScale()) text += AcDbMText::widthChange() + Format(L"%.2f;", width);
        }
        style->close();
    }
    // The return value decides, not the length of `text`, which may already hold oblique or width
    // codes although no result line follows.
    if (!FormatMassProps(text, true)) return 0;
    auto* mtext = new AcDbMText;
    mtext->setDatabaseDefaults(db);
    int justification = AcDbMText::kTopLeft;
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead)) justification = vars->GetMTextJustification(true);
    mtext->setAttachment(static_cast<AcDbMText::AttachmentPoint>(justification));
    mtext->setLocation(AcGePoint3d::kOrigin);
    mtext->setNormal(adb->GetUcsNormal());
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(mtext)) proto->InitNewEntity(mtext);
    if (height > 0.0) mtext->setTextHeight(height);
    mtext->setContents(text.c_str());
    AcDbObjectId id;
    // Once appended, the text belongs to the database; after a failed append it is still owned
    // here and has to be deleted.
    if (adb->AppendEntity(id, mtext, true) != Acad::eOk) {
        delete mtext;
        return 0;
    }
    // The text is dragged from the origin to its place by the chart of the
    // editing commands, when the module frame gave one.
    auto* record = new InputDataTrans(0, 0);
    record->m_ids->append(id);
    ChartAction* chart = NewPlaceEntitiesChart(record);
    // The record passes to the chart. When none was made, the record is still owned here and is
    // deleted before the user is told.
    if (!chart) {
        delete record;
        NoChart();
        return 1;
    }
    if (m_dispatcher)
        m_dispatcher->RunChart(chart);
    else
        delete chart;
    return 1;
}
